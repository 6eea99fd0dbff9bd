#pragma once

#include "EngineFixture.h"

#include "platform/core/Transform.h"
#include "tween/Actions.h"

#include <ostream>
#include <vector>

namespace vx {
inline void PrintTo(Vector3 v, std::ostream* os) {
    *os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
inline void PrintTo(Vector2 v, std::ostream* os) {
    *os << "(" << v.x << ", " << v.y << ")";
}
inline void PrintTo(Color c, std::ostream* os) {
    *os << "rgba(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}
} // namespace vx

namespace vx::test {

// For values reached through many frames of 1/60 s, which carry float rounding.
inline ::testing::AssertionResult near(Vector3 got, Vector3 want, float tolerance = 1e-4f) {
    if (Vector3::distance(got, want) <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << got.x << ", " << got.y << ", " << got.z << ") is not near (" << want.x << ", "
           << want.y << ", " << want.z << ")";
}

// An object "obj" at the origin with one MoveTo from (0, 0, 0) to (1, 0, 0) in local space over
// one second; frames of a quarter second make progress exact.
class TweenTest : public EngineTest {
protected:
    GameObject& obj = make("obj");
    Actions& tween = addMove(obj);

    static Actions& addMove(GameObject& go) {
        Actions& a = go.addComponent<Actions>();
        a.type = Actions::enType::MoveTo;
        a.moveToPosition = {1, 0, 0};
        return a;
    }
    float x() const { return obj.transform().localPosition().x; }
    void quarter(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            engine->frame(0.25f);
    }
    // x after each of n quarter-second frames.
    std::vector<float> trace(int n) {
        std::vector<float> xs;
        for (int i = 0; i < n; ++i) {
            quarter();
            xs.push_back(x());
        }
        return xs;
    }
};

} // namespace vx::test
