// Contacts: which pairs collide, the touches found after each step, and the begin and end
// callbacks they raise.
#include <algorithm>

#include "platform/physics/PhysicsInternal.h"

namespace physics_detail {

// ---------------------------------------------------------------------------------------------
// Pair rules

bool Dispatcher::needsCollision(const btCollisionObject* a, const btCollisionObject* b) {
  // The pair rules run first and read only the mirrored indices. Bullet's own test then still
  // drops pairs in which neither object is active or one is set to ignore the other.
  return _world->PairWanted(a, b) && btCollisionDispatcher::needsCollision(a, b);
}

bool Dispatcher::needsResponse(const btCollisionObject* a, const btCollisionObject* b) {
  return btCollisionDispatcher::needsResponse(a, b) && _world->PairWanted(a, b);
}

// Bullet asks this when two boxes start to overlap and then keeps the pair, so only facts that
// outlast a layer or flag change belong here. The rest waits for PairWanted, which is asked again
// later.
bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  const auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
  const auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
  if (a->getUserIndex() < 0 || b->getUserIndex() < 0) return true;
  // Objects without a body share id 0, so one comparison covers both cases: 7 and 7 is one body, 0
  // and 0 is two static objects, 7 and 0 passes.
  return a->getUserIndex2() != b->getUserIndex2();  // not the same body, nor two static objects
}

bool WorldImpl::PairWanted(const btCollisionObject* oa, const btCollisionObject* ob) const {
  const int a = oa->getUserIndex(), b = ob->getUserIndex();
  if (a < 0 || b < 0) return true;
  if (oa->getUserIndex2() == ob->getUserIndex2()) return false;
  // Both sides must have the bit, hence the AND of the two; the dynamic, trigger and body tests
  // below use OR because one side is enough.
  if (!(a & b & kCollidesBit)) return false;
  // Only the row of the first object is read: for layers 3 and 5 it is bit 5 of layerMasks[3]. The
  // matrix must stay symmetric, or the answer would depend on the order of the pair.
  if (!((layerMasks[static_cast<size_t>(a & kLayerBits)] >> (b & kLayerBits)) & 1u)) return false;
  if ((a | b) & kDynamicBit) return true;
  // Between kinematic and static things only triggers report, and one side must be a body.
  return ((a | b) & kTriggerBit) && ((a | b) & kHasBodyBit);
}

// Drops the collider's touches and queues an end for each, without calling any handler; Dispatch
// delivers them. Both entries of a touch must still be alive here, since EndOf reads them.
void WorldImpl::EndTouchesOf(ColliderEntry* c) {
  size_t w = 0;
  for (size_t r = 0; r < touching.size(); ++r) {
    Touch& t = touching[r];
    if (t.a == c || t.b == c) {
      pending.push_back(EndOf(t));
      continue;
    }
    // Compacting in place keeps the survivors in key order, which the binary searches and the
    // merge in CollectContacts rely on.
    touching[w++] = t;
  }
  touching.resize(w);
}

PendingEvent WorldImpl::EndOf(const Touch& t) const {
  return MakeEvent(t.trigger ? PendingEvent::TriggerExit : PendingEvent::ContactEnd, t.a, t.b, nullptr, false,
                   btVector3(0, 0, 0), btVector3(0, 0, 0), t.episode);
}

