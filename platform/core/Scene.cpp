/*
 * Drives components from creation to destruction through three tick lists, one per update hook. A
 * component enters by registerComponent, gets its created and enabled hooks in activateComponent,
 * waits in the start queue for runStarts, and ticks from then on. Removal leaves null holes in the
 * lists, and compactLists closes them once no walk is running, so a loop in progress keeps its
 * indices. Deferred destroys gather in a queue that flushDestroyed hands to destroyImmediate.
 * Hooks may call back into the scene, so flags are set before a hook runs and queues are moved out
 * before they are worked through.
 */
#include "platform/core/Scene.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/RectTransform.h"
#include "platform/core/Transform.h"

#include <algorithm>

namespace vx {

namespace {
constexpr int ListUpdate = 0, ListLate = 1, ListFixed = 2;
// Entry l is the hook bit that puts a component in lists_[l], so the order must match the
// constants above.
constexpr uint8_t ListBits[3] = {HookUpdate, HookLateUpdate, HookFixedUpdate};

// The parts are views into path and live no longer than its characters. Empty parts are dropped:
// "Canvas//btn/" gives "Canvas" and "btn", and "/" gives nothing.
std::vector<std::string_view> splitPath(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) slash = path.size();
        if (slash > start) parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}
} // namespace

Scene::Scene(Engine& engine, std::string name, bool live)
    : engine_(&engine), name_(std::move(name)), live_(live) {}

Scene::~Scene() {
    // Done here rather than left to the members' destructors, so hooks run and handles detach
    // while the scene's lists still exist.
    destroyAll();
}

GameObject& Scene::rootObjectOf(Transform* t) {
    return t->gameObject();
}

GameObject& Scene::createObject(std::string name, Transform* parent, bool rect) {
    auto go = std::unique_ptr<GameObject>(new GameObject());
    GameObject& ref = *go;
    ref.name_ = std::move(name);
    ref.scene_ = this;
    // The slot this object is about to take in objects_; removeObject relies on it to find the
    // object without a search.
    ref.sceneIndex_ = objects_.size();
    objects_.push_back(std::move(go));

    std::unique_ptr<Transform> t;
    // Transform's constructor is protected and open to Scene as a friend, which does not extend to
    // make_unique, hence the plain new in the second branch.
    if (rect)
        t = std::make_unique<RectTransform>();
    else
        t = std::unique_ptr<Transform>(new Transform());
    t->owner_ = &ref;
    ref.transform_ = t.get();
    ref.components_.push_back(std::move(t));
    if (parent && &parent->gameObject().scene() != this) {
        Log::error("createObject: parent '" + parent->gameObject().name() +
                   "' belongs to another scene; created as a root");
        parent = nullptr;
    }
    ref.transform_->attachTo(parent, -1);
    // Written directly, without setActiveInHierarchy: the object has just its transform so far,
    // and components added later check this flag when they register.
    ref.activeInHierarchy_ = parent ? parent->gameObject().activeInHierarchy_ : true;
    if (constructing_ > 0) constructed_.emplace_back(ref);
    return ref;
}

std::vector<GameObject*> Scene::rootObjects() const {
    std::vector<GameObject*> out;
    out.reserve(roots_.size());
    for (Transform* t : roots_)
        out.push_back(&t->gameObject());
    return out;
}

