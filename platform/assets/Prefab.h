#pragma once

#include "platform/assets/Asset.h"
#include "platform/core/Scene.h"

#include <memory>
#include <string>
#include <vector>

namespace vx {

// A template object tree, kept in a template scene of its own (named by the resource path),
// which never ticks and never calls a hook. Instantiate copies it into a live scene.
class Prefab : public Asset {
public:
    Prefab(std::unique_ptr<Scene> scene, GameObject& root)
        : Asset("prefab"), scene_(std::move(scene)), root_(&root) {}
    GameObject* root() const { return root_.get(); }
    Scene& templateScene() const { return *scene_; }

private:
    std::unique_ptr<Scene> scene_;
    Ref<GameObject> root_;
};

// The objects of a scene file, held like a prefab's until the scene is loaded into the engine.
class SceneAsset : public Asset {
public:
    SceneAsset(std::unique_ptr<Scene> scene, std::string sceneName)
        : Asset("scene"), scene_(std::move(scene)), sceneName_(std::move(sceneName)) {}
    // The name the live scene gets.
    const std::string& sceneName() const { return sceneName_; }
    std::vector<GameObject*> roots() const { return scene_->rootObjects(); }
    Scene& templateScene() const { return *scene_; }

private:
    std::unique_ptr<Scene> scene_;
    std::string sceneName_;
};

} // namespace vx
