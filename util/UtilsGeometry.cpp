/*
 * Measures object bounds, samples the texture colour under a ray, sets up material blending,
 * converts colours, and walks the border of a grid rectangle. The hex parser is the base of the
 * colour part: the palettes and the gradient hold their colours as strings and parse them on each
 * call. Colour lookups that fail give black, so a caller cannot tell a bad string from a real
 * black. Apart from the offset that rotates one palette, results depend on the arguments and the
 * scene.
 */
#include "util/Utils.h"

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Material.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Renderer.h"
#include "platform/render/Texture.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>

namespace vx {

// Six digits each, so HexToColor gives these full alpha.
const char* const Utils::s_colors[5] = {"8CFF3D", "00fffc", "0054ff", "ff0018", "8400ff"};

namespace {

constexpr int BlendZero = 0;
constexpr int BlendOne = 1;
constexpr int BlendSrcAlpha = 5;
constexpr int BlendOneMinusSrcAlpha = 10;

// The rows in SetMaterialRenderingMode fill this by position, so reordering the fields would
// silently change the modes.
struct BlendSetup {
    int src, dst, zwrite;
    bool alphaTest, alphaBlend, alphaPremultiply;
    int queue;
};

// Accepts both cases: 'c' and 'C' give 12. The -1 lets callers tell a bad character from the digit
// 0.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// -1 when either character is not a hex digit.
int hexByte(std::string_view s, size_t at) {
    // Both s[at] and s[at + 1] must exist; HexToColor checks the length beforehand. "8C" gives 8 *
    // 16 + 12 = 140.
    int hi = hexDigit(s[at]), lo = hexDigit(s[at + 1]);
    return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

// Nearest integer, halves to even; saturated so a huge or NaN channel is never undefined.
int channelToInt(float c) {
    // In single precision a channel of k.5 / 255 lands exactly on the half.
    double v = std::nearbyint(c * 255.0f);
    // NaN compares false with both limits below and would reach the cast, which is undefined for a
    // value that an int cannot hold.
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(v);
}

// The mesh must not be null; GetBounds tests drawnMesh() before calling.
Bounds meshBox(const MeshFilter& f) {
    return f.drawnMesh()->bounds();
}

} // namespace

Bounds Utils::GetBounds(GameObject* target, bool include_children, bool isMeshBounds) {
    if (!target) return {};
    // A point of zero size at the object's position, which is also the result when no mesh or
    // renderer is found.
    Bounds box{target->transform().position(), Vector3::zero()};
    // This branch grows the starting point, so the result takes in the object's own position even
    // when every mesh or renderer lies far from it.
    if (include_children) {
        if (isMeshBounds) {
            for (MeshFilter* f : target->getComponentsInChildren<MeshFilter>())
                if (f->drawnMesh()) box.encapsulate(meshBox(*f));
        } else {
            for (Renderer* r : target->getComponentsInChildren<Renderer>())
                box.encapsulate(r->bounds());
        }
        return box;
    }
    // Here the one component found replaces the starting box, so the object's position may lie
    // outside the result.
    if (isMeshBounds) {
        if (MeshFilter* f = target->getComponentInChildren<MeshFilter>(); f && f->drawnMesh())
            box = meshBox(*f);
    } else if (Renderer* r = target->getComponentInChildren<Renderer>()) {
        box = r->bounds();
    }
    return box;
}

bool Utils::getHitColorFromRay(const Ray& r, Color& clr) {
    // Set before the first return so that clr holds a defined colour on failure; the return value
    // tells that black from a sampled one.
    clr = Color::black();
    Engine* engine = Engine::current();
    if (!engine) return false;
    RaycastHit hit;
    if (!PhysicsWorld::of(*engine).raycast(r, hit, 1.0f)) return false;
    Transform* t = hit.transform.get();
    Collider* collider = hit.collider.get();
    Renderer* renderer = t ? t->gameObject().getComponent<Renderer>() : nullptr;
    if (!renderer || !renderer->sharedMaterial() || !renderer->sharedMaterial()->mainTexture())
        return false;
    // Only mesh colliders report texture coordinates.
    if (!collider || collider->geometry().kind != ColliderGeometry::Kind::Mesh) return false;
    // The checks above look at the shared material, but the pixel comes from the material actually
    // drawn in slot 0, which may have a different texture or none.
    Material* drawn = renderer->drawnMaterial(0);
    auto* texture = dynamic_cast<Texture2D*>(drawn ? drawn->mainTexture() : nullptr);
    // An unreadable texture has no pixels to give; black would pass for a real answer.
    if (!texture || !texture->isReadable()) return false;
    // Scales the texture coordinate to pixels and drops the fraction: 0.25 across a width of 256
    // gives column 64.
    int x = static_cast<int>(hit.textureCoord.x * static_cast<float>(texture->width()));
    int y = static_cast<int>(hit.textureCoord.y * static_cast<float>(texture->height()));
    clr = texture->getPixel(x, y);
    return true;
}

void Utils::SetMaterialRenderingMode(Material* material, RenderingMode renderingMode) {
    if (!material) return;
    BlendSetup s{};
    switch (renderingMode) {
    case RenderingMode::Opaque:
        s = {BlendOne, BlendZero, 1, false, false, false, -1};
        break;
    case RenderingMode::Cutout:
        s = {BlendOne, BlendZero, 1, true, false, false, 2450};
        break;
    case RenderingMode::Fade:
        s = {BlendSrcAlpha, BlendOneMinusSrcAlpha, 0, false, true, false, 3000};
        break;
    case RenderingMode::Transparent:
        // The source factor is one because the colour is expected to be multiplied by alpha
        // already; in Fade the blend does that multiplication.
        s = {BlendOne, BlendOneMinusSrcAlpha, 0, false, false, true, 3000};
        break;
    default:
        // Returns before the first write, so an unknown mode leaves the material as it was.
        return;
    }
    // All fields are written whichever mode was chosen, so nothing of the previous mode remains:
    // going from Fade to Opaque turns _ALPHABLEND_ON off and _ZWrite back to 1.
    material->setInt("_SrcBlend", s.src);
    material->setInt("_DstBlend", s.dst);
    material->setInt("_ZWrite", s.zwrite);
    material->setKeyword("_ALPHATEST_ON", s.alphaTest);
    material->setKeyword("_ALPHABLEND_ON", s.alphaBlend);
    material->setKeyword("_ALPHAPREMULTIPLY_ON", s.alphaPremultiply);
    material->setRenderQueue(s.queue);
}

std::string Utils::ColorToHex(Color color) {
    std::string out;
    for (float c : {color.r, color.g, color.b, color.a}) {
        // A negative channel prints in two's complement, as a 32-bit hex format does.
        char buf[12];
        // Two digits are a minimum: a channel of 2 becomes 510 and prints as "1FE". The longest
        // case, eight digits and the terminator, fits in buf.
        std::snprintf(buf, sizeof buf, "%02X", static_cast<uint32_t>(channelToInt(c)));
        out += buf;
    }
    return out;
}

Color Utils::HexToColor(std::string_view hex) {
    // The length is tested before the prefix is removed.
    if (hex.size() < 6) return Color::black();
    if (hex[0] == '0' && (hex[1] == 'x' || hex[1] == 'X')) hex.remove_prefix(2);
    // Tested again because "0xFFFF" passes the first check with six characters and has only four
    // left.
    if (hex.size() < 6) return Color::black();
    int r = hexByte(hex, 0), g = hexByte(hex, 2), b = hexByte(hex, 4);
    // Alpha is read only when both of its digits are there; a seventh character alone is ignored
    // and alpha stays 255.
    int a = hex.size() >= 8 ? hexByte(hex, 6) : 255;
    if (r < 0 || g < 0 || b < 0 || a < 0) return Color::black();
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

// Hue is blended as a plain number, not the shorter way round the colour wheel: from 0.9 to 0.1 it
// passes through 0.5. With t clamped first, the unclamped lerps cannot overshoot.
Color Utils::lerpColorHSV(Color a, Color b, float t) {
    t = Mathf::clamp01(t);
    float ha, sa, va, hb, sb, vb;
    Color::RGBToHSV(a, ha, sa, va);
    Color::RGBToHSV(b, hb, sb, vb);
    Color c = Color::HSVToRGB(Mathf::lerpUnclamped(ha, hb, t), Mathf::lerpUnclamped(sa, sb, t),
                              Mathf::lerpUnclamped(va, vb, t));
    // Alpha has no part in HSV, so it is blended separately.
    c.a = Mathf::lerpUnclamped(a.a, b.a, t);
    return c;
}

// Hue rises from yellow to violet, so the middle of the range runs through green and blue.
Color Utils::getGradulColor(float t) {
    return lerpColorHSV(HexToColor("FFFC00"), HexToColor("9600FF"), t);
}

// s_offset_index rotates the palette: index 3 with an offset of 2 gives 5 % 4 = 1. The index is
// widened before the sum so that a large one does not overflow an int.
Color Utils::colorByIndex(int idx) {
    static constexpr const char* palette[4] = {"ec4243", "00B8FF", "ffde00", "ff00ea"};
    // The remainder keeps the dividend's sign, so negative indices fall to black.
    long long i = (static_cast<long long>(idx) + s_offset_index) % 4;
    return i >= 0 ? HexToColor(palette[i]) : Color::black();
}

// Clamps where colorByIndex wraps: -3 gives the first colour and 9 the last.
Color Utils::getPresetColorByIndex(int index) {
    constexpr int count = static_cast<int>(std::size(s_colors));
    return HexToColor(s_colors[Mathf::clamp(index, 0, count - 1)]);
}

void Utils::loopSquareCircle(int width, int height, const std::function<void(Vector2)>& cb,
                             bool cap) {
    // Calling an empty std::function would throw.
    if (!cb) return;
    // Division cuts toward zero, so a width of 3 spans -1 to 1 and a width of 4 spans -2 to 1.
    const int x0 = -width / 2, y0 = -height / 2;
    const int x1 = x0 + width - 1, y1 = y0 + height - 1;
    auto call = [&](int x, int y) { cb({static_cast<float>(x), static_cast<float>(y)}); };
    // Each side stops one short of its far corner, which the next side then starts with. A 3 by 3
    // square gives four sides of two points, so 8 calls with no corner repeated.
    for (int i = 0; i <= width - 2; ++i)
        call(x0 + i, y0);
    for (int i = 0; i <= height - 2; ++i)
        call(x1, y0 + i);
    for (int i = 0; i <= width - 2; ++i)
        call(x1 - i, y1);
    // With cap the last side runs one step further and repeats the starting corner, closing the
    // loop: 9 calls for 3 by 3.
    const int last = cap ? height - 1 : height - 2;
    for (int i = 0; i <= last; ++i)
        call(x0, y1 - i);
}

// Each level closes a tenth of the remaining gap to max: from 0 to 100, level 0 gives 0, level 1
// gives 10 and level 2 gives 19.
float Utils::getValueByLevel(float min, float max, int level) {
    return min + (max - min) * (1.0f - std::pow(0.9f, static_cast<float>(level)));
}

} // namespace vx
