/*
 * Copies object trees in two phases: first the objects and their components are created, then the
 * registered fields are copied between the paired components. The public functions settle on a
 * scene and a source and end in a Copier, whose collect lists the source objects and whose build
 * makes the copies. Both work on a Scratch borrowed for the Copier's lifetime, so collect must run
 * before build. A CloneContext records which copy stands for which source and is handed to each
 * field copy.
 */
#include "platform/assets/Instantiate.h"

#include "platform/assets/Prefab.h"
#include "platform/assets/Registry.h"
#include "platform/assets/Resources.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"

#include <memory>
#include <typeinfo>

namespace vx {

namespace {

struct Entry {
    const GameObject* src;
    // Index of the parent's entry in the same list, or -1 for a root. A parent is pushed before
    // its children, so this is below the entry's own index.
    int parent;
};
struct Pair {
    const Component* src;
    Component* dst;
    const TypeInfo* info;
};

// Working lists of one instantiate, kept between calls so a copy allocates only what it makes.
struct Scratch {
    std::vector<Entry> order;
    std::vector<GameObject*> copies;
    std::vector<Pair> pairs;
    // Registry lookups already made during this copy, keyed by type_info address.
    std::vector<std::pair<const std::type_info*, const TypeInfo*>> types;
    CloneContext ctx;
    bool busy = false;
};

class Copier {
public:
    explicit Copier(Scene& scene) : scene_(scene), s_(acquire()) {}
    // Clearing the vectors keeps their capacity for the next copy. The busy flag drops last, once
    // the lists are empty.
    ~Copier() {
        s_.order.clear();
        s_.copies.clear();
        s_.pairs.clear();
        s_.ctx.clear();
        s_.types.clear();
        s_.busy = false;
    }
    Copier(const Copier&) = delete;
    Copier& operator=(const Copier&) = delete;

    // Lists the source tree depth first before anything is made, so a copy placed inside its
    // own original is not copied again.
    void collect(const GameObject& src, int parent = -1) {
        // An index rather than a pointer, because the recursion below grows order_ and may move
        // its entries. A root with children A and C, where A has a child B, gives root -1, A 0, B
        // 1, C 0.
        int self = static_cast<int>(order_.size());
        order_.push_back({&src, parent});
        for (Transform* child : src.transform().children())
            if (!child->gameObject().isDestroying()) collect(child->gameObject(), self);
    }

    // Every collected object with its components, then every field, so references resolve to
    // copies that all exist already.
    std::vector<GameObject*> build(Transform* parent) {
        // An upper bound, since components that are being destroyed or cannot be created are
        // counted too.
        size_t components = 0;
        for (const auto& e : order_)
            components += e.src->components().size();
        ctx_.reserve(order_.size() + components);
        pairs_.reserve(components);
        copies_.resize(order_.size());
        std::vector<GameObject*> roots;
        for (size_t i = 0; i < order_.size(); ++i) {
            const Entry& e = order_[i];
            // The parent's copy is already in copies_, because its index is lower than i.
            Transform* p =
                e.parent < 0 ? parent : &copies_[static_cast<size_t>(e.parent)]->transform();
            copies_[i] = &copyObject(*e.src, p);
            if (e.parent < 0) roots.push_back(copies_[i]);
        }
        // The last ctx_.add has happened by now; the field copies below run against the complete
        // set of pairs.
        ctx_.seal();
        for (const Pair& p : pairs_)
            for (const FieldInfo* f : p.info->fields())
                f->copy(*p.src, *p.dst, ctx_);
        // One warning covers the whole copy and names the first root. A skipped component implies
        // a collected object, so front() is valid here.
        if (skipped_ > 0)
            Log::warning("instantiate '" + order_.front().src->name() +
                         "': " + std::to_string(skipped_) +
                         " component(s) of unregistered types were not copied");
        return roots;
    }

private:
    // A copy made from a hook of another copy's components would find the lists in use.
    static Scratch& acquire() {
        thread_local Scratch shared;
        if (!shared.busy) {
            shared.busy = true;
            return shared;
        }
        // Held by pointer so that a Scratch keeps its address when the vector grows; outer Copiers
        // still hold references into theirs.
        thread_local std::vector<std::unique_ptr<Scratch>> nested;
        for (auto& n : nested)
            if (!n->busy) {
                n->busy = true;
                return *n;
            }
        nested.push_back(std::make_unique<Scratch>());
        nested.back()->busy = true;
        return *nested.back();
    }

    // Addresses are compared, so a second type_info object for one type would cost another lookup
    // but give the same answer. Null results are not cached, so an unregistered type goes to the
    // Registry each time.
    const TypeInfo* typeOf(const Component& c) {
        const std::type_info* t = &typeid(c);
        for (const auto& [type, info] : s_.types)
            if (type == t) return info;
        const TypeInfo* info = Registry::of(c);
        if (info) s_.types.emplace_back(t, info);
        return info;
    }

