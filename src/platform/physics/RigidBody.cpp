/*
 * Keeps a body's settings in its own fields and passes them to the Bullet body that the physics
 * world holds for it. The link is _entry: while it is null, or its native body is not made yet,
 * setters only store and getters answer from the fields or the transform. Enabling adds the body
 * to the world and disabling removes it. Setters clamp or mask first, then have the world apply
 * the result; forces go straight to Bullet and wake the body.
 */
#include "platform/physics/RigidBody.h"

#include <algorithm>

#include "platform/physics/PhysicsInternal.h"

using namespace physics_detail;

void RigidBody::Reflect(TypeBuilder<RigidBody>& t) {
  // A weightless body would take an infinite velocity from its first impulse.
  t.Field("mass", &RigidBody::_mass)
      .MoreThan(0)
      .Field("drag", &RigidBody::_drag)
      .AtLeast(0)
      .Field("angularDrag", &RigidBody::_angularDrag)
      .AtLeast(0)
      .Field("rollingFriction", &RigidBody::_rollingFriction)
      .AtLeast(0)
      .Field("useGravity", &RigidBody::_useGravity)
      .Field("isKinematic", &RigidBody::_isKinematic)
      .Field("detectCollisions", &RigidBody::_detectCollisions)
      .Field("constraints", &RigidBody::_constraints)
      .Field("velocity", &RigidBody::_velocity)
      .Field("angularVelocity", &RigidBody::_angularVelocity)
      .Method("WakeUp", &RigidBody::WakeUp)
      .Method("Sleep", &RigidBody::Sleep);
}

RigidBody::RigidBody() = default;

// A body may be destroyed when the world is already gone, so FindWorld is asked before the engine
// is reached.
RigidBody::~RigidBody() {
  if (_entry && FindWorld()) Engine::Current().GetSystem<PhysicsWorld>().Remove(this);
}

void RigidBody::OnEnable() { Engine::Current().GetSystem<PhysicsWorld>().Add(this); }

void RigidBody::OnDisable() {
  if (_entry) Engine::Current().GetSystem<PhysicsWorld>().Remove(this);
}

// Null both without an entry and for an entry whose native body does not exist yet; callers then
// fall back on the stored fields.
static btRigidBody* Native(const RigidBody* rb) {
  BodyEntry* e = rb->Entry();
  return e ? e->body.get() : nullptr;
}

// Does nothing outside the world: the stored field is enough there, as it is applied when the body
// enters.
static void Refresh(RigidBody* rb) {
  if (BodyEntry* e = rb->Entry())
    if (WorldImpl* w = FindWorld()) w->ApplyBodySettings(*e);
}

void RigidBody::SetMass(float m) {
  // The lower bound keeps the division by _mass in AddForce finite.
  _mass = std::max(m, kMinMass);
  Refresh(this);
}
void RigidBody::SetDrag(float d) {
  _drag = std::max(d, 0.0f);
  Refresh(this);
}
void RigidBody::SetAngularDrag(float d) {
  _angularDrag = std::max(d, 0.0f);
  Refresh(this);
}
void RigidBody::SetRollingFriction(float r) {
  _rollingFriction = std::max(r, 0.0f);
  Refresh(this);
}
void RigidBody::SetContinuousCollision(bool c) {
  _continuous = c;
  Refresh(this);
}
void RigidBody::SetUseGravity(bool g) {
  if (_useGravity == g) return;
  _useGravity = g;
  Refresh(this);
}
void RigidBody::SetIsKinematic(bool k) {
  if (_isKinematic == k) return;
  _isKinematic = k;
  // The velocity setters ignore a kinematic body, so an old speed left here could not be cleared
  // until it is dynamic again.
  if (k) _velocity = _angularVelocity = Vector3();
  Refresh(this);
}
void RigidBody::SetDetectCollisions(bool d) {
  _detectCollisions = d;
  // A sleeping body would hang where it is after losing the contacts that held it up, so it is
  // woken; true forces this on kinematic bodies too.
  if (btRigidBody* b = Native(this)) b->activate(true);
  if (BodyEntry* e = _entry)
    if (WorldImpl* w = FindWorld()) w->RefreshFlags(*e);
}
void RigidBody::SetConstraints(RigidbodyConstraints c) {
  _constraints = c;
  Refresh(this);
}

// Zeroes the frozen world axes. FreezePosition is 14 = 2 + 4 + 8, so it matches all three tests;
// FreezePositionY alone turns (3, 5, 0) into (3, 0, 0).
Vector3 RigidBody::MaskLinear(Vector3 v) const {
  if (HasFlag(_constraints, RigidbodyConstraints::FreezePositionX)) v.x = 0;
  if (HasFlag(_constraints, RigidbodyConstraints::FreezePositionY)) v.y = 0;
  if (HasFlag(_constraints, RigidbodyConstraints::FreezePositionZ)) v.z = 0;
  return v;
}

