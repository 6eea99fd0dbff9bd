/*
 * Holds callbacks with a due time and runs them from runDue(), which then sweeps out finished
 * entries. Cancelling just marks an entry, so it works from inside a callback too. Calls added
 * while callbacks run wait in a second list that is merged after the sweep. The owner's
 * delayCount_ goes up with each added entry and comes down in the sweep, so the two must stay
 * paired.
 */
#include "platform/core/DelayedCalls.h"

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"

#include <algorithm>

namespace vx {

// During runDue() new calls go to added_, because growing entries_ would invalidate the reference
// the loop holds.
void DelayedCalls::add(Entry e) {
    ++e.ownerKey->delayCount_;
    (running_ ? added_ : entries_).push_back(std::move(e));
}

DelayedCallId DelayedCalls::start(Component& owner, double seconds, bool unscaled,
                                  std::function<void()> fn) {
    double now = time_ ? (unscaled ? time_->unscaledTime() : time_->time()) : 0.0;
    long frame = time_ ? time_->frameCount() : 0;
    DelayedCallId id = nextId_++;
    add({id, Ref<Component>(owner), &owner, now + std::max(0.0, seconds), 0.0, frame, unscaled,
         false, std::move(fn)});
    return id;
}

DelayedCallId DelayedCalls::startRepeating(Component& owner, double interval, bool unscaled,
                                           std::function<void()> fn) {
    double now = time_ ? (unscaled ? time_->unscaledTime() : time_->time()) : 0.0;
    long frame = time_ ? time_->frameCount() : 0;
    DelayedCallId id = nextId_++;
    // An interval of 0 marks a one-shot call, so a repeating one is kept just above it.
    interval = std::max(interval, 1e-6);
    add({id, Ref<Component>(owner), &owner, now + interval, interval, frame, unscaled, false,
         std::move(fn)});
    return id;
}

void DelayedCalls::cancel(DelayedCallId id) {
    for (auto* list : {&entries_, &added_})
        for (auto& e : *list)
            if (e.id == id) e.cancelled = true;
}

// The raw pointer is compared and not followed, so a match does not depend on the Ref.
void DelayedCalls::cancelAll(Component& owner) {
    for (auto* list : {&entries_, &added_})
        for (auto& e : *list)
            if (e.ownerKey == &owner) e.cancelled = true;
}

bool DelayedCalls::pending(DelayedCallId id) const {
    for (const auto* list : {&entries_, &added_})
        for (const auto& e : *list)
            if (e.id == id) return !e.cancelled && e.owner;
    return false;
}

size_t DelayedCalls::count() const {
    size_t n = 0;
    for (const auto* list : {&entries_, &added_})
        for (const auto& e : *list)
            n += (!e.cancelled && e.owner) ? 1 : 0;
    return n;
}

void DelayedCalls::runDue(const Time& time) {
    time_ = &time;
    running_ = true;
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        // A call made in frame N runs in frame N + 1 at the earliest, even with a zero wait.
        if (e.cancelled || e.createdFrame >= time.frameCount()) continue;
        Component* owner = e.owner.get();
        if (!owner) {
            e.cancelled = true;
            continue;
        }
        double now = e.unscaled ? time.unscaledTime() : time.time();
        if (now + 1e-9 < e.due) continue;
        if (e.interval > 0) {
            // Advancing from the due time rather than from now avoids drift. With a 0.5 s interval
            // due at 0.5, a frame at 1.6 runs it once and sets 1.0, so missed runs are caught up
            // one per frame.
            e.due += e.interval;
            auto fn = e.fn; // the entry may move if the callback adds calls
            fn();
        } else {
            // Marking the entry first means pending() is already false inside its own callback.
            e.cancelled = true;
            auto fn = std::move(e.fn);
            fn();
        }
    }
    running_ = false;
    // Drop finished entries, keeping order, and release their owners' counters.
    size_t w = 0;
    for (size_t r = 0; r < entries_.size(); ++r) {
        Entry& e = entries_[r];
        if (e.cancelled || !e.owner) {
            // An owner that is gone has no counter left to release.
            if (Component* c = e.owner.get()) --c->delayCount_;
            continue;
        }
        if (w != r) entries_[w] = std::move(e);
        ++w;
    }
    entries_.resize(w);
    // Entries cancelled while still in added_ are merged as well; the next sweep removes them and
    // releases their count.
    for (auto& e : added_)
        entries_.push_back(std::move(e));
    added_.clear();
}

} // namespace vx