// Tries the path from each root first, then, for a single name, searches the whole tree. A path of
// several names must start at a root.
static GameObject* findIn(const std::vector<Transform*>& roots, std::string_view path,
                          bool includeInactive) {
    auto parts = splitPath(path);
    if (parts.empty()) return nullptr;
    for (Transform* r : roots) {
        GameObject& go = r->gameObject();
        // Roots may share a name, so when the rest of the path fails under one, the loop goes on
        // to the next.
        if (go.name() != parts[0] || go.isDestroying()) continue;
        if (!includeInactive && !go.activeInHierarchy()) continue;
        Transform* t = r;
        for (size_t i = 1; t && i < parts.size(); ++i)
            t = t->find(parts[i]);
        if (t && (includeInactive || t->gameObject().activeInHierarchy())) return &t->gameObject();
    }
    if (parts.size() == 1) {
        // A bare name matches any object in the hierarchy, depth first.
        std::vector<Transform*> stack(roots.rbegin(), roots.rend());
        while (!stack.empty()) {
            Transform* t = stack.back();
            stack.pop_back();
            GameObject& go = t->gameObject();
            // Skipping an inactive object drops its subtree too, since nothing below it can be
            // active in the hierarchy.
            if (!includeInactive && !go.activeInHierarchy()) continue;
            if (go.name() == parts[0] && !go.isDestroying()) return &go;
            // Pushed last to first, so the first child is popped next and siblings are visited in
            // order.
            for (auto it = t->children().rbegin(); it != t->children().rend(); ++it)
                stack.push_back(*it);
        }
    }
    return nullptr;
}

GameObject* Scene::find(std::string_view path) const {
    return findIn(roots_, path, false);
}

GameObject* Scene::findIncludingInactive(std::string_view path) const {
    return findIn(roots_, path, true);
}

// ---- lifecycle -------------------------------------------------------------------------------

void Scene::registerComponent(Component& c) {
    if (!live_) return;
    c.batch_ = (c.hooks_ & HookUpdate) ? c.updateBatch() : nullptr;
    for (int l = 0; l < 3; ++l) {
        if (c.hooks_ & ListBits[l]) {
            // Remembering the slot lets unregisterComponent clear it without searching the list.
            c.listIndex_[l] = static_cast<int32_t>(lists_[l].size());
            lists_[l].push_back(&c);
        }
    }
    if (constructing_ > 0) return; // hooks run when the construction closes
    // On an inactive object even the created hook waits, until setActiveInHierarchy first turns
    // the object on.
    if (c.owner_->activeInHierarchy_) activateComponent(c);
}

void Scene::unregisterComponent(Component& c) {
    for (int l = 0; l < 3; ++l) {
        if (c.listIndex_[l] >= 0) {
            // A hole instead of an erase: runList may be in the middle of this list, and shifting
            // entries would make it skip one.
            lists_[l][static_cast<size_t>(c.listIndex_[l])] = nullptr;
            c.listIndex_[l] = -1;
            listsDirty_ = true;
        }
    }
}

void Scene::activateComponent(Component& c) {
    if (!live_ || c.destroying_) return;
    // The created hook does not depend on enabled_, so a disabled component on an active object
    // still gets it, once.
    if (!c.created_) {
        c.created_ = true;
        c.onCreate();
    }
    // Checked afresh because onCreate may have disabled the component or deactivated its object.
    // enableNotified_ records that onEnable ran, so that onDisable is called just for a component
    // that was told it was enabled.
    if (c.enabled_ && !c.enableNotified_ && !c.destroying_ && c.owner_->activeInHierarchy_) {
        c.enableNotified_ = true;
        c.onEnable();
    }
    if (!c.started_ && c.enabled_) queueStart(c);
}

void Scene::queueStart(Component& c) {
    if (c.startQueued_) return;
    c.startQueued_ = true;
    startQueue_.emplace_back(c);
}

void Scene::notifyEnabled(Component& c, bool enabled) {
    // While the object is inactive or under construction no hook runs here; a later activation
    // reads enabled_ and catches up.
    if (!live_ || c.destroying_ || !c.owner_->activeInHierarchy_ || constructing_ > 0) return;
    if (enabled) {
        activateComponent(c);
    } else if (c.enableNotified_) {
        c.enableNotified_ = false;
        c.onDisable();
    }
}

