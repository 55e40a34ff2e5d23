/*
 * Invokes the _enemyCollision hook when a collider with an Enemy enters this object's trigger.
 */
#include "enemies/Player.h"

#include "enemies/Enemy.h"
#include "foundation/ComponentExtensions.h"
#include "platform/physics/Collider.h"

void Player::OnTriggerEnter(::Collider* other) {
  Enemy* enemy = nullptr;
  // No state is kept between calls, so the hook fires again for each such entry; other colliders
  // have no effect.
  if (other && ComponentExtensions::TryToGetComponent(other, enemy) && !_enemyCollision.Empty())
    _enemyCollision.Invoke();
}

void Player::Reflect(TypeBuilder<Player>& t) { t.Field("_enemyCollision", &Player::_enemyCollision); }
REGISTER_COMPONENT(Player, "Player");
// Levels are played from the player's place.
static const bool s_levelNeedsPlayer = (Registry::Get().RequireInLevels({typeid(Player)}), true);
