/*
 * Raises the collision hook when something carrying an Enemy enters the trigger; a null collider
 * or an empty hook does nothing.
 */
#include "enemies/Player.h"

#include "enemies/Enemy.h"
#include "foundation/ComponentExtensions.h"
#include "platform/physics/Collider.h"

void Player::OnTriggerEnter(::Collider* other) {
  Enemy* enemy = nullptr;
  if (other && ComponentExtensions::TryToGetComponent(other, enemy) && !_enemyCollision.Empty())
    _enemyCollision.Invoke();
}

void Player::Reflect(TypeBuilder<Player>& t) { t.Field("_enemyCollision", &Player::_enemyCollision); }
