#pragma once

#include "EngineFixture.h"

#include "platform/core/RectTransform.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"

namespace vx::test {

// A screen of 1080 x 1920 pixels and helpers to build canvases on it.
class UiTest : public EngineTest {
protected:
    Canvas& canvas(const char* name = "Canvas", RenderMode mode = RenderMode::ScreenSpaceOverlay,
                   Transform* parent = nullptr) {
        GameObject& go = make(name, parent, true);
        Canvas& c = go.addComponent<Canvas>();
        c.renderMode = mode;
        return c;
    }
    // A rectangle placed in its canvas's pixels when the canvas is an overlay at scale 1:
    // lower-left corner (x, y), size w x h.
    RectTransform& rect(const char* name, Transform& parent, float x, float y, float w, float h) {
        GameObject& go = make(name, &parent, true);
        auto& rt = static_cast<RectTransform&>(go.transform());
        rt.setAnchors({0, 0}, {0, 0});
        rt.setPivot({0, 0});
        rt.setAnchoredPosition({x, y});
        rt.setSizeDelta({w, h});
        return rt;
    }
    Image& image(const char* name, Transform& parent, float x, float y, float w, float h) {
        return rect(name, parent, x, y, w, h).gameObject().addComponent<Image>();
    }
    void pointer(float x, float y) { engine->input().feed().setPointer({x, y}); }
    void press() { engine->input().feed().pressButton(0); }
    void release() { engine->input().feed().releaseButton(0); }
    // Press and release at one point, one frame each.
    void tap(float x, float y) {
        pointer(x, y);
        press();
        engine->frame();
        release();
        engine->frame();
    }
    std::vector<std::string> hitNames(float x, float y) {
        std::vector<RaycastResult> hits;
        EventSystem::of(*engine).raycastAll({x, y}, hits);
        std::vector<std::string> names;
        for (const RaycastResult& r : hits)
            names.push_back(r.gameObject ? r.gameObject->name() : "?");
        return names;
    }
};

} // namespace vx::test