Vector3 RigidBody::MaskAngular(Vector3 v) const {
  if (HasFlag(_constraints, RigidbodyConstraints::FreezeRotationX)) v.x = 0;
  if (HasFlag(_constraints, RigidbodyConstraints::FreezeRotationY)) v.y = 0;
  if (HasFlag(_constraints, RigidbodyConstraints::FreezeRotationZ)) v.z = 0;
  return v;
}

Vector3 RigidBody::Velocity() const {
  // The solver changes the native velocity, so that one is the answer whenever it exists.
  if (btRigidBody* b = Native(this)) return FromBt(b->getLinearVelocity());
  return _velocity;
}

void RigidBody::SetVelocity(Vector3 v) {
  if (_isKinematic) return;  // kinematic bodies move only where they are moved
  _velocity = MaskLinear(v);
  if (btRigidBody* b = Native(this)) {
    b->setLinearVelocity(ToBt(_velocity));
    // Setting zero does not wake a sleeping body, which is at rest anyway.
    if (_velocity.SqrMagnitude() > 0) b->activate();
  }
}

Vector3 RigidBody::AngularVelocity() const {
  if (btRigidBody* b = Native(this)) return FromBt(b->getAngularVelocity());
  return _angularVelocity;
}

void RigidBody::SetAngularVelocity(Vector3 w) {
  if (_isKinematic) return;
  _angularVelocity = MaskAngular(w);
  if (btRigidBody* b = Native(this)) {
    b->setAngularVelocity(ToBt(_angularVelocity));
    if (_angularVelocity.SqrMagnitude() > 0) b->activate();
  }
}

Vector3 RigidBody::Position() const {
  // Bullet's pose sits at the centre of mass, so the principal frame is undone to get the object's
  // pose. Unrotated, with the centre at (0, 1, 0) in the object, a body at (5, 3, 0) gives (5, 2,
  // 0).
  if (BodyEntry* e = _entry)
    if (e->body) return FromBt((BodyPose(*e) * e->principalInv).getOrigin());
  return GetTransform()->Position();
}

Quaternion RigidBody::Rotation() const {
  if (BodyEntry* e = _entry)
    if (e->body) return FromBt((BodyPose(*e) * e->principalInv).getRotation());
  return GetTransform()->Rotation();
}

void RigidBody::MovePosition(Vector3 position) {
  if (BodyEntry* e = _entry) {
    // Only records the target for the next step; a second call before it replaces the first.
    // Without an entry the transform is set at once.
    e->hasMove = true;
    e->moveTarget = position;
    if (e->parked)
      if (WorldImpl* w = FindWorld()) w->parkedMoved = true;
  } else {
    GetTransform()->SetPosition(position);
  }
}

void RigidBody::MoveRotation(Quaternion rotation) {
  if (BodyEntry* e = _entry) {
    // Has its own flag beside hasMove, so a move and a turn can be asked for in either order, or
    // one alone.
    e->hasRotate = true;
    e->rotateTarget = rotation;
    if (e->parked)
      if (WorldImpl* w = FindWorld()) w->parkedMoved = true;
  } else {
    GetTransform()->SetRotation(rotation);
  }
}

void RigidBody::AddForce(Vector3 force, ForceMode mode) {
  // No force changes nothing: a body at rest stays asleep.
  if (_isKinematic || force.SqrMagnitude() == 0) return;
  btRigidBody* b = Native(this);
  // Force and Acceleration need a step to act over and are dropped here. An impulse of 6 on a mass
  // of 2 at rest stores a speed of 3.
  if (!b) {
    // Not in the world yet: the instant modes still change the velocity it will start with.
    if (mode == ForceMode::Impulse) SetVelocity(_velocity + force / _mass);
    if (mode == ForceMode::VelocityChange) SetVelocity(_velocity + force);
    return;
  }
  btVector3 f = ToBt(force);
  switch (mode) {
    case ForceMode::Force:
      b->applyCentralForce(f);
      break;
    case ForceMode::Acceleration:
      // Bullet divides by the mass again: an acceleration of 2 on a mass of 4 becomes a force of
      // 8.
      b->applyCentralForce(f * _mass);
      break;
    case ForceMode::Impulse:
      // setLinearVelocity takes its value as it is, so the linear factor, Bullet's scale per axis,
      // must be applied here.
      b->setLinearVelocity(b->getLinearVelocity() + f * b->getInvMass() * b->getLinearFactor());
      break;
    case ForceMode::VelocityChange:
      b->setLinearVelocity(b->getLinearVelocity() + f * b->getLinearFactor());
      break;
  }
  b->activate();
}