void Scene::setActiveInHierarchy(GameObject& go, bool active) {
    // Set before the hooks so they see the new state. In a template scene or an open construction,
    // passing the flag down the tree is all that happens.
    go.activeInHierarchy_ = active;
    if (live_ && constructing_ == 0) {
        Ref<GameObject> guard(go);
        // Walked by index, as a hook may add components and make the vector reallocate.
        for (size_t i = 0; i < go.components_.size(); ++i) {
            Component& c = *go.components_[i];
            if (active) {
                activateComponent(c);
            } else {
                if (c.enableNotified_) {
                    c.enableNotified_ = false;
                    c.onDisable();
                }
                // Deactivating the object cancels pending delays, whereas disabling a component
                // through notifyEnabled leaves them running.
                if (c.delayCount_ > 0) engine_->delays().cancelAll(c);
            }
            // A hook may have flipped the object back or destroyed it: stop propagating.
            if (!guard || go.activeInHierarchy_ != active) return;
        }
    }
    for (size_t i = 0; i < go.transform_->children_.size(); ++i) {
        GameObject& child = go.transform_->children_[i]->gameObject();
        // A child switched off by its own flag stays inactive when the parent turns on, so its
        // value does not change and its branch is not entered.
        bool childActive = active && child.activeSelf_;
        if (child.activeInHierarchy_ != childActive) setActiveInHierarchy(child, childActive);
    }
}

void Scene::endConstruction() {
    // Constructions nest: closing the inner of two takes the count from 2 to 1 and returns,
    // leaving the hooks to the outer one.
    if (--constructing_ > 0) return;
    // Moved out first, so a hook that opens a construction of its own collects into an empty list.
    auto built = std::move(constructed_);
    constructed_.clear();
    for (auto& r : built) {
        GameObject* go = r.get();
        if (!go || go->destroying_ || !go->activeInHierarchy_) continue;
        for (size_t i = 0; i < go->components_.size() && r; ++i)
            activateComponent(*go->components_[i]);
    }
}

// ---- ticks -----------------------------------------------------------------------------------

void Scene::runStarts() {
    if (!live_) return;
    // Repeats until the queue stays empty, so components queued by an onStart are started in this
    // same call.
    while (!startQueue_.empty()) {
        auto queue = std::move(startQueue_);
        startQueue_.clear();
        for (auto& r : queue) {
            Component* c = r.get();
            if (!c) continue;
            // Cleared before the test below: a component that is inactive now leaves the queue and
            // can be queued again when it is next activated.
            c->startQueued_ = false;
            if (c->started_ || !c->isActiveAndEnabled()) continue;
            c->started_ = true;
            c->onStart();
        }
    }
}

void Scene::runList(int l) {
    if (!live_) return;
    // A count rather than a flag, since a hook may start another walk; compaction waits until the
    // outermost one ends.
    ++iterating_;
    auto& list = lists_[l];
    // Components added during the walk are appended beyond n and wait for their first frame.
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        // Components, their objects and their transforms are separate allocations: ask for the
        // ones a few steps ahead while this one runs.
        if (i + 4 < n)
            if (const Component* far = list[i + 4]) {
                __builtin_prefetch(far);
                __builtin_prefetch(reinterpret_cast<const char*>(far) + 64);
            }
        if (i + 2 < n)
            if (Component* ahead = list[i + 2]) __builtin_prefetch(ahead->owner_);
        if (i + 1 < n)
            if (Component* next = list[i + 1]) {
                const char* t = reinterpret_cast<const char*>(next->owner_->transform_);
                __builtin_prefetch(t);
                __builtin_prefetch(t + 64);
                __builtin_prefetch(t + 128);
            }
        Component* c = list[i];
        // Requiring started_ keeps the first tick behind onStart. A hole, or a component switched
        // off earlier in this walk, is passed over.
        if (!c || !c->started_ || !c->enabled_ || !c->owner_->activeInHierarchy_) continue;
        if (l == ListUpdate && c->batch_) {
            // The batch covers entries up to the returned index, and the loop's increment moves on
            // to the one after it.
            i = runBatch(list, i, n);
            continue;
        }
        switch (l) {
        case ListUpdate:
            c->onUpdate();
            break;
        case ListLate:
            c->onLateUpdate();
            break;
        default:
            c->onFixedUpdate();
            break;
        }
    }
    --iterating_;
    if (iterating_ == 0 && listsDirty_) compactLists();
}

