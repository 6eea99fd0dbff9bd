#pragma once

#include "platform/core/Engine.h"

#include <gtest/gtest.h>

#include <memory>

namespace vx::test {

// A fresh engine per test, current for its whole life.
class EngineTest : public ::testing::Test {
protected:
    EngineTest() : engine(std::make_unique<Engine>()) {}
    explicit EngineTest(EngineConfig config) : engine(std::make_unique<Engine>(config)) {}

    // Before the derived fixture's members go, since destroyed hooks may still use them.
    void TearDown() override { engine.reset(); }

    Scene& scene() { return engine->scene(); }
    GameObject& make(const char* name, Transform* parent = nullptr, bool rect = false) {
        return engine->scene().createObject(name, parent, rect);
    }

    std::unique_ptr<Engine> engine;
};

} // namespace vx::test
