/*
 * Looks up textures, templates and palette colours in the shared static containers; an unknown
 * name gives null.
 */
#include "data/ResourcesData.h"

void ResourcesData::loadData() {
    bInitizlized = true;
}

vx::Texture2D* ResourcesData::getTexture2DByName(std::string_view name) {
    // The map's std::less<> lets find take the string_view without building a std::string.
    auto it = textures.find(name);
    return it == textures.end() ? nullptr : it->second.get();
}

vx::Prefab* ResourcesData::getTemplateByName(std::string_view name) {
    auto it = templates.find(name);
    return it == templates.end() ? nullptr : it->second.get();
}

vx::Color ResourcesData::getColorByIndex(int clrIdx) {
    if (clrIdx < 0 || size_t(clrIdx) >= colors.size()) return {0, 0, 0, 1};
    return colors[size_t(clrIdx)];
}
