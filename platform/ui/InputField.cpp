/*
 * Keeps a field's text, its focus and its display in step. Typing and deleting work at the end of
 * the text and go through setText(), which stores by way of assign() and then raises
 * onValueChanged. Focus comes from a selection or a click and is given up on deselection or
 * disabling, which raises onEndEdit.
 */
#include "platform/ui/InputField.h"

#include "platform/assets/Registry.h"
#include "platform/core/GameObject.h"
#include "platform/ui/EventSystem.h"

namespace vx {

namespace {
// Byte length of the first n code points (a cut never splits a character).
size_t prefixBytes(std::string_view s, int n) {
    size_t i = 0;
    for (int count = 0; i < s.size() && count < n; ++count) {
        ++i;
        // UTF-8 continuation bytes look like 10xxxxxx and belong to the character before them. For
        // "aéb" (4 bytes) and n = 2, i stops at 1, then at 3.
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
            ++i;
    }
    return i;
}
} // namespace

bool InputField::assign(std::string s) {
    if (characterLimit > 0) s.resize(prefixBytes(s, characterLimit));
    // Compared after the cut and before the move: typing into a field already at its limit gives
    // the same text back and counts as no change.
    bool changed = s != text_;
    text_ = std::move(s);
    show();
    return changed;
}

Text* InputField::display() {
    if (!textComponent) {
        const Graphic* ph = placeholder.get();
        for (Text* t : gameObject().getComponentsInChildren<Text>(true))
            if (&t->gameObject() != &gameObject() && t != ph) {
                // Kept, so later calls skip the search for as long as the reference holds.
                textComponent = t;
                break;
            }
    }
    return textComponent.get();
}

void InputField::show() {
    if (Text* t = display()) t->setText(text_);
    if (Graphic* p = placeholder.get()) p->gameObject().setActive(text_.empty());
}

void InputField::setText(std::string s) {
    if (assign(std::move(s))) onValueChanged.invoke(text_);
}

void InputField::setTextWithoutNotify(std::string s) {
    assign(std::move(s));
}

void InputField::activateInputField() {
    if (!isInteractable()) return;
    // Set here as well as in onSelect(): deactivateInputField() leaves the selection alone, so a
    // field may be selected already and is then not selected again below.
    focused_ = true;
    EventSystem& es = EventSystem::of(engine());
    if (es.selectedGameObject() != &gameObject()) es.setSelectedGameObject(&gameObject());
}

void InputField::deactivateInputField() {
    if (!focused_) return;
    // Cleared before the event, so a listener that deactivates the field again returns at the
    // check above and onEndEdit is not raised twice.
    focused_ = false;
    onEndEdit.invoke(text_);
}

void InputField::insertText(std::string_view utf8) {
    if (!focused_ || !isInteractable()) return;
    setText(text_ + std::string(utf8));
}

void InputField::deleteBackward() {
    if (!focused_ || !isInteractable() || text_.empty()) return;
    // Steps back over continuation bytes to the character's first byte: for "aé" (3 bytes) i goes
    // from 2 to 1 and "a" remains.
    size_t i = text_.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(text_[i]) & 0xC0) == 0x80)
        --i;
    setText(text_.substr(0, i));
}

void InputField::onSelect() {
    Selectable::onSelect();
    if (isInteractable()) focused_ = true;
}

void InputField::onDeselect() {
    Selectable::onDeselect();
    deactivateInputField();
}

void InputField::onPointerClick(PointerEvent&) {
    activateInputField();
}

void InputField::onCreate() {
    show();
}

void InputField::onDisable() {
    Selectable::onDisable();
    deactivateInputField();
}

VX_COMPONENT(InputField) {
    t.base<Selectable>();
    t.field("textComponent", &InputField::textComponent);
    t.field("placeholder", &InputField::placeholder);
    t.field("characterLimit", &InputField::characterLimit);
    // Uses the setter that does not notify, so setting the property raises no onValueChanged.
    t.property("text", &InputField::text, &InputField::setTextWithoutNotify);
    t.field("onValueChanged", &InputField::onValueChanged);
    t.field("onEndEdit", &InputField::onEndEdit);
}

} // namespace vx
