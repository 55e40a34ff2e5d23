#pragma once
// Lets an enemy take more than one hit. Every hit but the last is absorbed: the enemy keeps
// running, staggers for a moment (its speed scaled down for a time) and loses one piece of
// its armour, if it wears any (a destroyable entity below it). The last hit fells it as usual.
// Armoured enemies take two hits; a boss takes several.

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"

class EnemyHealth : public Behaviour {
 public:
  static void Reflect(TypeBuilder<EnemyHealth>& t);

  // A hit landed: true when it was absorbed (the enemy stays up). An item's hit knocks one
  // piece of armour off; a blast strips it all.
  bool TryToAbsorbHit(Vector3 velocity, bool blast = false);
  int HitsLeft() const { return _hits - _taken; }
  int Hits() const { return _hits; }
  void SetHits(int hits) { _hits = hits; }

 private:
  // Hits the enemy takes, the felling one included.
  int _hits = 1;
  // Speed multiplier and seconds of the stagger after an absorbed hit.
  float _staggerMultiplier = 0.3f;
  float _staggerTime = 0.8f;
  int _taken = 0;
  long long _lastAbsorbFrame = -1;
};
