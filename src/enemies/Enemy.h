#pragma once
// An enemy runs along the ground straight at the player, falls into its ragdoll when a thrown
// item hits it hard enough or an explosion reaches it, and dies at its next movement step.
// Its root body and collider carry it while it runs; the ragdoll takes over when it falls.

#include <memory>

#include "foundation/IExplodable.h"
#include "foundation/IMoveable.h"
#include "foundation/IRagdoll.h"
#include "platform/core/Event.h"
#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"

class AnimationBool;
class Animator;
class Collider;
class ILevelManager;
class Player;
class RagdollEntity;
class RigidBody;

class Enemy : public Behaviour, public IRagdoll, public IExplodable, public IMoveable {
 public:
  Enemy();
  ~Enemy() override;
  static void Reflect(TypeBuilder<Enemy>& t);

  // Raised by every death, with the enemy itself.
  Event<Enemy*> DeathEvent;

  // Stops any movement, then runs at the player from this frame on.
  void StartMove();
  // The enemy stands; its speed multiplier is kept.
  void Stop();
  // The attack landed: the lose panel and "Level_Failed". Called by hooks in level data.
  void DealDamage();
  // Not fallen yet (a fallen enemy's root turns kinematic as it dies).
  bool Standing() const;
  // The state of the level this enemy is part of, handed over by that state itself: an attack
  // loses its attempt. Without one every attack reports a loss.
  void SetLevel(std::weak_ptr<ILevelManager> level) { _level = std::move(level); }

  void ToggleRagdoll(bool state) override;
  void AddExplosionForce(float force, Vector3 position, float radius) override;
  void ModifySpeedMultiplier(float multiplier) override;

  // Switches the ragdoll on (through ToggleRagdoll, so the hit hook runs) and pushes it.
  void Push(Vector3 position, Vector3 velocity);

  float Speed() const { return _speed; }
  void SetSpeed(float s) { _speed = s; }
  float SpeedMultiplier() const { return _speedMultiplier; }
  Animator* GetAnimator() const { return _animator.Get(); }
  RagdollEntity* Ragdoll() const { return _ragdoll.Get(); }
  RigidBody* GetRigidbody() const { return _rigidbody.Get(); }
  ::Collider* GetCollider() const { return _collider.Get(); }
  // Wiring for enemies built in code; level files set these through the registry.
  void Configure(Animator* animator, RagdollEntity* ragdoll, RigidBody* rigidbody, ::Collider* collider);
  EventHook& Hited() { return _hited; }

  void Start() override;
  void OnContactBegin(const Collision& c) override;
  void OnTriggerEnter(::Collider* other) override;

 private:
  Routine Movement();
  void Die();
  void SetMoving(bool moving);

  Ref<Animator> _animator;
  float _speed = 0;
  Ref<Player> _player;
  std::unique_ptr<AnimationBool> _isMoving;
  Ref<RigidBody> _rigidbody;
  Ref<::Collider> _collider;
  Ref<RagdollEntity> _ragdoll;
  float _speedMultiplier = 1;
  RoutineHandle _movement;
  EventHook _hited;
  std::weak_ptr<ILevelManager> _level;
  bool _reportedNoPlayer = false;
};
