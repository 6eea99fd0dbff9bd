/*
 * Turns the contacts reported during a simulation step into enter and exit events for the
 * components on both sides. touch() files a pair under an ordered key and stamps it with the
 * current step; dispatch() then ends the pairs whose stamp is old and announces those not yet
 * announced, exits first. Handlers may destroy objects and erase pairs, so delivery works on
 * handles and copied pairs and looks keys up again after calls. perCollider_ counts the pairs of
 * each collider, which lets colliderDestroyed() return early for one without contacts.
 */
#include "platform/physics/detail/ContactTracker.h"

#include "platform/core/GameObject.h"
#include "platform/physics/Rigidbody.h"

#include <algorithm>

namespace vx::detail {

namespace {

// The components that hear about a collider's contacts: those on its own object, then those
// on its body's object when the collider sits on a child of the body. Taken as handles before
// any call, since a handler may destroy the rest.
std::vector<Ref<Component>> listenersOf(Collider& c) {
    std::vector<Ref<Component>> out;
    auto add = [&](GameObject& go) {
        for (const auto& comp : go.components())
            if (!comp->isDestroying()) out.emplace_back(comp.get());
    };
    add(c.gameObject());
    // When body and collider share an object, its components are already listed and must not hear
    // the event twice.
    if (Rigidbody* rb = c.attachedRigidbody(); rb && &rb->gameObject() != &c.gameObject())
        add(rb->gameObject());
    return out;
}

Vector3 velocityOf(const Collider& c) {
    Rigidbody* rb = c.attachedRigidbody();
    return rb ? rb->velocity() : Vector3::zero();
}

// The collision as one side sees it.
Collision viewOf(const ContactTracker::Pair& p, bool fromA, bool withContacts) {
    Collision c;
    c.thisCollider = fromA ? p.a : p.b;
    c.collider = fromA ? p.b : p.a;
    if (Collider* other = c.collider.get()) c.rigidbody = other->attachedRigidbody();
    if (withContacts) {
        // Pairs store their values as side a sees them, so side b gets them negated: an impulse of
        // (0, 5, 0) on a reads (0, -5, 0) for b. The contact normals are turned for the same
        // reason.
        c.relativeVelocity = fromA ? p.relativeVelocity : -p.relativeVelocity;
        c.impulse = fromA ? p.impulse : -p.impulse;
        c.contacts = p.contacts;
        if (!fromA)
            for (ContactPoint& cp : c.contacts)
                cp.normal = -cp.normal;
    } else if (c.collider && c.thisCollider) {
        // Exits use the velocities at the time of the event, not those stored with the pair, and
        // leave them at their default if either collider is gone.
        c.relativeVelocity = velocityOf(*c.collider) - velocityOf(*c.thisCollider);
    }
    return c;
}

// One event to one listener, unless it or the other collider is gone.
void call(Component* comp, const Ref<Collider>& other, const Collision* collision, bool enter) {
    Collider* o = other.get();
    if (!comp || !o || comp->isDestroying()) return;
    if (collision) {
        if (enter)
            comp->onCollisionEnter(*collision);
        else
            comp->onCollisionExit(*collision);
    } else if (enter) {
        comp->onTriggerEnter(*o);
    } else {
        comp->onTriggerExit(*o);
    }
}

} // namespace

ContactTracker::Pair& ContactTracker::touch(Collider& x, Collider& y, bool trigger, bool& flipped) {
    const uint64_t ix = x.instanceId(), iy = y.instanceId();
    // Side a is the collider with the lower id, whatever the argument order. With x as 9 and y as
    // 4 the key is (4, 9) and flipped is true, so the caller knows that its x is the pair's b.
    flipped = ix > iy;
    Key key{std::min(ix, iy), std::max(ix, iy), trigger};
    auto [it, inserted] = pairs_.try_emplace(key);
    Pair& p = it->second;
    if (inserted) {
        p.a = flipped ? Ref<Collider>(y) : Ref<Collider>(x);
        p.b = flipped ? Ref<Collider>(x) : Ref<Collider>(y);
        p.trigger = trigger;
        p.fresh = true;
        ++perCollider_[ix];
        ++perCollider_[iy];
    } else if (p.seenStep != step_) {
        // A pair stays fresh through repeated touches in the step that created it and stops being
        // fresh at its first touch in a later step.
        p.fresh = false;
    }
    p.seenStep = step_;
    return p;
}

void ContactTracker::erase(std::unordered_map<Key, Pair, KeyHash>::iterator it) {
    for (uint64_t id : {it->first.a, it->first.b}) {
        auto c = perCollider_.find(id);
        // Counts that reach zero are removed, so an entry in perCollider_ means that the collider
        // still has a pair.
        if (c != perCollider_.end() && --c->second <= 0) perCollider_.erase(c);
    }
    pairs_.erase(it);
}

void ContactTracker::dispatch() {
    // Keys are collected before any event goes out, since handlers may change pairs_ and would
    // upset a loop over it.
    std::vector<Key> exits, enters;
    for (const auto& [key, p] : pairs_) {
        if (p.seenStep != step_)
            exits.push_back(key);
        else if (!p.enteredA && !p.enteredB)
            enters.push_back(key);
    }
    // Hash order depends on history; events go out in a fixed order.
    std::sort(exits.begin(), exits.end());
    std::sort(enters.begin(), enters.end());
    for (const Key& k : exits)
        deliverExit(k);
    for (const Key& k : enters)
        deliverEnter(k);
}

void ContactTracker::exitSide(const Pair& p, const Key& key, bool sideA) {
    const Ref<Collider>& self = sideA ? p.a : p.b;
    const Ref<Collider>& other = sideA ? p.b : p.a;
    if (!self || !other) return;
    std::vector<Ref<Component>> to;
    bool found = false;
    for (Delivering* d : delivering_) {
        // An exit can arise inside an enter handler while this side is still being told. Only the
        // listeners reached so far then get the exit, and cancelled stops enterSide() from telling
        // the rest.
        if (d->key == key && d->sideA == sideA) {
            to = d->reached;
            d->cancelled = true;
            found = true;
        }
    }
    if (!found) to = listenersOf(*self);
    Collision c;
    if (!p.trigger) c = viewOf(p, sideA, false);
    for (const Ref<Component>& r : to)
        call(r.get(), other, p.trigger ? nullptr : &c, false);
}

void ContactTracker::enterSide(const Pair& p, const Key& key, bool sideA,
                               const Collision* collision) {
    const Ref<Collider> self = sideA ? p.a : p.b;
    const Ref<Collider> other = sideA ? p.b : p.a;
    if (!self || !other) return;
    Delivering d{key, sideA, {}, false};
    delivering_.push_back(&d);
    for (const Ref<Component>& r : listenersOf(*self)) {
        if (d.cancelled) break;
        // Recorded before the call, so a component whose own handler ends the contact still gets
        // the matching exit.
        d.reached.push_back(r);
        call(r.get(), other, collision, true);
    }
    // The list holds the address of a local, which must be taken out before this function returns.
    delivering_.erase(std::find(delivering_.begin(), delivering_.end(), &d));
}

void ContactTracker::deliverExit(Key key) {
    auto it = pairs_.find(key);
    if (it == pairs_.end()) return;
    Pair p = std::move(it->second);
    // The pair leaves the map before handlers run, so a nested colliderDestroyed() cannot deliver
    // the same exit again.
    erase(it);
    if (p.enteredA) exitSide(p, key, true);
    if (p.enteredB) exitSide(p, key, false);
}

void ContactTracker::deliverEnter(Key key) {
    auto it = pairs_.find(key);
    if (it == pairs_.end()) return;
    // Set before the handlers run: if one of them ends the contact, side a then counts as entered
    // and gets its exit.
    it->second.enteredA = true;
    // A copy: the handlers may erase the pair.
    const Pair p = it->second;
    Collision fromA, fromB;
    if (!p.trigger) {
        fromA = viewOf(p, true, true);
        fromB = viewOf(p, false, true);
    }
    enterSide(p, key, true, p.trigger ? nullptr : &fromA);
    it = pairs_.find(key);
    // If side a's handlers ended the contact, side b hears neither enter nor exit, because
    // enteredB was still false.
    if (it == pairs_.end()) return;
    it->second.enteredB = true;
    enterSide(p, key, false, p.trigger ? nullptr : &fromB);
}

void ContactTracker::colliderDestroyed(Collider& c) {
    const uint64_t id = c.instanceId();
    if (!perCollider_.contains(id)) return;
    std::vector<Key> keys;
    for (const auto& [key, p] : pairs_)
        if (key.a == id || key.b == id) keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    // An object on its way out hears no more contact news; the survivor does, at once, while
    // the destroyed collider can still be handed to it.
    auto hears = [](const Ref<Collider>& side) {
        return side && !side->gameObject().isDestroying();
    };
    for (const Key& k : keys) {
        auto it = pairs_.find(k);
        // Handlers called for an earlier key may already have removed this pair.
        if (it == pairs_.end()) continue;
        Pair p = std::move(it->second);
        erase(it);
        if (p.enteredA && hears(p.a)) exitSide(p, k, true);
        if (p.enteredB && hears(p.b)) exitSide(p, k, false);
    }
}

void ContactTracker::clear() {
    // Pairs are dropped silently; no exit events are sent.
    pairs_.clear();
    perCollider_.clear();
}

} // namespace vx::detail
