#pragma once

namespace vx {

class GameObject;

// The whole number typed into the input field "edtbox" beside a debug button; false when the
// field is missing, empty, or holds anything but a whole number in the int range.
bool readDebugField(const GameObject* btn, int& value);

} // namespace vx
