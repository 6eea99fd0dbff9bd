#pragma once

#include "platform/assets/Asset.h"
#include "platform/core/Color.h"
#include "platform/core/Ref.h"
#include "platform/render/Texture.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

using Json = nlohmann::ordered_json;

// How a surface is drawn: a shader by name and the values it reads. Ints and floats share one
// numeric slot per name (an int reads back what a float wrote, truncated); colours and
// textures have their own. Keywords switch shader variants on and off.
class Material final : public Asset {
public:
    static constexpr std::string_view ColorProperty = "_Color";
    static constexpr std::string_view MainTextureProperty = "_MainTex";

    explicit Material(std::string shaderName = "Standard");

    const std::string& shaderName() const { return shader_; }
    void setShaderName(std::string name) { shader_ = std::move(name); }

    // The main colour; white until set.
    Color color() const { return getColor(ColorProperty); }
    void setColor(Color c) { setColor(ColorProperty, c); }
    Texture* mainTexture() const { return getTexture(MainTextureProperty); }
    void setMainTexture(Ref<Texture> t) { setTexture(MainTextureProperty, std::move(t)); }

    void setInt(std::string_view name, int value);
    void setFloat(std::string_view name, float value);
    void setColor(std::string_view name, Color value);
    void setTexture(std::string_view name, Ref<Texture> value);
    // 0 / 0 / white / none for a name never set.
    int getInt(std::string_view name) const;
    float getFloat(std::string_view name) const;
    Color getColor(std::string_view name) const;
    Texture* getTexture(std::string_view name) const;
    bool hasFloat(std::string_view name) const;
    bool hasColor(std::string_view name) const;
    bool hasTexture(std::string_view name) const;

    void enableKeyword(std::string_view keyword);
    void disableKeyword(std::string_view keyword);
    void setKeyword(std::string_view keyword, bool on) {
        on ? enableKeyword(keyword) : disableKeyword(keyword);
    }
    bool isKeywordEnabled(std::string_view keyword) const;
    // In the order they were switched on.
    const std::vector<std::string>& keywords() const { return keywords_; }

    // -1 draws in the shader's own queue.
    void setRenderQueue(int queue) { renderQueue_ = queue < -1 ? -1 : queue; }
    // The queue it draws in: its own, or the shader's when set to -1.
    int renderQueue() const;
    // As set: -1 when it follows the shader.
    int rawRenderQueue() const { return renderQueue_; }

    // A new material with the same shader, values, keywords and queue (a per-renderer copy).
    std::unique_ptr<Material> clone() const;
    void copyPropertiesFrom(const Material& other);

    // From the material file's JSON:
    //   {"type": "material", "shader": "Standard", "color": [r, g, b, a], "renderQueue": -1,
    //    "keywords": ["_EMISSION"], "floats": {"_Glossiness": 0.5}, "ints": {"_ZWrite": 1},
    //    "colors": {"_EmissionColor": "#RRGGBB"}, "textures": {"_MainTex": "textures/wall"}}
    // Colours are [r, g, b] / [r, g, b, a] in 0..1 or "#RRGGBB" / "#RRGGBBAA". Texture paths go
    // through findTexture. Null with the fault (key and what was wrong) in error.
    using TextureFinder = std::function<Texture*(std::string_view path)>;
    static std::unique_ptr<Material> fromJson(const Json& json, const TextureFinder& findTexture,
                                              std::string& error);

private:
    std::string shader_;
    std::map<std::string, float, std::less<>> numbers_;
    std::map<std::string, Color, std::less<>> colors_;
    std::map<std::string, Ref<Texture>, std::less<>> textures_;
    std::vector<std::string> keywords_;
    int renderQueue_ = -1;
};

} // namespace vx
