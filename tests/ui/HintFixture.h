#pragma once

#include "UiKitFixture.h"

#include "platform/core/GameObject.h"
#include "platform/core/RectTransform.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"

namespace vx::test {

// An overlay canvas over the whole 1080 x 1920 screen (its centre at pixel (540, 960)), a button
// in the top-left corner to press "over UI", and a finger that moves in frames of a fixed step.
class HintTest : public UiKitTest {
protected:
    static constexpr float Step = 0.125f;
    static constexpr Vector2 Centre{540, 960};
    // The centre of the button, at (-400, 800) from the screen's centre.
    static constexpr Vector2 OnButton{140, 1760};

    void SetUp() override {
        canvas = &make("Canvas", nullptr, true);
        canvas->addComponent<Canvas>();
        GameObject& b = rect("button", &canvas->transform(), {200, 100}, {-400, 800});
        b.addComponent<Image>();
        b.addComponent<Button>();
    }

    GameObject& rect(const char* name, Transform* parent, Vector2 size, Vector2 at = {}) {
        GameObject& go = make(name, parent ? parent : &canvas->transform(), true);
        auto& rt = static_cast<RectTransform&>(go.transform());
        rt.setSizeDelta(size);
        rt.setAnchoredPosition(at);
        return go;
    }
    static RectTransform& rt(GameObject& go) { return static_cast<RectTransform&>(go.transform()); }

    void frames(int n) {
        for (int i = 0; i < n; ++i)
            engine->frame(Step);
    }
    // Each one frame; points are screen pixels.
    void down(Vector2 p) {
        engine->input().feed().setPointer(p);
        engine->input().feed().pressButton(0);
        engine->frame(Step);
    }
    void moveTo(Vector2 p) {
        engine->input().feed().setPointer(p);
        engine->frame(Step);
    }
    void up(Vector2 p) {
        engine->input().feed().setPointer(p);
        engine->input().feed().releaseButton(0);
        engine->frame(Step);
    }
    void tap(Vector2 p) {
        down(p);
        up(p);
    }

    GameObject* canvas = nullptr;
};

} // namespace vx::test
