#pragma once

#include "platform/core/Component.h"

namespace vx {

// The ears of the scene, usually on the camera: positional sounds fade with their distance from
// it and pan by which side of it they are on. The most recently enabled listener is the one heard.
class AudioListener : public Component {
public:
    const char* typeName() const override { return "AudioListener"; }

    void onEnable() override;
    void onDisable() override;
};

} // namespace vx
