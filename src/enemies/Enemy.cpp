#include "enemies/Enemy.h"

#include "enemies/EnemyHealth.h"
#include "enemies/Player.h"
#include "enemies/RagdollEntity.h"
#include "foundation/AnimationBool.h"
#include "foundation/AnimationExtensions.h"
#include "foundation/ComponentExtensions.h"
#include "foundation/IGameOverPanels.h"
#include "foundation/ILevelManager.h"
#include "grab/TakeableObject.h"
#include "platform/animation/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "services/GameFeel.h"
#include "services/analytics/AnalyticsService.h"

using Services::Analytics::AnalyticsService;

Enemy::Enemy() = default;
Enemy::~Enemy() = default;

void Enemy::Configure(Animator* animator, RagdollEntity* ragdoll, RigidBody* rigidbody, ::Collider* collider) {
  _animator.Reset(animator);
  _ragdoll.Reset(ragdoll);
  _rigidbody.Reset(rigidbody);
  _collider.Reset(collider);
}

void Enemy::Start() {
  _speedMultiplier = 1;
  _animator->Rebind();
  _player.Reset(engine().FindFirstActive<Player>());
  _isMoving = std::make_unique<AnimationBool>(this, _animator.Get(), "IsMoving", 0.0f);
  // Start the run cycles out of step with each other.
  _animator->SetFloat("WalkOffset", Random::Range(0.0f, AnimatorExtensions::GetClipLength(_animator.Get(), "Run")));
  _rigidbody->SetConstraints(RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotation);
}

void Enemy::StartMove() {
  Stop();
  _movement = StartRoutine(Movement());
}

void Enemy::Stop() {
  if (_movement) StopRoutine(_movement);
  SetMoving(false);
}

void Enemy::SetMoving(bool moving) {
  // Before its first frame the enemy has no bool to write yet.
  if (_isMoving) _isMoving->SetValue(moving);
}

Routine Enemy::Movement() {
  for (;;) {
    if (_ragdoll->IsEnabled()) {
      Die();
      co_return;
    }
    const float speed = _speed * _speedMultiplier;
    SetMoving(speed > 0);
    if (Player* player = _player.Get()) {
      const Vector3 own = GetTransform()->Position();
      const Vector3 playerPosition = player->GetTransform()->Position();
      // Along the ground only: the enemy never aims up or down.
      const Vector3 target(playerPosition.x, own.y, playerPosition.z);
      _animator->GetTransform()->LookAt(target, Vector3::up());
      _rigidbody->MovePosition(Vector3::MoveTowards(own, target, speed * Time::DeltaTime()));
      _rigidbody->SetVelocity(Vector3::zero());
    } else if (!_reportedNoPlayer) {
      // Broken level data: nothing to run at, so the enemy stands where it is.
      _reportedNoPlayer = true;
      Log::Error("Enemy " + GetObject()->Path() + ": no Player among the loaded scenes");
    }
    co_await NextFrame();
  }
}

void Enemy::Die() {
  SetMoving(false);
  _collider->SetEnabled(false);
  _rigidbody->SetIsKinematic(true);
  GameFeel::Felled(GetTransform()->Position() + Vector3(0, 1.9f, 0));
  DeathEvent.Invoke(this);
}

bool Enemy::Standing() const { return _rigidbody && !_rigidbody->IsKinematic(); }

void Enemy::ToggleRagdoll(bool state) {
  _ragdoll->ToggleRagdoll(state);
  if (!_hited.Empty()) _hited.Invoke();
}

void Enemy::Push(Vector3 position, Vector3 velocity) {
  ToggleRagdoll(true);
  _ragdoll->Push(position, velocity);
}

void Enemy::AddExplosionForce(float force, Vector3 position, float radius) {
  // A dead enemy's root is kinematic: the explosion no longer reaches it through here.
  if (_rigidbody->IsKinematic()) return;
  // An enemy that takes several hits counts a blast as one.
  if (EnemyHealth* health = GetObject()->GetComponent<EnemyHealth>();
      health && !_ragdoll->IsEnabled() && health->TryToAbsorbHit(Vector3::zero(), true))
    return;
  _ragdoll->AddExplosionForce(force, position, radius);
}

void Enemy::ModifySpeedMultiplier(float multiplier) { _speedMultiplier *= multiplier; }

void Enemy::OnContactBegin(const Collision& c) {
  if (c.thisCollider.Get() != _collider.Get()) return;
  SceneObject* other = c.object.Get();
  TakeableObject* item = other ? other->GetComponent<TakeableObject>() : nullptr;
  if (!item) return;
  if (!item->IsEnoughVelocityToActivate(c.relativeVelocity)) return;
  if (c.contacts.empty()) return;
  if (EnemyHealth* health = GetObject()->GetComponent<EnemyHealth>();
      health && !_ragdoll->IsEnabled() && health->TryToAbsorbHit(c.relativeVelocity)) {
    GameFeel::Hit(c.relativeVelocity.Magnitude(), false);
    return;
  }
  if (!_ragdoll->IsEnabled()) GameFeel::Hit(c.relativeVelocity.Magnitude(), true);
  Push(c.GetContact(0).point, c.relativeVelocity);
}

void Enemy::OnTriggerEnter(::Collider* other) {
  Player* player = nullptr;
  if (!other || !other->IsTrigger() || !ComponentExtensions::TryToGetComponent(other, player)) return;
  // The enemy stands and attacks; the movement keeps it facing the player.
  _speedMultiplier = 0;
  _animator->SetTrigger("Attack");
}

void Enemy::DealDamage() {
  // Every attack of every enemy lands here. Each asks for the lose panel (one that another
  // panel kept back comes with a later attack); the attempt is lost, and reported, once.
  const std::shared_ptr<ILevelManager> level = _level.lock();
  const bool first = !level || level->Lose();
  if (!first && level->Won()) return;
  if (IGameOverPanels* ui = engine().FindFirstActive<IGameOverPanels>())
    ui->LosePanel()->Show();
  else
    Log::Error("Enemy " + GetObject()->Path() + ": no UIManager among the loaded scenes for the lose panel");
  if (first) AnalyticsService::Instance()->LogEvent("Level_Failed");
}

void Enemy::Reflect(TypeBuilder<Enemy>& t) {
  t.Field("_animator", &Enemy::_animator)
      .Required()
      .Field("_speed", &Enemy::_speed)
      .AtLeast(0)
      .Field("_rigidbody", &Enemy::_rigidbody)
      .SameObject()
      .Required()
      // Without it no hit is ever seen and the level cannot be won.
      .Field("_collider", &Enemy::_collider)
      .SameObject()
      .Required()
      .Field("_ragdoll", &Enemy::_ragdoll)
      .Required()
      .Field("_hited", &Enemy::_hited)
      .Method("StartMove", &Enemy::StartMove)
      .Method("Stop", &Enemy::Stop)
      .Method("DealDamage", &Enemy::DealDamage)
      .Method("ToggleRagdoll", &Enemy::ToggleRagdoll);
}