    GameObject& copyObject(const GameObject& src, Transform* parent) {
        GameObject& go = scene_.createObject(src.name(), parent, src.transform().isRect());
        if (src.layer() != go.layer()) go.setLayer(src.layer());
        if (src.tag() != go.tag()) go.setTag(src.tag());
        ctx_.add(&src, &go);
        for (const auto& owned : src.components()) {
            const Component& c = *owned;
            if (c.isDestroying()) continue;
            const TypeInfo* info = typeOf(c);
            // The new object already has its transform, so the pair is recorded without creating
            // one. It is mapped even when its type is unregistered, so references to it can still
            // be redirected.
            if (&c == &src.transform()) {
                ctx_.add(&c, &go.transform());
                if (info) pairs_.push_back({&c, &go.transform(), info});
                continue;
            }
            // Registered types without a factory count as skipped as well. Nothing is added to
            // ctx_, so the component has no counterpart in the copy.
            if (!info || !info->creatable()) {
                ++skipped_;
                continue;
            }
            Component& added = go.addComponent(info->create(), info->hookMask());
            if (!c.enabled()) added.setEnabled(false);
            ctx_.add(&c, &added);
            pairs_.push_back({&c, &added, info});
        }
        if (!src.activeSelf()) go.setActive(false);
        return go;
    }

    Scene& scene_;
    // Declared before the references below: members initialise in declaration order, and those
    // bind to its lists.
    Scratch& s_;
    std::vector<Entry>& order_ = s_.order;
    std::vector<GameObject*>& copies_ = s_.copies;
    std::vector<Pair>& pairs_ = s_.pairs;
    CloneContext& ctx_ = s_.ctx;
    int skipped_ = 0;
};

// Divides per axis, giving 0 where the divisor is 0: (2, 3, 4) by (2, 0, 8) gives (1, 0, 0.5).
Vector3 divide(Vector3 a, Vector3 b) {
    auto d = [](float x, float y) { return y != 0.0f ? x / y : 0.0f; };
    return {d(a.x, b.x), d(a.y, b.y), d(a.z, b.z)};
}

} // namespace

GameObject* instantiateIn(Scene& scene, const GameObject& original, Transform* parent,
                          bool worldPositionStays) {
    if (original.isDestroying()) return nullptr;
    if (parent && &parent->gameObject().scene() != &scene) {
        Log::error("instantiate '" + original.name() + "': the parent lives in another scene");
        return nullptr;
    }
    GameObject* copy = nullptr;
    {
        // Hooks run when this closes, after every field and reference is in place.
        Scene::Construction construction(scene);
        // Declared after construction and so destroyed before it, which releases the scratch lists
        // before the closing Construction runs the hooks.
        Copier copier(scene);
        copier.collect(original);
        // A single collect call lists exactly one root, so front() is that root's copy.
        copy = copier.build(parent).front();
        const Transform& from = original.transform();
        Transform& to = copy->transform();
        if (!parent) {
            // The original's local values are relative to a parent the copy lacks, so its world
            // position and rotation replace them. Scale is left as copied.
            if (from.parent()) to.setLocalPositionAndRotation(from.position(), from.rotation());
        } else if (worldPositionStays) {
            to.setPositionAndRotation(from.position(), from.rotation());
            // Local scale is what remains after the parent's: a world scale of 6 under a parent
            // scaled by 2 becomes 3.
            to.setLocalScale(divide(from.lossyScale(), parent->lossyScale()));
        }
    }
    return copy;
}

// The scene is taken from the parent when there is one, so the scene check in instantiateIn cannot
// fail on this route.
GameObject* instantiate(const GameObject& original, Transform* parent, bool worldPositionStays) {
    Scene& scene = parent                      ? parent->gameObject().scene()
                   : original.scene().isLive() ? original.scene()
                                               : original.engine().scene();
    return instantiateIn(scene, original, parent, worldPositionStays);
}

GameObject* instantiate(const Prefab& prefab, Transform* parent, bool worldPositionStays) {
    GameObject* root = prefab.root();
    return root ? instantiate(*root, parent, worldPositionStays) : nullptr;
}

GameObject* instantiate(Engine& engine, std::string_view prefabPath, Transform* parent,
                        bool worldPositionStays) {
    Prefab* prefab = Resources::of(engine).load<Prefab>(prefabPath);
    return prefab ? instantiate(*prefab, parent, worldPositionStays) : nullptr;
}

// One Copier serves all the roots, so they share a single CloneContext. Null and dying roots are
// skipped, so the result can be shorter than the input and positions need not match.
std::vector<GameObject*> instantiateRoots(Scene& scene, const std::vector<GameObject*>& roots) {
    Scene::Construction construction(scene);
    Copier copier(scene);
    for (GameObject* r : roots)
        if (r && !r->isDestroying()) copier.collect(*r);
    return copier.build(nullptr);
}

} // namespace vx
