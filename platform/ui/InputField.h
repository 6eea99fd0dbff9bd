#pragma once

#include "platform/assets/EventList.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"

#include <string>
#include <string_view>

namespace vx {

// An editable line of text shown through a text child. A click selects the field and gives it
// the focus; while focused (and interactable) typed text goes in. The placeholder shows while
// the text is empty.
class InputField final : public Selectable {
public:
    // The text child that shows the field's text; when not set, the first text among the
    // object's children that is not the placeholder, looked for whenever the text is shown.
    Ref<Text> textComponent;
    Ref<Graphic> placeholder;
    // Most characters (code points) the text may hold; 0 for no limit.
    int characterLimit = 0;
    // Raised with the new text when it changes, and when the focus is given up.
    EventList<std::string> onValueChanged;
    EventList<std::string> onEndEdit;

    const std::string& text() const { return text_; }
    // Cut to the character limit, shown, and reported when it changed.
    void setText(std::string s);
    void setTextWithoutNotify(std::string s);

    bool isFocused() const { return focused_; }
    void activateInputField();
    void deactivateInputField();

    // What the keyboard types, for the desktop backend.
    void insertText(std::string_view utf8);
    void deleteBackward();

    void onSelect() override;
    void onDeselect() override;
    void onPointerClick(PointerEvent&) override;
    void onCreate() override;
    void onDisable() override;

private:
    // Applies the limit, stores and shows; true when the text changed.
    bool assign(std::string s);
    void show();
    Text* display();

    std::string text_;
    bool focused_ = false;
};

} // namespace vx
