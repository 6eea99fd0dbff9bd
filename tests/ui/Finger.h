#pragma once

#include "platform/core/Engine.h"
#include "platform/core/RectTransform.h"
#include "platform/ui/RectConversion.h"

#include <gtest/gtest.h>

namespace vx::test {

// Presses at the centre of a UI element on an overlay canvas and releases on the next frame,
// as a finger does; the event system turns the two into a click.
inline void tapOn(Engine& engine, const Transform& element) {
    if (!element.isRect()) {
        ADD_FAILURE() << element.gameObject().name() << " is no UI element";
        return;
    }
    Vector3 corners[4];
    static_cast<const RectTransform&>(element).getWorldCorners(corners);
    const Vector3 centre = (corners[0] + corners[2]) * 0.5f;
    InputFeed& feed = engine.input().feed();
    feed.setPointer(RectConversion::worldToScreenPoint(nullptr, centre));
    feed.pressButton(0);
    engine.frame();
    feed.releaseButton(0);
    engine.frame();
}

} // namespace vx::test