// With entries A, a hole, a disabled B and C, where A and B share one function and C has another,
// a call at index 0 passes just A to the function and returns 2, so the walk resumes at C.
size_t Scene::runBatch(const std::vector<Component*>& list, size_t first, size_t n) {
    const UpdateBatch fn = list[first]->batch_;
    // Taken out of the member while it runs, so a nested walk gets a list of its own.
    std::vector<Component*> run;
    run.swap(batchRun_);
    run.clear();
    size_t last = first;
    for (size_t j = first; j < n; ++j) {
        Component* c = list[j];
        if (!c) continue;
        if (c->batch_ != fn) break;
        // Advances over idle members of the run as well, which spares runList a second look at
        // them.
        last = j;
        if (c->started_ && c->enabled_ && c->owner_->activeInHierarchy_) run.push_back(c);
    }
    fn(run.data(), run.size());
    // Hands the buffer back so its capacity serves the next batch.
    run.swap(batchRun_);
    return last;
}

void Scene::runFixedUpdates() {
    runList(ListFixed);
}
void Scene::runUpdates() {
    runList(ListUpdate);
}
void Scene::runLateUpdates() {
    runList(ListLate);
}

// Closes holes while keeping tick order: [A, hole, B] becomes [A, B] and B's stored index goes
// from 2 to 1. Must not run during a walk, whose index would then point at the wrong entry.
void Scene::compactLists() {
    for (int l = 0; l < 3; ++l) {
        auto& list = lists_[l];
        size_t w = 0;
        for (size_t r = 0; r < list.size(); ++r) {
            if (!list[r]) continue;
            list[r]->listIndex_[l] = static_cast<int32_t>(w);
            list[w++] = list[r];
        }
        list.resize(w);
    }
    listsDirty_ = false;
}

// ---- destruction -----------------------------------------------------------------------------

void Scene::destroy(GameObject& go) {
    if (go.destroying_ || go.destroyQueued_) return;
    go.destroyQueued_ = true;
    // Queued as a Ref, which reads as null at the flush if the object was destroyed in the
    // meantime.
    destroyQueue_.emplace_back(go);
}

void Scene::destroy(Component& c) {
    if (c.destroying_ || c.destroyQueued_) return;
    if (&c == c.owner_->transform_) {
        Log::error("a transform cannot be destroyed apart from its object '" + c.name() + "'");
        return;
    }
    c.destroyQueued_ = true;
    destroyQueue_.emplace_back(c);
}

// Lists a parent before its descendants; destroyImmediate runs hooks in this order and frees in
// reverse.
void Scene::collectSubtree(GameObject& go, std::vector<GameObject*>& out) {
    out.push_back(&go);
    for (Transform* child : go.transform_->children_)
        collectSubtree(child->gameObject(), out);
}

