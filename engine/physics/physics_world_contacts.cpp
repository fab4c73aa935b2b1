// The physics world's contacts: which pairs touch after a step, and the enter and exit calls to both sides.
#include <algorithm>

#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/physics_world_internal.h"
#include "engine/physics/rigidbody.h"

namespace engine {

using namespace physics_detail;

namespace {

constexpr float kTriggerContact = 0.0f;     // triggers overlap once the shapes interpenetrate
constexpr float kCollisionContact = 0.01f;  // solid contacts are kept while within this gap

}  // namespace

// Builds a sorted list of the pairs touching now, compares it in one pass with pairs_ from the
// last step, then sends exits before enters. The comparison relies on pairs_ iterating in
// ascending key order.
void PhysicsWorld::UpdateContacts() {
    auto touchingLease = touchingScratch_.Take();
    auto endedLease = endedScratch_.Take();
    auto beganLease = beganScratch_.Take();
    std::vector<PairKey>& touching = *touchingLease;
    std::vector<PairKey>& ended = *endedLease;
    std::vector<PairKey>& began = *beganLease;
    int n = dispatcher_->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        ColliderBody* a = BodyOf(m->getBody0());
        ColliderBody* b = BodyOf(m->getBody1());
        if (!a || !b) continue;
        // One trigger is enough to make it a trigger pair. At a gap of 0.005 two solid colliders
        // touch, but a trigger and a solid one do not.
        float limit = (a->trigger || b->trigger) ? kTriggerContact : kCollisionContact;
        bool touches = false;
        for (int k = 0; k < m->getNumContacts() && !touches; ++k)
            touches = m->getContactPoint(k).getDistance() <= limit;
        if (!touches) continue;
        // The smaller serial goes first, so a pair has one key whichever way round Bullet lists
        // it: serials 7 and 3 give {3, 7}.
        touching.push_back(a->serial < b->serial ? PairKey{a->serial, b->serial}
                                                 : PairKey{b->serial, a->serial});
    }
    // The order serves both unique and the merge below; two bodies with several manifolds must
    // still count as one pair.
    std::sort(touching.begin(), touching.end());
    touching.erase(std::unique(touching.begin(), touching.end()), touching.end());

    // With {1,2} and {3,4} touching and {1,2} and {2,5} known, {1,2} carries on, {2,5} has ended
    // and {3,4} is left over as new.
    auto it = touching.begin();
    for (auto& [key, state] : pairs_) {
        while (it != touching.end() && *it < key) began.push_back(*it++);
        if (it != touching.end() && *it == key)
            ++it;
        else
            ended.push_back(key);
    }
    began.insert(began.end(), it, touching.end());

    for (const PairKey& key : ended) {
        auto found = pairs_.find(key);
        // An earlier exit callback may already have removed this pair through EndPairsOf.
        if (found == pairs_.end()) continue;
        // Copied and erased before the call, so a callback that ends pairs cannot send this exit a
        // second time.
        PairState state = found->second;
        pairs_.erase(found);
        if (state.notified) Deliver(state, false, true, true);
    }
    for (const PairKey& key : began) {
        // Exit callbacks may have removed a body. The count comes first because [] would insert an
        // empty entry.
        ColliderBody* a = bodies_.count(key.first) ? bodies_[key.first].get() : nullptr;
        ColliderBody* b = bodies_.count(key.second) ? bodies_[key.second].get() : nullptr;
        if (!a || !b) continue;
        // New pairs are all recorded as not notified before the first enter goes out, so one that
        // a callback ends before its turn goes without an exit.
        pairs_[key] = PairState{a, b, a->trigger || b->trigger, false};
    }
    // Callbacks may end pairs (disable, deactivate) or add colliders: look each pair up again.
    for (const PairKey& key : began) {
        auto found = pairs_.find(key);
        if (found == pairs_.end() || found->second.notified) continue;
        found->second.notified = true;
        PairState state = found->second;
        Deliver(state, true, true, false);
        // The second side hears of the contact only if the first side's callbacks left the pair in
        // place.
        if (pairs_.count(key)) Deliver(state, true, false, true);
    }
}

// Forgets the body's pairs and sends exits for those whose enter went out. Without selfStays only
// the other side is told. Calls wait until the loop is done, since a callback may change pairs_
// and invalidate the iterator.
void PhysicsWorld::EndPairsOf(ColliderBody& body, bool selfStays) {
    auto endedLease = endedPairScratch_.Take();
    std::vector<PairState>& ended = *endedLease;
    for (auto it = pairs_.begin(); it != pairs_.end();) {
        if (it->second.a == &body || it->second.b == &body) {
            if (it->second.notified) ended.push_back(it->second);
            it = pairs_.erase(it);
        } else {
            ++it;
        }
    }
    if (shuttingDown_) return;
    for (const PairState& p : ended) {
        bool aStays = p.a != &body || selfStays;
        bool bStays = p.b != &body || selfStays;
        Deliver(p, false, aStays, bStays);
    }
}

namespace {

// The components that hear about a side's contacts: its collider's object, and its body's object. A
// class that overrides none of the contact hooks would be called for nothing, so it is left out.
void Receivers(Collider& c, std::vector<Ref<Component>>& out) {
    auto add = [&](GameObject& o) {
        if (IsGoingAway(o)) return;
        for (auto& comp : o.Components())
            if ((comp->Hooks() & kHookContacts) && comp->IsActiveAndEnabled()) out.emplace_back(comp.get());
    };
    add(c.gameObject());
    // A body on the collider's own object is skipped, or its components would be called twice.
    if (Rigidbody* rb = c.attachedRigidbody(); rb && &rb->gameObject() != &c.gameObject())
        add(rb->gameObject());
}

Collision MakeCollision(Collider& other, Collider& self) {
    Collision col;
    col.colliderRef = &other;
    Vector3 vo, vs;
    if (Rigidbody* r = other.attachedRigidbody()) vo = r->velocity();
    if (Rigidbody* r = self.attachedRigidbody()) vs = r->velocity();
    // The other side's velocity as seen from self: other at (3, 0, 0) and self at (1, 0, 0) give
    // (2, 0, 0).
    col.relativeVelocity = vo - vs;
    return col;
}

}  // namespace

void PhysicsWorld::Deliver(const PairState& pair, bool enter, bool toA, bool toB) {
    if (shuttingDown_) return;
    Ref<Collider> ra = pair.a->colliderRef, rb = pair.b->colliderRef;
    auto send = [&](Ref<Collider> selfRef, Ref<Collider> otherRef) {
        Collider* self = selfRef.Get();
        Collider* other = otherRef.Get();
        if (!self || !other) return;
        auto receivers = receiverScratch_.Take();
        Receivers(*self, *receivers);
        for (auto& r : *receivers) {
            Component* c = r.Get();
            // Resolved again for each receiver, because the callback before it may have destroyed
            // the collider or disabled the component.
            other = otherRef.Get();
            if (!c || !other || !c->IsActiveAndEnabled()) continue;
            if (pair.trigger) {
                if (enter)
                    c->OnTriggerEnter(*other);
                else
                    c->OnTriggerExit(*other);
            } else {
                Collider* me = selfRef.Get();
                if (!me) return;
                Collision col = MakeCollision(*other, *me);
                if (enter)
                    c->OnCollisionEnter(col);
                else
                    c->OnCollisionExit(col);
            }
        }
    };
    if (toA) send(ra, rb);
    if (toB) send(rb, ra);
}

}  // namespace engine
