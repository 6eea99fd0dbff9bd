#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/render/Texture.h"

#include <string>
#include <vector>

namespace vx {

// Components that only name what an object is; scenes carry them and no code runs in them.

// Marks a camera meant to fit the screen.
class FitScreenCamera final : public Component {
public:
    const char* typeName() const override { return "FitScreenCamera"; }
};

// Marks the object that levels are built under.
class LevelParent final : public Component {
public:
    const char* typeName() const override { return "LevelParent"; }
};

// The build's identity as the scene records it; nothing reads it at run time.
class MyPlayerSet final : public Component {
public:
    std::string AppName;
    std::string Version;
    std::vector<Ref<Texture>> icons;
    int VersionCode = 1;
    std::string PackageName;

    const char* typeName() const override { return "MyPlayerSet"; }
};

} // namespace vx