// Builds a self-contained record, so that delivery needs neither the entries nor the manifold. The
// velocities va and vb belong to a and b, whichever of them is the manifold's first body; aIsBody0
// only settles the sign of the normals. A null manifold leaves contacts empty and velocities zero.
PendingEvent WorldImpl::MakeEvent(PendingEvent::Kind kind, ColliderEntry* a, ColliderEntry* b,
                                  const btPersistentManifold* m, bool aIsBody0, btVector3 va, btVector3 vb,
                                  unsigned long long episode) const {
  PendingEvent e;
  e.kind = kind;
  e.episode = episode;
  e.colliderA = a->component;
  e.colliderB = b->component;
  // The second slot is filled only when the owning body sits on another object, so that no object
  // hears of the same event twice for one side.
  auto receivers = [](ColliderEntry* c, Ref<SceneObject>* out) {
    out[0] = c->object;
    if (c->owner && c->owner->object != c->object) out[1] = c->owner->object;
  };
  receivers(a, e.receiversA);
  receivers(b, e.receiversB);
  // Trigger handlers are given just the other collider, so forA and forB stay empty.
  if (kind == PendingEvent::TriggerEnter || kind == PendingEvent::TriggerExit) return e;
  auto describe = [](ColliderEntry* other, ColliderEntry* self, Collision& out) {
    out.collider = other->component;
    out.thisCollider = self->component;
    RigidBody* rb = other->owner ? other->owner->component : nullptr;
    out.rigidbody = rb;
    SceneObject* o = rb ? other->owner->object : other->object;
    out.object = o;
    out.transform = o->GetTransform();
  };
  describe(b, a, e.forA);
  describe(a, b, e.forB);
  e.forA.id = e.forB.id = episode;
  if (m) {
    for (int i = 0; i < m->getNumContacts(); ++i) {
      const btManifoldPoint& p = m->getContactPoint(i);
      if (p.getDistance() > kTouchDistance) continue;
      ContactPoint cp;
      cp.point = FromBt((p.m_positionWorldOnA + p.m_positionWorldOnB) * 0.5f);
      cp.separation = p.getDistance();
      // Bullet's normal points from the second object towards the first.
      Vector3 n = FromBt(p.m_normalWorldOnB);
      ContactPoint forA = cp, forB = cp;
      // Each receiver needs the normal pointing at itself. If a is the manifold's second body and
      // n is (0, 1, 0), a gets (0, -1, 0) and b gets (0, 1, 0).
      forA.normal = aIsBody0 ? n : -n;
      forB.normal = -forA.normal;
      e.forA.contacts.push_back(forA);
      e.forB.contacts.push_back(forB);
    }
    // With a falling at -5 onto a resting b, a is told +5 and b is told -5.
    e.forA.relativeVelocity = FromBt(vb - va);
    e.forB.relativeVelocity = FromBt(va - vb);
  }
  return e;
}

