#pragma once

#include "platform/core/Engine.h"
#include "platform/core/Ref.h"

#include <vector>

namespace vx {

class Camera;

// The enabled cameras of one engine, in the order they were enabled.
class CameraList final : public EngineService {
public:
    static CameraList& of(Engine& engine) { return engine.getOrAddService<CameraList>(); }
    void add(Camera& c);
    void remove(Camera& c);
    // Handles of destroyed cameras are skipped.
    std::vector<Camera*> cameras() const;
    template <class Fn> Camera* find(Fn&& accept) const {
        for (const Ref<Camera>& r : list_)
            if (Camera* c = r.get(); c && accept(*c)) return c;
        return nullptr;
    }

private:
    std::vector<Ref<Camera>> list_;
};

} // namespace vx
