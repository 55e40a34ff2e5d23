#include "grab/CollisionCounter.h"

#include <algorithm>

void CollisionCounter::Reflect(TypeBuilder<CollisionCounter>&) {}

void CollisionCounter::OnContactBegin(const Collision& c) { _collisions.push_back(c); }

// The begin and end records of one contact share their id.
void CollisionCounter::OnContactEnd(const Collision& c) {
  auto it = std::find_if(_collisions.begin(), _collisions.end(), [&](const Collision& k) { return k.id == c.id; });
  if (it != _collisions.end()) _collisions.erase(it);
}
