/*
 * Keeps an ordered list of camera handles in which a camera appears at most once.
 */
#include "platform/render/CameraList.h"

#include "platform/render/Camera.h"

#include <algorithm>

namespace vx {

void CameraList::add(Camera& c) {
    // Removing first prevents duplicates; a camera added again moves to the end.
    remove(c);
    list_.emplace_back(c);
}

void CameraList::remove(Camera& c) {
    std::erase_if(list_, [&](const Ref<Camera>& r) { return r.get() == &c || !r; });
}

std::vector<Camera*> CameraList::cameras() const {
    std::vector<Camera*> out;
    for (const Ref<Camera>& r : list_)
        if (Camera* c = r.get()) out.push_back(c);
    return out;
}

} // namespace vx
