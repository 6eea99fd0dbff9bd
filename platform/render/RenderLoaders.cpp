// Resources loaders for the rendering assets. Both PNG loaders live here so that the texture
// one is registered first: a PNG asked for as any asset (or as a texture) is a texture, and as
// a sprite it is a sprite over the whole cached texture.
#include "platform/assets/Resources.h"
#include "platform/render/Material.h"
#include "platform/render/Sprite.h"
#include "platform/render/Texture.h"

namespace vx {

namespace {

std::unique_ptr<Asset> loadTexture(const LoadRequest& r) {
    std::string error;
    auto tex = Texture2D::decode(r.bytes, &error);
    if (!tex) r.fail("not a readable image: " + error);
    return tex;
}

std::unique_ptr<Asset> loadSprite(const LoadRequest& r) {
    Texture2D* tex = r.resources.load<Texture2D>(r.path);
    if (!tex) r.fail("its image could not be read");
    return Sprite::fromTexture(*tex);
}

std::unique_ptr<Asset> loadMaterial(const LoadRequest& r) {
    std::string error;
    auto find = [&](std::string_view path) -> Texture* { return r.resources.load<Texture>(path); };
    auto m = Material::fromJson(*r.json, find, error);
    if (!m) r.fail(error);
    return m;
}

[[maybe_unused]] const bool registered =
    Resources::addLoader<Texture2D>(".png", loadTexture) &&
    Resources::addLoader<Sprite>(".png", loadSprite) &&
    Resources::addJsonLoader<Material>("material", loadMaterial);

} // namespace

} // namespace vx
