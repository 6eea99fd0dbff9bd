#pragma once

#include <functional>
#include <string>

namespace vx {

class GameObject;

// Modal dialogs on the screen canvas: a message dialog ("prefabs/dialog"), an input dialog
// ("prefabs/input_dialog") and any dialog template. A dialog reports every click on its buttons
// by the button object's name and stays open until the caller closes it.
class CustomDialog {
public:
    CustomDialog() = delete;

    // The dialog and the name of the clicked button's object.
    using Callback = std::function<void(GameObject& dialog, const std::string& button)>;
    // Runs once on the new dialog, before it goes onto the canvas.
    using InitCallback = std::function<void(GameObject& dialog)>;

    // Sets the texts of "title", "message" and the labels ("title" children) of "btn_ok" and
    // "btn_cancel"; a child the template lacks is skipped.
    static GameObject* showCommDialog(const std::string& atitle, const std::string& amessage,
                                      const std::string& abtn_ok, const std::string& abtn_cancel,
                                      Callback callback = {});
    // The same, with the field "edit" starting at text; the callback reads it from the dialog.
    static GameObject* showInputDialog(const std::string& text, const std::string& atitle,
                                       const std::string& amessage, const std::string& abtn_ok,
                                       const std::string& abtn_cancel, Callback callback = {});
    // Without an active object "Canvas" with a canvas: one log line and no dialog (null).
    // Only buttons active when the dialog is made report clicks. The dialog then covers the
    // canvas: stretched over it, centred, unscaled and unrotated.
    static GameObject* showDialog(const GameObject* dialogTemplate, InitCallback init_cb,
                                  Callback callback);
    // Takes the dialog off its parent at once and removes it at the end of the frame.
    static void closeDialog(GameObject* dialog);
};

} // namespace vx
