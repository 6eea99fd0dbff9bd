#pragma once

// Internal to the physics library.

#include "platform/physics/Collision.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace vx::detail {

// Remembers which collider pairs touch and turns changes into enter and exit events.
//
// Rules that keep "enter once, exit once" under callbacks that destroy or disable things:
// - a side owes an exit only once its enter has been delivered (per-side flags);
// - a pair is erased before its exit goes out, so nothing delivers it twice;
// - a collider that is destroyed delivers its owed exits at once, while it still exists;
//   one that is only disabled gets them after the next step, like any pair that stopped
//   touching.
class ContactTracker {
public:
    struct Pair {
        // a has the lower instance id; contact data is seen from a's side.
        Ref<Collider> a, b;
        bool trigger = false;
        bool enteredA = false, enteredB = false;
        // First seen in the current step, so its contacts are being gathered.
        bool fresh = false;
        uint64_t seenStep = 0;
        std::vector<ContactPoint> contacts;
        Vector3 relativeVelocity; // b's velocity minus a's
        Vector3 impulse;          // on a
    };

    void beginStep() { ++step_; }
    // The pair for two touching colliders this step, created when new; `flipped` tells the
    // caller that x is the pair's b side.
    Pair& touch(Collider& x, Collider& y, bool trigger, bool& flipped);
    void dispatch();
    void colliderDestroyed(Collider& c);
    void clear();
    int pairCount() const { return static_cast<int>(pairs_.size()); }

private:
    struct Key {
        uint64_t a, b;
        bool trigger;
        bool operator==(const Key&) const = default;
        bool operator<(const Key& o) const {
            if (a != o.a) return a < o.a;
            if (b != o.b) return b < o.b;
            return trigger < o.trigger;
        }
    };
    struct KeyHash {
        size_t operator()(const Key& k) const {
            uint64_t h = k.a * 0x9E3779B97F4A7C15ull ^ (k.b + 0x632BE59BD9B4E019ull + (h0(k)));
            return static_cast<size_t>(h ^ (h >> 29));
        }
        static uint64_t h0(const Key& k) { return k.trigger ? 0x85EBCA77C2B2AE63ull : 0; }
    };

    // An enter going out to one side's listeners: an exit for the same side that comes up in
    // the middle goes only to the listeners reached so far, and the rest get neither.
    struct Delivering {
        Key key;
        bool sideA;
        std::vector<Ref<Component>> reached;
        bool cancelled = false;
    };

    void deliverExit(Key key);
    void deliverEnter(Key key);
    void exitSide(const Pair& p, const Key& key, bool sideA);
    void enterSide(const Pair& p, const Key& key, bool sideA, const Collision* collision);
    void erase(std::unordered_map<Key, Pair, KeyHash>::iterator it);

    std::unordered_map<Key, Pair, KeyHash> pairs_;
    std::vector<Delivering*> delivering_;
    // How many pairs each collider is in, so destroying one that touches nothing is cheap.
    std::unordered_map<uint64_t, int> perCollider_;
    uint64_t step_ = 0;
};

} // namespace vx::detail
