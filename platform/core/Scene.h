#pragma once

#include "platform/core/GameObject.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

class Engine;
class Transform;

// Owns scene objects and runs their lifecycle. A live scene ticks and calls hooks; a template
// scene (the contents of a prefab) only holds data and never calls a hook.
class Scene {
public:
    Scene(Engine& engine, std::string name, bool live);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    Engine& engine() const { return *engine_; }
    const std::string& name() const { return name_; }
    bool isLive() const { return live_; }

    // A new active object, a root or the last child of parent; rect gives it a rect transform.
    GameObject& createObject(std::string name = "GameObject", Transform* parent = nullptr,
                             bool rect = false);

    const std::vector<Transform*>& rootTransforms() const { return roots_; }
    std::vector<GameObject*> rootObjects() const;
    size_t objectCount() const { return objects_.size(); }
    // A root by name, or a path from a root ("Canvas/buttons/btn_bee"); active objects only.
    GameObject* find(std::string_view path) const;
    // Inactive objects included.
    GameObject* findIncludingInactive(std::string_view path) const;
    template <class T> T* findObjectOfType(bool includeInactive = false) const {
        for (Transform* r : roots_)
            if (T* t = rootObjectOf(r).template getComponentInChildren<T>(includeInactive))
                return t;
        return nullptr;
    }
    template <class T> std::vector<T*> findObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (Transform* r : roots_)
            for (T* t : rootObjectOf(r).template getComponentsInChildren<T>(includeInactive))
                out.push_back(t);
        return out;
    }

    // Removed at the end of the frame.
    void destroy(GameObject& object);
    void destroy(Component& component);
    // Removed now, with its children and components; every hook runs once.
    void destroyImmediate(GameObject& object);
    void destroyImmediate(Component& component);
    void destroyAll();

    // While a construction is open, new objects and components get their created/enabled hooks
    // only when the outermost construction closes, so a whole tree is wired before any hook.
    class Construction {
    public:
        explicit Construction(Scene& s) : scene_(s) { ++scene_.constructing_; }
        ~Construction() { scene_.endConstruction(); }
        Construction(const Construction&) = delete;
        Construction& operator=(const Construction&) = delete;

    private:
        Scene& scene_;
    };

    // Frame phases, in the order the engine calls them.
    void runStarts();
    void runFixedUpdates();
    void runUpdates();
    void runLateUpdates();
    void flushDestroyed();

private:
    friend class GameObject;
    friend class Component;
    friend class Transform;
    static GameObject& rootObjectOf(Transform* t);

    void registerComponent(Component& c);
    void unregisterComponent(Component& c);
    void activateComponent(Component& c);
    void setActiveInHierarchy(GameObject& go, bool active);
    void queueStart(Component& c);
    void notifyEnabled(Component& c, bool enabled);
    void endConstruction();
    void runList(int list);
    void compactLists();
    // Hands the run of ticks sharing list[first]'s batch function to it; returns the index of
    // the run's last entry.
    size_t runBatch(const std::vector<Component*>& list, size_t first, size_t n);
    void collectSubtree(GameObject& go, std::vector<GameObject*>& out);
    void removeObject(GameObject& go);

    Engine* engine_;
    std::string name_;
    bool live_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Transform*> roots_;
    std::vector<Component*> lists_[3];
    bool listsDirty_ = false;
    int iterating_ = 0;
    std::vector<Component*> batchRun_;
    std::vector<Ref<Component>> startQueue_;
    std::vector<Ref<Object>> destroyQueue_;
    int constructing_ = 0;
    std::vector<Ref<GameObject>> constructed_;
};

// Destroy at the end of the frame / at once, wherever the object lives.
void destroy(GameObject& object);
void destroy(Component& component);
void destroyImmediate(GameObject& object);
void destroyImmediate(Component& component);

} // namespace vx
