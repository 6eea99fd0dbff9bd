#pragma once

#include "platform/core/Ref.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace vx {

class Component;
class Time;

using DelayedCallId = uint64_t;

// Calls that wait scaled or unscaled seconds on a component, then run once. A call is dropped
// when its component's object is deactivated or destroyed first; even a zero wait ends on a
// later frame.
class DelayedCalls {
public:
    DelayedCallId start(Component& owner, double seconds, bool unscaled, std::function<void()> fn);
    // Runs every `interval` seconds until cancelled (or the owner goes away).
    DelayedCallId startRepeating(Component& owner, double interval, bool unscaled,
                                 std::function<void()> fn);
    void cancel(DelayedCallId id);
    void cancelAll(Component& owner);
    bool pending(DelayedCallId id) const;
    size_t count() const;

    // Runs the calls that became due; called once per frame by the engine.
    void runDue(const Time& time);

private:
    struct Entry {
        DelayedCallId id;
        Ref<Component> owner;
        Component* ownerKey;
        double due;
        double interval; // 0 for one-shot
        long createdFrame;
        bool unscaled;
        bool cancelled;
        std::function<void()> fn;
    };
    void add(Entry e);
    std::vector<Entry> entries_;
    std::vector<Entry> added_;
    DelayedCallId nextId_ = 1;
    const Time* time_ = nullptr;
    bool running_ = false;
    friend class Engine;
};

} // namespace vx
