#pragma once

#include "platform/assets/Codec.h"
#include "platform/core/Messages.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vx {

// A listener set in scene data: sends a registered message (with a fixed argument) to a
// scene object when the event is raised.
struct DataListener {
    Ref<GameObject> target;
    std::string message;
    MessageArg arg;
};

namespace detail {
void readListener(const Json& in, DataListener& out, ReadContext& ctx);
void writeListener(const DataListener& l, Json& out, WriteContext& ctx);
void copyListener(const DataListener& src, DataListener& dst, CloneContext& ctx);
void sendListener(const DataListener& l);
} // namespace detail

// An ordered list of listeners, usable as a component field (clicks, completion events). Data
// listeners come from scene data and run first; code listeners are added and removed by code.
// Raising is safe against listeners that add or remove listeners, or destroy the owner: a
// listener added while raising runs from the next raise on, one removed while raising (itself
// included) is not called again, and no other listener is skipped.
template <class... Args> class EventList {
public:
    using Callback = std::function<void(Args...)>;
    using Id = uint64_t;

    EventList() : state_(std::make_shared<State>()) {}
    EventList(const EventList&) = delete;
    EventList& operator=(const EventList&) = delete;

    // Returns an id for remove(); never 0.
    Id add(Callback fn) {
        auto e = std::make_shared<Entry>();
        e->id = state_->nextId++;
        e->fn = std::move(fn);
        state_->code.push_back(e);
        return e->id;
    }
    bool remove(Id id) {
        auto& code = state_->code;
        for (size_t i = 0; i < code.size(); ++i) {
            if (code[i]->id != id) continue;
            code[i]->alive = false;
            code.erase(code.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
        return false;
    }
    // Removes the code listeners; data listeners stay.
    void removeAll() {
        for (auto& e : state_->code)
            e->alive = false;
        state_->code.clear();
    }
    // Removes both kinds.
    void reset() {
        removeAll();
        state_->data.clear();
    }
    size_t codeListenerCount() const { return state_->code.size(); }
    std::vector<DataListener>& dataListeners() { return state_->data; }
    const std::vector<DataListener>& dataListeners() const { return state_->data; }
    size_t listenerCount() const { return state_->code.size() + state_->data.size(); }

    void invoke(Args... args) {
        // Holding the state keeps the lists alive even if a listener destroys the owner.
        std::shared_ptr<State> st = state_;
        if (!st->data.empty()) {
            std::vector<DataListener> data = st->data;
            for (const auto& l : data)
                detail::sendListener(l);
        }
        if (st->code.empty()) return;
        std::vector<std::shared_ptr<Entry>> snapshot = st->code;
        for (const auto& e : snapshot)
            if (e->alive) e->fn(args...);
    }

private:
    struct Entry {
        Id id = 0;
        Callback fn;
        bool alive = true;
    };
    struct State {
        std::vector<std::shared_ptr<Entry>> code;
        std::vector<DataListener> data;
        Id nextId = 1;
    };
    std::shared_ptr<State> state_;
};

// In data: an array of {"target": {"ref": "path"}, "message": "name", "arg": value}. The
// message must be registered by a component on the target, and arg must suit its argument.
// A copy (instantiate) takes the data listeners, retargeted into the copy; code listeners
// belong to the original.
template <class... Args> struct Codec<EventList<Args...>> {
    static void read(const Json& in, EventList<Args...>& out, ReadContext& ctx) {
        detail::expectArray(in, ctx);
        std::vector<DataListener> list(jsonio::size(in));
        for (size_t i = 0; i < list.size(); ++i) {
            ReadContext::Scope s(ctx, detail::indexSegment(i));
            detail::readListener(jsonio::at(in, i), list[i], ctx);
        }
        out.dataListeners() = std::move(list);
    }
    static void write(const EventList<Args...>& v, Json& out, WriteContext& ctx) {
        jsonio::setArray(out);
        for (const auto& l : v.dataListeners())
            detail::writeListener(l, jsonio::append(out), ctx);
    }
    static void copy(const EventList<Args...>& src, EventList<Args...>& dst, CloneContext& ctx) {
        auto& to = dst.dataListeners();
        to.resize(src.dataListeners().size());
        for (size_t i = 0; i < to.size(); ++i)
            detail::copyListener(src.dataListeners()[i], to[i], ctx);
    }
};

} // namespace vx