void RigidBody::AddForceAtPosition(Vector3 force, Vector3 position, ForceMode mode) {
  if (_isKinematic || force.SqrMagnitude() == 0) return;
  btRigidBody* b = Native(this);
  if (!b) {
    AddForce(force, mode);
    return;
  }
  btVector3 f = ToBt(force);
  // The lever arm from the centre of mass, in world space; a push whose line passes through the
  // centre causes no turn.
  btVector3 rel = ToBt(position) - b->getCenterOfMassPosition();
  switch (mode) {
    case ForceMode::Force:
      b->applyForce(f, rel);
      break;
    case ForceMode::Acceleration:
      b->applyForce(f * _mass, rel);
      break;
    case ForceMode::Impulse:
      b->applyImpulse(f, rel);
      break;
    case ForceMode::VelocityChange:
      b->applyImpulse(f * _mass, rel);
      break;
  }
  b->activate();
}

void RigidBody::AddTorque(Vector3 torque, ForceMode mode) {
  if (_isKinematic || torque.SqrMagnitude() == 0) return;
  btRigidBody* b = Native(this);
  if (!b) {
    // The other modes need the inertia of a native body, so only a direct change of angular
    // velocity can be kept.
    if (mode == ForceMode::VelocityChange) SetAngularVelocity(_angularVelocity + torque);
    return;
  }
  btVector3 t = ToBt(torque);
  const btMatrix3x3& invI = b->getInvInertiaTensorWorld();
  switch (mode) {
    case ForceMode::Force:
      b->applyTorque(t);
      break;
    case ForceMode::Acceleration: {
      // Torque that gives this angular acceleration: I * alpha.
      btScalar det = invI.determinant();
      if (btFabs(det) > SIMD_EPSILON) b->applyTorque(invI.inverse() * t);
      break;
    }
    case ForceMode::Impulse:
      b->applyTorqueImpulse(t);
      break;
    case ForceMode::VelocityChange:
      b->setAngularVelocity(b->getAngularVelocity() + t * b->getAngularFactor());
      break;
  }
  b->activate();
}

void RigidBody::AddExplosionForce(float explosionForce, Vector3 explosionPosition, float explosionRadius,
                                  float upwardsModifier, ForceMode mode) {
  Vector3 com = WorldCenterOfMass();
  Vector3 d = com - explosionPosition;
  float distance = d.Magnitude();
  // Beyond the radius the fall-off would be negative and pull the body in.
  if (explosionRadius > 0 && distance > explosionRadius) return;
  // With radius 10 and a distance of 4 the factor is 0.6, so a force of 500 pushes with 300.
  float falloff = explosionRadius > 0 ? 1.0f - distance / explosionRadius : 1.0f;
  Vector3 centre = explosionPosition;
  // Lowered after the distance was taken, so the strength stays the same. For a body 4 to the
  // side, a modifier of 3 gives a direction of 0.8 sideways and 0.6 up.
  centre.y -= upwardsModifier;
  Vector3 dir = (com - centre).Normalized();
  // A centre of mass exactly at the lowered centre has no direction, so it is pushed straight up.
  if (dir.SqrMagnitude() == 0) dir = Vector3::up();
  AddForce(dir * (explosionForce * falloff), mode);
}

Vector3 RigidBody::CenterOfMass() const {
  if (BodyEntry* e = _entry) return FromBt(e->principal.getOrigin());
  return Vector3();
}

Vector3 RigidBody::WorldCenterOfMass() const {
  if (BodyEntry* e = _entry)
    if (e->body) return FromBt(BodyPose(*e).getOrigin());
  return GetTransform()->Position();
}

bool RigidBody::IsSleeping() const {
  btRigidBody* b = Native(this);
  // A body kept out of Bullet's world does not count as asleep, whatever its activation state
  // says.
  return b && _entry->inWorld && b->getActivationState() == ISLAND_SLEEPING;
}

void RigidBody::Sleep() {
  btRigidBody* b = Native(this);
  if (!b || _isKinematic) return;
  // The speeds are cleared first, so that the body is at rest when something wakes it later.
  b->setLinearVelocity(btVector3(0, 0, 0));
  b->setAngularVelocity(btVector3(0, 0, 0));
  b->setActivationState(ISLAND_SLEEPING);
}

void RigidBody::WakeUp() {
  // Without true, Bullet would leave a kinematic body as it is.
  if (btRigidBody* b = Native(this)) b->activate(true);
}
