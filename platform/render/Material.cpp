/*
 * Stores a material's values in maps keyed by property name and fills them from JSON. Setters
 * insert or overwrite, and getters return a fixed default for a missing name, so a caller that
 * must tell a missing value from a stored default asks the has methods. fromJson works through the
 * same setters, reads colours with readColor, and hands the material out only once the whole
 * object has been accepted. The first fault ends the load.
 */
#include "platform/render/Material.h"

#include "platform/assets/Json.h"
#include "platform/render/Shader.h"

#include <algorithm>
#include <cmath>

namespace vx {

Material::Material(std::string shaderName) : Asset("material"), shader_(std::move(shaderName)) {}

void Material::setInt(std::string_view name, int value) {
    // Going through the float slot costs precision above 2^24: 16777217 is stored and read back as
    // 16777216.
    setFloat(name, static_cast<float>(value));
}

void Material::setFloat(std::string_view name, float value) {
    // The map compares with std::less<>, so the lookup takes the string_view as it is; a
    // std::string is built only when a new name is inserted.
    auto it = numbers_.find(name);
    if (it == numbers_.end())
        numbers_.emplace(std::string(name), value);
    else
        it->second = value;
}

void Material::setColor(std::string_view name, Color value) {
    auto it = colors_.find(name);
    if (it == colors_.end())
        colors_.emplace(std::string(name), value);
    else
        it->second = value;
}

void Material::setTexture(std::string_view name, Ref<Texture> value) {
    auto it = textures_.find(name);
    if (it == textures_.end())
        textures_.emplace(std::string(name), std::move(value));
    else
        it->second = std::move(value);
}

int Material::getInt(std::string_view name) const {
    return static_cast<int>(getFloat(name));
}

float Material::getFloat(std::string_view name) const {
    auto it = numbers_.find(name);
    return it == numbers_.end() ? 0.0f : it->second;
}

Color Material::getColor(std::string_view name) const {
    auto it = colors_.find(name);
    return it == colors_.end() ? Color::white() : it->second;
}

Texture* Material::getTexture(std::string_view name) const {
    auto it = textures_.find(name);
    // Null has two meanings here: the name was never set, or the handle stored for it yields no
    // texture. hasTexture tells them apart.
    return it == textures_.end() ? nullptr : it->second.get();
}

bool Material::hasFloat(std::string_view name) const {
    return numbers_.find(name) != numbers_.end();
}
bool Material::hasColor(std::string_view name) const {
    return colors_.find(name) != colors_.end();
}
bool Material::hasTexture(std::string_view name) const {
    return textures_.find(name) != textures_.end();
}

void Material::enableKeyword(std::string_view keyword) {
    // The check keeps each keyword in the list once, which is why disableKeyword can stop after
    // erasing one entry.
    if (!isKeywordEnabled(keyword)) keywords_.emplace_back(keyword);
}

void Material::disableKeyword(std::string_view keyword) {
    auto it = std::find(keywords_.begin(), keywords_.end(), keyword);
    if (it != keywords_.end()) keywords_.erase(it);
}

bool Material::isKeywordEnabled(std::string_view keyword) const {
    return std::find(keywords_.begin(), keywords_.end(), keyword) != keywords_.end();
}

int Material::renderQueue() const {
    // Zero is a valid queue of the material's own. The shader's queue is looked up on each call,
    // so a later setShaderName takes effect without touching renderQueue_.
    return renderQueue_ >= 0 ? renderQueue_ : Shaders::renderQueueOf(shader_);
}

// Takes everything except the asset name, which clone sets separately. Textures are copied as
// handles, not as new textures.
void Material::copyPropertiesFrom(const Material& other) {
    shader_ = other.shader_;
    numbers_ = other.numbers_;
    colors_ = other.colors_;
    textures_ = other.textures_;
    keywords_ = other.keywords_;
    renderQueue_ = other.renderQueue_;
}

std::unique_ptr<Material> Material::clone() const {
    auto m = std::make_unique<Material>(shader_);
    m->copyPropertiesFrom(*this);
    m->setName(name());
    return m;
}

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Writes out only on success; on failure the caller's colour is left as it was.
bool readColor(const Json& j, Color& out) {
    if (j.is_array()) {
        if (j.size() != 3 && j.size() != 4) return false;
        // Alpha starts at 1, so a colour with three channels comes out opaque.
        float ch[4] = {0, 0, 0, 1};
        for (size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_number()) return false;
            // Array channels are taken as given, with no clamping and no division by 255.
            ch[i] = j[i].get<float>();
        }
        out = {ch[0], ch[1], ch[2], ch[3]};
        return true;
    }
    if (!j.is_string()) return false;
    std::string s = j.get<std::string>();
    // The leading '#' is optional: "FF8000" reads the same as "#FF8000".
    if (!s.empty() && s[0] == '#') s.erase(0, 1);
    if (s.size() != 6 && s.size() != 8) return false;
    float ch[4] = {0, 0, 0, 1};
    for (size_t i = 0; i < s.size() / 2; ++i) {
        int hi = hexDigit(s[2 * i]), lo = hexDigit(s[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        // Two hex digits make one channel: "80" is 8 * 16 + 0 = 128, and 128 / 255 is about 0.502.
        ch[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    out = {ch[0], ch[1], ch[2], ch[3]};
    return true;
}

} // namespace

std::unique_ptr<Material> Material::fromJson(const Json& json, const TextureFinder& findTexture,
                                             std::string& error) {
    if (!json.is_object()) {
        error = "a material is a JSON object";
        return nullptr;
    }
    auto m = std::make_unique<Material>();
    // Keys are applied in file order, because Json is an ordered_json. When "color" and "colors"
    // both set _Color, or "ints" and "floats" share a name, the later one wins.
    for (auto it = json.begin(); it != json.end(); ++it) {
        const std::string& key = it.key();
        const Json& v = it.value();
        // Returns nullptr so that a branch can record the message and leave fromJson in one
        // statement.
        auto fail = [&](const std::string& what) {
            error = "'" + key + "': " + what;
            return nullptr;
        };
        if (key == "type") {
            // The file's kind, read by Resources.
            if (!v.is_string() || v.get<std::string>() != "material")
                return fail("a material file has \"type\": \"material\"");
        } else if (key == "shader") {
            if (!v.is_string()) return fail("expected a shader name");
            m->shader_ = v.get<std::string>();
        } else if (key == "color") {
            Color c;
            if (!readColor(v, c)) return fail("expected [r, g, b(, a)] or \"#RRGGBB(AA)\"");
            m->setColor(c);
        } else if (key == "renderQueue") {
            if (!v.is_number_integer()) return fail("expected an integer");
            m->setRenderQueue(v.get<int>());
        } else if (key == "keywords") {
            if (!v.is_array()) return fail("expected an array of keyword names");
            for (const Json& k : v) {
                if (!k.is_string()) return fail("expected an array of keyword names");
                m->enableKeyword(k.get<std::string>());
            }
        } else if (key == "floats" || key == "ints") {
            if (!v.is_object()) return fail("expected an object of name: number");
            for (auto p = v.begin(); p != v.end(); ++p) {
                if (!p.value().is_number()) return fail("'" + p.key() + "' is not a number");
                if (key == "ints" && !p.value().is_number_integer())
                    return fail("'" + p.key() + "' is not an integer");
                // Ints are checked for being whole but land in the same float slot that setInt
                // uses.
                m->setFloat(p.key(), p.value().get<float>());
            }
        } else if (key == "colors") {
            if (!v.is_object()) return fail("expected an object of name: colour");
            for (auto p = v.begin(); p != v.end(); ++p) {
                Color c;
                if (!readColor(p.value(), c)) return fail("'" + p.key() + "' is not a colour");
                m->setColor(p.key(), c);
            }
        } else if (key == "textures") {
            if (!v.is_object()) return fail("expected an object of name: texture path");
            for (auto p = v.begin(); p != v.end(); ++p) {
                if (!p.value().is_string()) return fail("'" + p.key() + "' is not a path");
                std::string path = p.value().get<std::string>();
                // With an empty finder no path can resolve, so the first texture entry makes the
                // load fail.
                Texture* t = findTexture ? findTexture(path) : nullptr;
                if (!t) return fail("no texture at '" + path + "'");
                m->setTexture(p.key(), Ref<Texture>(t));
            }
        } else {
            // Refusing unknown keys turns a misspelled one into an error instead of a value
            // silently left at its default.
            return fail("unknown key");
        }
    }
    return m;
}

} // namespace vx
