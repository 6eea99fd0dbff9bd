#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace vx {

// A particle within contact range of a collider after a step.
struct FluidContact {
    // Gap between the particle's collision radius and the surface; negative when penetrating.
    float distance = 0;
    int particleIndex = -1;
    int colliderIndex = -1;
};

// Handlers of a solver's per-step contact list. A handler may add or remove handlers (itself
// included) while the list is being dispatched: removed ones are not called again, added ones
// first hear the next dispatch.
template <class... Args> class FluidEvent {
public:
    using Handler = std::function<void(Args...)>;

    // Returns the id to remove it with (never 0).
    int add(Handler handler) {
        int id = ++lastId_;
        entries_.push_back({id, std::move(handler)});
        return id;
    }
    bool remove(int id) {
        for (auto& e : entries_)
            if (e.id == id) {
                e.id = 0;
                if (depth_ == 0) compact();
                return true;
            }
        return false;
    }
    int size() const {
        return static_cast<int>(std::count_if(entries_.begin(), entries_.end(),
                                              [](const Entry& e) { return e.id != 0; }));
    }
    void raise(Args... args) {
        ++depth_;
        size_t count = entries_.size();
        for (size_t i = 0; i < count; ++i) {
            if (entries_[i].id == 0) continue;
            // Copy: the handler may add entries and so move the vector.
            Handler h = entries_[i].handler;
            h(args...);
        }
        if (--depth_ == 0) compact();
    }

private:
    struct Entry {
        int id;
        Handler handler;
    };
    void compact() {
        entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                      [](const Entry& e) { return e.id == 0; }),
                       entries_.end());
    }
    std::vector<Entry> entries_;
    int lastId_ = 0;
    int depth_ = 0;
};

} // namespace vx
