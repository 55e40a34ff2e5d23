#pragma once
// A loose item the gun can take, hold and throw. A throw gives it a fixed speed with gravity
// off, so it flies straight until a contact fast enough to count; that contact switches
// gravity back on (for a hit by the item itself) and uses the item up: the destroy effect,
// the kind's own destruction, the destroy sound and the Disabling event.

#include <limits>
#include <vector>

#include "foundation/IExplodable.h"
#include "platform/core/Event.h"
#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/Physics.h"

class Collider;
class CollisionCounter;
class ItemSounds;
class Outline;
class ParticleEffect;
class RigidBody;

class TakeableObject : public Behaviour, public IExplodable {
 public:
  TakeableObject();
  ~TakeableObject() override;
  static void Reflect(TypeBuilder<TakeableObject>& t);

  // Every item that exists, those of templates too, in no order: the second-chance check
  // asks about the items every frame, and a walk over every object cost more than its answer.
  static const std::vector<TakeableObject*>& Existing();

  // Raised with the item at the end of every use.
  Event<TakeableObject*> Disabling;

  // The physics engine's explosion push on the root, no lift, as a force.
  void AddExplosionForce(float force, Vector3 position, float radius) override;
  // Gives the item the velocity direction * throw force (gravity stays off), then handles
  // every contact it touches at this moment as a hit by the item.
  virtual void Throw(Vector3 direction);

  // Gravity off, spin stopped, highlight on, drawn in front of the world.
  void Take();
  // Whether a contact's relative velocity is fast enough to count for this item.
  bool IsEnoughVelocityToActivate(Vector3 velocity) const;
  // Back where it lay: neither taken nor on its way anywhere.
  void ResetTaken() {
    _wasTaken = false;
    _inFlight = false;
  }

  bool WasTaken() const { return _wasTaken; }
  // Thrown and not yet touched anything: the gun cannot take it back on its way out, or a
  // quick press for the next item snatches the throw before it lands.
  bool InFlight() const { return _inFlight; }
  float TakeTime() const { return _takeTime; }
  float ThrowForce() const { return _throwForce; }
  // The speed a throw gives it: its throw force with the player's throw upgrade.
  float ThrowSpeed() const;
  ::Collider* GetCollider() const { return _collider.Get(); }
  RigidBody* GetRigidbody() const { return _root.Get(); }
  ItemSounds* Sounds() const { return _sounds.Get(); }
  CollisionCounter* GetCollisionCounter() const { return _collisionCounter.Get(); }

  void SetTakeTime(float t) { _takeTime = t; }
  void SetThrowForce(float f) { _throwForce = f; }
  void SetHighlight(Outline* o);
  void SetDestroyFx(ParticleEffect* fx, float scale = 1);

  void OnCreate() override;
  void Start() override;
  void PhysicsUpdate() override;
  void OnDisable() override;
  void OnContactBegin(const Collision& c) override;

 protected:
  virtual void HandleCollisionFromMe(const Collision& collision);
  virtual void HandleCollisionFromOther(const Collision& collision);
  virtual void ApplyDestruction();

  void Disable();
  void TryToCreateDestroyFx();
  void SetHighlightEnabled(bool on);
  // Held: highlighted and drawn in front of the world; let go: neither.
  void SetHeldBeforeEye(bool held);

  Ref<RigidBody> _root;
  Ref<::Collider> _collider;

 private:
  float _takeTime = 0.5f;
  float _throwForce = 0;
  Ref<Outline> _highlight;
  Ref<ParticleEffect> _destroyFx;
  float _destroyFxScale = 1;
  bool _wasTaken = false;
  bool _inFlight = false;
  Ref<ItemSounds> _sounds;
  Ref<CollisionCounter> _collisionCounter;
  double _lastFxTime = std::numeric_limits<double>::lowest();
  // The root's velocity before the current physics step: contact records carry the
  // velocities from before the step, and the direction test compares like with like.
  Vector3 _velocityBeforeStep;
};
