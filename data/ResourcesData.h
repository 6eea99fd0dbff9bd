#pragma once

#include "platform/assets/Prefab.h"
#include "platform/core/Color.h"
#include "platform/core/Ref.h"
#include "platform/render/Texture.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// Named caches of textures, templates and a colour palette for data-driven levels. Nothing in
// this game fills them; a game that does puts its assets in the maps. The entries are handles,
// so an asset unloaded since reads as none.
class ResourcesData {
public:
    ResourcesData() = delete;

    static inline bool bInitizlized = false;
    static inline std::map<std::string, vx::Ref<vx::Texture2D>, std::less<>> textures;
    static inline std::vector<vx::Color> colors;
    static inline std::map<std::string, vx::Ref<vx::Prefab>, std::less<>> templates;

    // Marks the caches as initialised; loads nothing.
    static void loadData();
    static vx::Texture2D* getTexture2DByName(std::string_view name);
    static vx::Prefab* getTemplateByName(std::string_view name);
    // colors[clrIdx], or opaque black outside the palette.
    static vx::Color getColorByIndex(int clrIdx);
};
