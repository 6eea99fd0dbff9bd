/*
 * Makes dialogs from prefab templates and lays them over the canvas of the current scene. The
 * message and input dialogs both go through showDialog, each giving it a template and an init
 * callback that writes the texts. Nothing is stored between calls: the caller gets a plain
 * pointer, the button listeners hold handles, and the dialog lives until it is handed to
 * closeDialog.
 */
#include "ui/CustomDialog.h"

#include "platform/assets/Instantiate.h"
#include "platform/assets/Prefab.h"
#include "platform/assets/Resources.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/RectTransform.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"

namespace vx {

namespace {

// Null without a current engine or when no prefab comes back for the path; showDialog answers a
// null template with no dialog.
const GameObject* templateAt(const char* path) {
    Engine* e = Engine::current();
    Prefab* p = e ? Resources::of(*e).load<Prefab>(path) : nullptr;
    return p ? p->root() : nullptr;
}

// A template without the child leaves that text unset instead of failing the whole dialog.
void setChildText(Transform& parent, const char* path, const std::string& s) {
    Transform* t = parent.find(path);
    Text* text = t ? t->gameObject().getComponent<Text>() : nullptr;
    if (text) text->setText(s);
}

void setTexts(GameObject& dialog, const std::string& title, const std::string& message,
              const std::string& ok, const std::string& cancel) {
    Transform& t = dialog.transform();
    setChildText(t, "title", title);
    setChildText(t, "message", message);
    setChildText(t, "btn_ok/title", ok);
    setChildText(t, "btn_cancel/title", cancel);
}

// Direct, not the cached canvas: a dialog goes onto the canvas of the scene as it is now.
Canvas* findCanvas() {
    Engine* e = Engine::current();
    GameObject* go = e ? e->scene().find("Canvas") : nullptr;
    return go ? go->getComponent<Canvas>() : nullptr;
}

// A canvas without a rectangle counts as 0 x 0. On a canvas of 800 x 600 the position set first is
// (400, 300, 0); it lasts only for a dialog that is not a rectangle, since the anchored positions
// further down replace it for one that is.
void coverCanvas(Transform& dialog, Canvas& canvas) {
    const RectTransform* cr = canvas.rectTransform();
    const Rect r = cr ? cr->rect() : Rect{};
    dialog.setParent(&canvas.transform(), false);
    dialog.setLocalPosition({r.width * 0.5f, r.height * 0.5f, 0});
    if (dialog.isRect()) {
        auto& rt = static_cast<RectTransform&>(dialog);
        // Stretched first, then sized: sizing under the template's own anchors would leave a
        // size delta that the stretch adds to (a centred template would end twice as large).
        rt.setAnchorMin({0, 0});
        rt.setAnchorMax({1, 1});
        rt.setPivot({0.5f, 0.5f});
        rt.setSizeWithCurrentAnchors(RectAxis::Horizontal, r.width);
        rt.setSizeWithCurrentAnchors(RectAxis::Vertical, r.height);
        rt.setAnchoredPosition3D({0, 0, 0});
        rt.setAnchoredPosition({0, 0});
    }
    dialog.setLocalScale(Vector3::one());
    dialog.setLocalRotation(Quaternion::identity());
}

} // namespace

// The canvas is looked up before the template is copied, so a scene without one leaves no stray
// object behind. The buttons are collected before init_cb runs, so a button that init_cb adds
// reports no clicks. A position, scale or rotation set by init_cb is lost, because coverCanvas
// comes after it.
GameObject* CustomDialog::showDialog(const GameObject* dialogTemplate, InitCallback init_cb,
                                     Callback callback) {
    Canvas* canvas = findCanvas();
    if (!canvas) {
        Log::warning("Can't find Canvas node in current scene.");
        return nullptr;
    }
    GameObject* dialog = dialogTemplate ? instantiate(*dialogTemplate) : nullptr;
    if (!dialog) return nullptr;
    if (callback) {
        // Shared by the listeners, so each holds the callback once it is set.
        auto shared = std::make_shared<Callback>(std::move(callback));
        // Listeners keep handles instead of pointers, so a click that arrives after the dialog or
        // the button is gone does nothing.
        Ref<GameObject> self(dialog);
        for (Button* b : dialog->getComponentsInChildren<Button>()) {
            Ref<GameObject> button(&b->gameObject());
            b->onClick.add([shared, self, button] {
                GameObject* d = self.get();
                GameObject* pressed = button.get();
                // The name is read at the click, so a button renamed by init_cb reports its new
                // name. The callback may close the dialog: removal waits for the end of the frame,
                // which keeps the reference usable until the callback returns.
                if (d && pressed) (*shared)(*d, pressed->name());
            });
        }
    }
    if (init_cb) init_cb(*dialog);
    coverCanvas(dialog->transform(), *canvas);
    return dialog;
}

GameObject* CustomDialog::showCommDialog(const std::string& atitle, const std::string& amessage,
                                         const std::string& abtn_ok, const std::string& abtn_cancel,
                                         Callback callback) {
    // The lambda refers to the caller's strings; that holds because showDialog runs it before
    // returning and does not keep it.
    return showDialog(
        templateAt("prefabs/dialog"),
        [&](GameObject& d) { setTexts(d, atitle, amessage, abtn_ok, abtn_cancel); },
        std::move(callback));
}

GameObject* CustomDialog::showInputDialog(const std::string& text, const std::string& atitle,
                                          const std::string& amessage, const std::string& abtn_ok,
                                          const std::string& abtn_cancel, Callback callback) {
    return showDialog(
        templateAt("prefabs/input_dialog"),
        [&](GameObject& d) {
            // The field is optional like the texts: without "edit", or without an InputField on
            // it, the dialog still opens and text is dropped.
            Transform* edit = d.transform().find("edit");
            if (auto* field = edit ? edit->gameObject().getComponent<InputField>() : nullptr)
                field->setText(text);
            setTexts(d, atitle, amessage, abtn_ok, abtn_cancel);
        },
        std::move(callback));
}

void CustomDialog::closeDialog(GameObject* dialog) {
    // A second close in the same frame ends here, so two buttons or callbacks may both ask for it.
    if (!dialog || dialog->isDestroying()) return;
    dialog->transform().setParent(nullptr, true);
    destroy(*dialog);
}

} // namespace vx