void Scene::destroyImmediate(GameObject& go) {
    if (go.destroying_) return;
    std::vector<GameObject*> tree;
    collectSubtree(go, tree);
    // The whole tree is marked before any hook runs, so lookups by name skip it and a hook that
    // destroys part of it returns at once.
    for (GameObject* g : tree)
        g->destroying_ = true;

    if (live_) {
        // Disable hooks first, then destroyed hooks, parents before children.
        for (GameObject* g : tree) {
            for (size_t i = 0; i < g->components_.size(); ++i) {
                Component& c = *g->components_[i];
                if (c.enableNotified_) {
                    c.enableNotified_ = false;
                    c.onDisable();
                }
            }
        }
        for (GameObject* g : tree) {
            for (size_t i = 0; i < g->components_.size(); ++i) {
                Component& c = *g->components_[i];
                bool created = c.created_;
                c.destroying_ = true;
                // A component whose object was never active got no onCreate, and so gets no
                // onDestroy.
                if (created) c.onDestroy();
            }
        }
        // Hooks may have created children under the dying tree: they go with it.
        tree.clear();
        collectSubtree(go, tree);
    }

    // Takes the top transform out of its parent's children or the scene's roots, which would
    // otherwise keep a pointer to freed memory.
    go.transform_->detachFromParent();
    // First cut every link, handle, delay and list entry across the tree, then free the objects in
    // a second pass, children before parents.
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        GameObject* g = *it;
        for (auto& c : g->components_) {
            c->destroying_ = true;
            unregisterComponent(*c);
            if (c->delayCount_ > 0) engine_->delays().cancelAll(*c);
            c->detachHandles();
        }
        g->detachHandles();
        g->transform_->parent_ = nullptr;
        g->transform_->children_.clear();
    }
    for (auto it = tree.rbegin(); it != tree.rend(); ++it)
        removeObject(**it);
}

void Scene::removeObject(GameObject& go) {
    size_t idx = go.sceneIndex_;
    std::unique_ptr<GameObject> owned = std::move(objects_[idx]);
    // The last object fills the gap, so removal costs the same at any position but objects_ keeps
    // no order. Removing slot 1 of 5 moves slot 4 to 1 and updates its sceneIndex_.
    if (idx != objects_.size() - 1) {
        objects_[idx] = std::move(objects_.back());
        objects_[idx]->sceneIndex_ = idx;
    }
    objects_.pop_back();
    owned.reset();
}

void Scene::destroyImmediate(Component& c) {
    if (c.destroying_) return;
    GameObject& go = *c.owner_;
    if (&c == go.transform_) {
        Log::error("a transform cannot be destroyed apart from its object '" + go.name() + "'");
        return;
    }
    c.destroying_ = true;
    if (live_) {
        if (c.enableNotified_) {
            c.enableNotified_ = false;
            c.onDisable();
        }
        if (c.created_) c.onDestroy();
    }
    unregisterComponent(c);
    if (c.delayCount_ > 0) engine_->delays().cancelAll(c);
    c.detachHandles();
    auto& comps = go.components_;
    // Looked up after the hooks, which may have added or removed components and shifted this one.
    auto it = std::find_if(comps.begin(), comps.end(), [&](auto& p) { return p.get() == &c; });
    if (it != comps.end()) comps.erase(it);
}

void Scene::flushDestroyed() {
    // Destroys requested by destroyed hooks join this same flush.
    for (size_t i = 0; i < destroyQueue_.size(); ++i) {
        Object* o = destroyQueue_[i].get();
        // Null when an earlier entry already took this one along, such as a child queued after its
        // parent.
        if (!o) continue;
        if (auto* go = dynamic_cast<GameObject*>(o))
            destroyImmediate(*go);
        else if (auto* c = dynamic_cast<Component*>(o))
            destroyImmediate(*c);
    }
    destroyQueue_.clear();
    if (iterating_ == 0 && listsDirty_) compactLists();
}

void Scene::destroyAll() {
    // Held as Refs because a hook run for one root may destroy another. Later roots go first.
    std::vector<Ref<GameObject>> roots;
    for (Transform* t : roots_)
        roots.emplace_back(t->gameObject());
    for (auto it = roots.rbegin(); it != roots.rend(); ++it)
        if (GameObject* go = it->get()) destroyImmediate(*go);
    destroyQueue_.clear();
    startQueue_.clear();
}

// The free functions save callers from knowing the scene: each one asks the object for its own.
void destroy(GameObject& o) {
    o.scene().destroy(o);
}
void destroy(Component& c) {
    c.scene().destroy(c);
}
void destroyImmediate(GameObject& o) {
    o.scene().destroyImmediate(o);
}
void destroyImmediate(Component& c) {
    c.scene().destroyImmediate(c);
}

} // namespace vx
