/*
 * Gathers the colours a tween may change into two parallel lists, and reads or writes one of them
 * through a weak handle. Collection first flattens the hierarchy into a list of objects, then
 * makes one pass over it for each source of colour. A target and its starting colour are appended
 * together, so an index into one list is valid in the other; Actions relies on that when it fades
 * or blends from the original colours.
 */
#include "tween/ColorTarget.h"

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace vx {

bool ColorTarget::get(Color& out) const {
    Object* o = object.get();
    if (!o) return false;
    // The cast is unchecked, so kind must match the class the handle was made from.
    out = kind == Kind::Graphic ? static_cast<Graphic*>(o)->color()
                                : static_cast<Material*>(o)->color();
    return true;
}

void ColorTarget::set(Color c) const {
    Object* o = object.get();
    if (!o) return;
    if (kind == Kind::Graphic)
        static_cast<Graphic*>(o)->setColor(c);
    else
        static_cast<Material*>(o)->setColor(c);
}

namespace {

// root first, then its descendants depth first, skipping inactive subtrees.
void scope(GameObject& root, bool selfOnly, std::vector<GameObject*>& out) {
    out.push_back(&root);
    if (selfOnly) return;
    for (Transform* child : root.transform().children()) {
        GameObject& go = child->gameObject();
        // An object being destroyed is left out along with its subtree.
        if (go.activeSelf() && !go.isDestroying()) scope(go, false, out);
    }
}

template <class T>
void addGraphics(const std::vector<GameObject*>& objects, std::vector<ColorTarget>& targets,
                 std::vector<Color>& colors) {
    for (GameObject* go : objects)
        for (T* g : go->getComponents<T>()) {
            targets.push_back({ColorTarget::Kind::Graphic, Ref<Object>(static_cast<Object*>(g))});
            colors.push_back(g->color());
        }
}

void addMaterial(Material* m, std::vector<ColorTarget>& targets, std::vector<Color>& colors) {
    // An empty material slot adds to neither list, which keeps their indexes aligned.
    if (!m) return;
    targets.push_back({ColorTarget::Kind::Material, Ref<Object>(static_cast<Object*>(m))});
    colors.push_back(m->color());
}

} // namespace

void collectColorTargets(GameObject& root, bool selfOnly, bool sharedMaterials,
                         std::vector<ColorTarget>& targets, std::vector<Color>& colors) {
    std::vector<GameObject*> objects;
    scope(root, selfOnly, objects);
    addGraphics<Image>(objects, targets, colors);
    addGraphics<Text>(objects, targets, colors);
    for (GameObject* go : objects)
        for (Renderer* r : go->getComponents<Renderer>()) {
            // A shared material used by two renderers is listed twice. Both entries hold the same
            // starting colour, so a fade writes the same value twice: alpha 0.8 at factor 0.5
            // gives 0.4 both times.
            if (sharedMaterials) {
                for (const Ref<Material>& m : r->sharedMaterials())
                    addMaterial(m.get(), targets, colors);
            } else {
                for (Material* m : r->materials())
                    addMaterial(m, targets, colors);
            }
        }
}

} // namespace vx