// Turns Bullet's manifolds into a sorted list of touching collider pairs, then compares it with
// the previous step's list to queue begins and ends. It relies on touching and approaching still
// holding the last step's results until they are swapped near the end.
void WorldImpl::CollectContacts() {
  nextTouching.clear();
  nextApproaching.clear();
  int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    int count = m->getNumContacts();
    if (count == 0) continue;
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    const Node* n0 = NodeOf(o0);
    const Node* n1 = NodeOf(o1);
    if (!n0 || !n1 || !PairWanted(o0, o1)) continue;
    // The deepest point decides whether the manifold touches and, through its child indices, which
    // colliders the touch is between.
    int best = 0;
    btScalar minD = m->getContactPoint(0).getDistance();
    for (int k = 1; k < count; ++k) {
      btScalar d = m->getContactPoint(k).getDistance();
      if (d < minD) {
        minD = d;
        best = k;
      }
    }
    const btManifoldPoint& p = m->getContactPoint(best);
    ColliderEntry* c0 = ResolveCollider(n0, p.m_index0);
    ColliderEntry* c1 = ResolveCollider(n1, p.m_index1);
    if (!c0 || !c1 || c0 == c1) continue;
    // The ids from the objects where they tell, so that the colliders are not read.
    const uint32_t id0 = o0->getUserIndex3() >= 0 ? static_cast<uint32_t>(o0->getUserIndex3()) : c0->id;
    const uint32_t id1 = o1->getUserIndex3() >= 0 ? static_cast<uint32_t>(o1->getUserIndex3()) : c1->id;
    Touch t;
    // The key and the a/b order both come from the ids, so a pair matches itself across steps even
    // if Bullet swaps its bodies: ids 7 and 3 give 3 in the high half, 7 in the low half, and a is
    // collider 3.
    t.key = PairKey(id0, id1);
    t.a = id0 < id1 ? c0 : c1;
    t.b = id0 < id1 ? c1 : c0;
    // A body's own object resolves to its solids; only a collider's own object is a trigger.
    t.trigger = ((o0->getUserIndex() | o1->getUserIndex()) & kTriggerBit) != 0;
    bool touches = minD <= kTouchDistance;
    // A gap of 0.003 counts only if the pair touched in the last step; at 0.006 the touch ends
    // either way.
    if (!touches && minD <= kStayDistance) {
      auto it = std::lower_bound(touching.begin(), touching.end(), t.key,
                                 [](const Touch& x, uint64_t k) { return x.key < k; });
      touches = it != touching.end() && it->key == t.key;
    }
    if (touches) {
      t.manifold = m;
      nextTouching.push_back(t);
    } else {
      Approach ap;
      // Keyed by the objects' nodes rather than by colliders, because the velocities belong to
      // whole objects.
      ap.key = PairKey(n0->id, n1->id);
      auto it = std::lower_bound(approaching.begin(), approaching.end(), ap.key,
                                 [](const Approach& x, uint64_t k) { return x.key < k; });
      if (it != approaching.end() && it->key == ap.key) {
        // The old record is carried over unchanged, so the velocities stay those from the start of
        // the approach, not ones already slowed by the predictive contact.
        ap = *it;
      } else {
        btVector3 v0 = VelocityOf(n0), v1 = VelocityOf(n1);
        ap.va = n0->id < n1->id ? v0 : v1;
        ap.vb = n0->id < n1->id ? v1 : v0;
      }
      nextApproaching.push_back(ap);
    }
  }
  // Sort by key; of several manifolds of one pair the first after sorting stands for it.
  std::sort(nextTouching.begin(), nextTouching.end(), [](const Touch& x, const Touch& y) { return x.key < y.key; });
  merged.clear();
  for (const Touch& t : nextTouching)
    if (merged.empty() || merged.back().key != t.key) merged.push_back(t);
  // Diff against the previous step.
  size_t pi = 0;
  std::vector<PendingEvent> begins, ends;
  // Both lists are sorted with unique keys, so one pass pairs them up. With old keys 1, 4, 6 and
  // new keys 4, 5: 1 ends, 4 carries on, 5 begins, and 6 ends in the loop after this one.
  for (size_t i = 0; i < merged.size(); ++i) {
    Touch& t = merged[i];
    while (pi < touching.size() && touching[pi].key < t.key) {
      Touch& old = touching[pi++];
      ends.push_back(EndOf(old));
    }
    if (pi < touching.size() && touching[pi].key == t.key && touching[pi].trigger == t.trigger) {
      // A continuing touch keeps its episode and raises nothing; its eventual end then carries the
      // id its begin had.
      t.episode = touching[pi++].episode;
      continue;
    }
    // Same pair, but it changed between solid and trigger: the old kind ends and the new kind
    // begins under a fresh episode.
    if (pi < touching.size() && touching[pi].key == t.key) {
      Touch& old = touching[pi++];
      ends.push_back(EndOf(old));
    }
    t.episode = nextEpisode++;
    if (t.trigger) {
      begins.push_back(MakeEvent(PendingEvent::TriggerEnter, t.a, t.b, nullptr, false, btVector3(0, 0, 0),
                                 btVector3(0, 0, 0), t.episode));
      continue;
    }
    // Velocities at impact: from before the approach began, else from before this step.
    const btPersistentManifold* m = t.manifold;
    const Node* n0 = NodeOf(m->getBody0());
    const Node* n1 = NodeOf(m->getBody1());
    btVector3 v0 = VelocityOf(n0), v1 = VelocityOf(n1);
    uint64_t okey = PairKey(n0->id, n1->id);
    auto it = std::lower_bound(approaching.begin(), approaching.end(), okey,
                               [](const Approach& x, uint64_t k) { return x.key < k; });
    if (it != approaching.end() && it->key == okey) {
      // The record is in node id order; this puts it back into the manifold's body order.
      v0 = n0->id < n1->id ? it->va : it->vb;
      v1 = n0->id < n1->id ? it->vb : it->va;
    }
    bool aIs0 = ResolveCollider(n0, m->getContactPoint(0).m_index0) == t.a;
    begins.push_back(
        MakeEvent(PendingEvent::ContactBegin, t.a, t.b, m, aIs0, aIs0 ? v0 : v1, aIs0 ? v1 : v0, t.episode));
  }
  while (pi < touching.size()) {
    Touch& old = touching[pi++];
    ends.push_back(EndOf(old));
  }
  // The manifold pointers copied along must not be followed after this step; Bullet may free or
  // reuse the manifolds.
  touching.swap(merged);
  std::sort(nextApproaching.begin(), nextApproaching.end(),
            [](const Approach& x, const Approach& y) { return x.key < y.key; });
  // Two objects can share several manifolds, each adding an approach under the same key; one is
  // enough.
  nextApproaching.erase(std::unique(nextApproaching.begin(), nextApproaching.end(),
                                    [](const Approach& x, const Approach& y) { return x.key == y.key; }),
                        nextApproaching.end());
  approaching.swap(nextApproaching);
  // Ends first, so that a pair that ended and began again in one step reads in order.
  for (auto& e : ends) pending.push_back(std::move(e));
  for (auto& e : begins) pending.push_back(std::move(e));
}

