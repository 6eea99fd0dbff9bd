#pragma once

#include "platform/assets/Asset.h"
#include "platform/assets/Codec.h"
#include "platform/core/Engine.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vx {

class Resources;

// What a loader gets: the file, its bytes, and for a .json file the parsed document.
struct LoadRequest {
    Resources& resources;
    Engine& engine;
    // The resource path, without extension ("materials/wall").
    const std::string& path;
    // The file inside the asset root, with extension ("materials/wall.json"): name it in errors.
    const std::string& file;
    const std::filesystem::path& fullPath;
    const std::string& bytes;
    const Json* json;
    // Ends the load: the asset is empty and one log line names the file and the message.
    [[noreturn]] void fail(std::string_view what) const { throw LoadError(std::string(what)); }
};

// Makes an asset from a file, or throws LoadError (through LoadRequest::fail or ReadContext).
using AssetLoader = std::function<std::unique_ptr<Asset>(const LoadRequest&)>;

// Assets by resource path, without extension, from the asset root; loads are cached. A missing
// path gives empty, silently. A malformed file gives empty and one log line naming the file and
// the place of the fault (line and column, or the field path). Paths stay inside the root: no
// absolute paths, no "..", no symbolic link leading out.
//
// Which loader reads a file: for a .json file its "type" field ("prefab", "scene", "material",
// ...); a .json file without one is a prefab or a scene when asked for as such, else text; for
// any other file its extension (".png", ".wav", ...). Asked for a particular asset type, a
// loader for that file that makes exactly that type is preferred over the first one
// registered. Any other file is a TextAsset.
class Resources : public EngineService {
public:
    explicit Resources(Engine& engine);
    ~Resources() override;
    // The engine's Resources, made on first use.
    static Resources& of(Engine& engine);

    // From static initialisers of the modules that own the asset types.
    template <class T> static bool addLoader(std::string extension, AssetLoader loader) {
        return addLoaderRaw("ext:" + extension, typeid(T), std::move(loader));
    }
    template <class T> static bool addJsonLoader(std::string type, AssetLoader loader) {
        return addLoaderRaw("json:" + type, typeid(T), std::move(loader));
    }

    // The root: VEXLORN_ASSETS when set, else <executable folder>/../assets when it exists, else
    // the source tree's assets/.
    const std::filesystem::path& root() const { return root_; }
    // Also empties the cache.
    void setRoot(const std::filesystem::path& root);

    template <class T = Asset> T* load(std::string_view path) {
        return dynamic_cast<T*>(loadAs(path, typeid(T)));
    }
    Asset* loadAs(std::string_view path, std::type_index type);
    bool exists(std::string_view path) const;
    // The path is not relative, leaves the root, or names a link that leads out of it.
    bool refused(std::string_view path) const;
    // The file a resource path names, inside the root; none when missing or refused.
    std::optional<std::filesystem::path> resolve(std::string_view path) const;
    // True while the path's file is being read (a reference back to it is a cycle).
    bool isLoading(std::string_view path) const;

    // Keeps an asset made at run time alive as long as the cache.
    template <class T> T& adopt(std::unique_ptr<T> asset) {
        T& ref = *asset;
        adopted_.push_back(std::move(asset));
        return ref;
    }
    // Drops every cached asset; references to them read as empty.
    void unloadAll();

    // Replaces the active scene by the scene file's objects now / at the end of the frame. When
    // the file cannot be loaded the active scene stays, and null / false is returned.
    Scene* changeScene(std::string_view path);
    bool requestSceneChange(std::string_view path);

private:
    struct LoaderEntry {
        std::string key;
        std::type_index produces;
        AssetLoader load;
    };
    static std::vector<LoaderEntry>& loaders();
    static bool addLoaderRaw(std::string key, std::type_index produces, AssetLoader loader);
    static const LoaderEntry* pick(std::string_view key, std::type_index wanted);

    enum class Found { Missing, Refused, Ok };
    Found find(std::string_view path, std::filesystem::path& out) const;
    Asset* loadUncached(const std::string& path, const std::filesystem::path& full,
                        std::type_index type);
    static bool validPath(std::string_view path);

    Engine& engine_;
    std::filesystem::path root_;
    std::filesystem::path canonicalRoot_;
    // By path and asked-for type: what the asset is (null for a malformed file, so it is
    // reported once).
    std::unordered_map<std::string, Asset*> lookup_;
    // By path and loader: the assets themselves.
    std::unordered_map<std::string, std::unique_ptr<Asset>> owned_;
    std::vector<std::unique_ptr<Asset>> adopted_;
    std::unordered_set<std::string> loading_;
};

} // namespace vx
