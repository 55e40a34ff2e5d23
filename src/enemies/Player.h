#pragma once
// Marks the player's trigger volume, which the enemies run at and stop in.

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"

class Collider;

class Player : public Behaviour {
 public:
  static void Reflect(TypeBuilder<Player>& t);
  EventHook& EnemyCollision() { return _enemyCollision; }
  void OnTriggerEnter(::Collider* other) override;

 private:
  EventHook _enemyCollision;
};