namespace {
template <class F>
void DeliverTo(const Ref<SceneObject>& target, bool requireActive, F&& call) {
  SceneObject* o = target.Get();
  if (!o || (requireActive && !o->ActiveInHierarchy())) return;
  // A copy of weak references, since a handler may add or destroy components while the list is
  // walked.
  std::vector<Ref<Behaviour>> list;
  for (auto& c : o->Components())
    if (auto* b = dynamic_cast<Behaviour*>(c.get())) list.emplace_back(b);
  for (auto& r : list)
    if (Behaviour* b = r.Get()) call(b);
}
}  // namespace

void WorldImpl::Dispatch() {
  // Returning here also keeps handlers from being nested inside one another.
  if (dispatching) return;  // a handler's removal queues its ends; the running loop takes them
  dispatching = true;
  // Handlers may destroy, deactivate or add things: each event is delivered from its own
  // record and every receiver is checked before it is called.
  std::vector<unsigned long long> suppressed;
  // The size is read again each round, so events queued by handlers are delivered in this same
  // run.
  for (size_t i = 0; i < pending.size(); ++i) {
    // Moved out first because a handler may grow pending and reallocate it, while rec and other
    // below must stay valid.
    PendingEvent e = std::move(pending[i]);
    // A party that left the world before its turn came never began; nor does it end.
    bool begin = e.kind == PendingEvent::ContactBegin || e.kind == PendingEvent::TriggerEnter;
    if (begin && (!e.colliderA || !e.colliderA->Entry() || !e.colliderB || !e.colliderB->Entry())) {
      // An episode's end is always queued after its begin, so noting it here is in time to drop
      // the end as well.
      suppressed.push_back(e.episode);
      continue;
    }
    if (!begin && std::find(suppressed.begin(), suppressed.end(), e.episode) != suppressed.end()) continue;
    for (int side = 0; side < 2; ++side) {
      Ref<SceneObject>* recv = side == 0 ? e.receiversA : e.receiversB;
      const Collision& rec = side == 0 ? e.forA : e.forB;
      const Ref<Collider>& other = side == 0 ? e.colliderB : e.colliderA;
      for (int r = 0; r < 2; ++r) {
        if (!recv[r]) continue;
        switch (e.kind) {
          case PendingEvent::ContactBegin:
            DeliverTo(recv[r], true, [&](Behaviour* b) { b->OnContactBegin(rec); });
            break;
          case PendingEvent::ContactEnd:
            // Ends also reach inactive objects, so a receiver that was switched off can still undo
            // what its begin handler did.
            DeliverTo(recv[r], false, [&](Behaviour* b) { b->OnContactEnd(rec); });
            break;
          case PendingEvent::TriggerEnter:
            DeliverTo(recv[r], true, [&](Behaviour* b) {
              // Looked up again for each behaviour, as an earlier one may have destroyed the
              // collider.
              if (Collider* c = other.Get()) b->OnTriggerEnter(c);
            });
            break;
          case PendingEvent::TriggerExit:
            DeliverTo(recv[r], false, [&](Behaviour* b) {
              // No exit is reported once the other collider is destroyed, whereas OnContactEnd is
              // still called, with its references possibly empty.
              if (Collider* c = other.Get()) b->OnTriggerExit(c);
            });
            break;
        }
      }
    }
  }
  pending.clear();
  dispatching = false;
}

}  // namespace physics_detail
