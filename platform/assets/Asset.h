#pragma once

#include "platform/core/Object.h"

#include <string>

namespace vx {

// Data owned by the resource cache (or by whoever made it at run time): a prefab, a scene, a
// material, a texture, a text... Components hold assets through Ref<Asset-type>.
class Asset : public Object {
public:
    // The resource path without extension ("materials/wall"); empty for assets made at run time.
    const std::string& path() const { return path_; }
    // What the loader made of the file: "prefab", "scene", "text", "texture", ...
    const std::string& kind() const { return kind_; }
    // Last segment of the path, or what the maker chose.
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

protected:
    explicit Asset(std::string kind) : kind_(std::move(kind)) {}

private:
    friend class Resources;
    std::string path_;
    std::string kind_;
    std::string name_;
};

// Any other file: its bytes, and the same read as text.
class TextAsset : public Asset {
public:
    TextAsset() : Asset("text") {}
    explicit TextAsset(std::string bytes) : Asset("text"), bytes_(std::move(bytes)) {}
    const std::string& text() const { return bytes_; }
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

} // namespace vx
