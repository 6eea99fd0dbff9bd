/*
 * Answers mouse-button queries for scene code and walks, clears or toggles the children of a
 * transform. The three button queries report true only when the pointer hits nothing in a raycast
 * through the event system, so input over UI is held back. The child helpers accept a null
 * transform and do nothing.
 */
#include "util/Utils.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/ui/EventSystem.h"

namespace vx {

bool Utils::IsPointerOverGameObject() {
    Engine* e = Engine::current();
    EventSystem* events = e ? EventSystem::current() : nullptr;
    // Without an engine or event system nothing can block the pointer, so button queries pass
    // through.
    if (!events) return false;
    std::vector<RaycastResult> results;
    events->raycastAll(e->input().mousePosition(), results);
    return !results.empty();
}

bool Utils::GetMouseButtonDown(int button) {
    Engine* e = Engine::current();
    return e && e->input().getMouseButtonDown(button) && !IsPointerOverGameObject();
}

bool Utils::GetMouseButton(int button) {
    Engine* e = Engine::current();
    return e && e->input().getMouseButton(button) && !IsPointerOverGameObject();
}

// A release over a raycast target yields false even if the press began elsewhere.
bool Utils::GetMouseButtonUp(int button) {
    Engine* e = Engine::current();
    return e && e->input().getMouseButtonUp(button) && !IsPointerOverGameObject();
}

void Utils::DestroyAllChildren(Transform* trans, bool immediate, const std::string* filterName) {
    if (!trans) return;
    for (int i = 0; i < trans->childCount(); ++i) {
        GameObject& child = trans->getChild(i)->gameObject();
        if (filterName && child.name() != *filterName) continue;
        if (immediate) {
            destroyImmediate(child);
            // Relies on the child leaving the list at once: removing index 0 of A, B moves B to 0,
            // which would otherwise be skipped.
            --i;
        } else {
            destroy(child);
        }
    }
}

void Utils::loopChildren(Transform* parent, const std::function<void(Transform*, int)>& cb) {
    if (!parent) return;
    for (int i = 0; i < parent->childCount(); ++i)
        if (cb) cb(parent->getChild(i), i);
}

void Utils::loopObjectChildren(Transform* parent, const std::string& name,
                               const std::function<void(Transform*, int)>& cb) {
    if (!parent) return;
    for (int i = 0; i < parent->childCount(); ++i) {
        Transform* child = parent->getChild(i);
        // Matches by prefix and passes the sibling index, not a match count: prefix "a" over a1,
        // b, a2 gives 0 and 2.
        if (cb && child->gameObject().name().starts_with(name)) cb(child, i);
    }
}

void Utils::setButtonSel(Transform* btn, bool selected) {
    if (!btn) return;
    if (Transform* sel = btn->find("image_sel")) sel->gameObject().setActive(selected);
    if (Transform* img = btn->find("image")) img->gameObject().setActive(!selected);
}

bool Utils::isButtonSelected(Transform* btn) {
    Transform* sel = btn ? btn->find("image_sel") : nullptr;
    // An inactive ancestor also makes this false, whatever setButtonSel last set.
    return sel && sel->gameObject().activeInHierarchy();
}

} // namespace vx
