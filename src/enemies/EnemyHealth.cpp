#include "enemies/EnemyHealth.h"

#include <vector>

#include "enemies/DestroyableEntity.h"
#include "enemies/Enemy.h"
#include "enemies/EnemyMaterial.h"
#include "foundation/IMoveableExtensions.h"
#include "platform/core/Time.h"

bool EnemyHealth::TryToAbsorbHit(Vector3 velocity, bool blast) {
  if (!IsActiveAndEnabled()) return false;
  // One blast or one item reaches the enemy through several contacts in the same frame: one hit.
  if (Time::FrameCount() == _lastAbsorbFrame) return true;
  if (_taken + 1 >= _hits) return false;
  ++_taken;
  _lastAbsorbFrame = Time::FrameCount();
  // One piece of armour goes with each absorbed hit (all of it with a blast).
  std::vector<DestroyableEntity*> armour;
  GetObject()->GetComponentsInChildren<DestroyableEntity>(armour);
  for (DestroyableEntity* piece : armour)
    if (!piece->Destroyed()) {
      piece->TryToDestroy(velocity * 0.5f);
      if (!blast) break;
    }
  if (EnemyMaterial* look = GetObject()->GetComponentInChildren<EnemyMaterial>()) look->FlashHit();
  if (Enemy* enemy = GetObject()->GetComponent<Enemy>())
    if (_staggerMultiplier > 0 && _staggerTime > 0)
      IMoveableExtensions::ModifySpeed(enemy, _staggerMultiplier, _staggerTime);
  return true;
}

void EnemyHealth::Reflect(TypeBuilder<EnemyHealth>& t) {
  t.Field("_hits", &EnemyHealth::_hits)
      .AtLeast(1)
      .Field("_staggerMultiplier", &EnemyHealth::_staggerMultiplier)
      .AtLeast(0)
      .Field("_staggerTime", &EnemyHealth::_staggerTime)
      .AtLeast(0);
}
