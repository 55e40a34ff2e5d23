/*
 * Passes the state of joint components on to the physics world. Enabling adds a joint, disabling
 * or destroying removes it, and each setter stores its value before calling Changed. Without an
 * entry Changed does nothing, so a joint can be set up freely before it is enabled.
 */
#include "platform/physics/Joint.h"

#include "platform/physics/PhysicsInternal.h"

using namespace physics_detail;

void CharacterJoint::Reflect(TypeBuilder<CharacterJoint>& t) {
  ReflectJoint(t);
  t.Field("swingAxis", &CharacterJoint::_swingAxis)
      .Field("lowTwistLimit", &CharacterJoint::_lowTwistLimit)
      .Field("highTwistLimit", &CharacterJoint::_highTwistLimit)
      .Field("swing1Limit", &CharacterJoint::_swing1Limit)
      .Field("swing2Limit", &CharacterJoint::_swing2Limit);
}

void JointLimits::Reflect(RecordBuilder<JointLimits>& t) {
  t.Field("min", &JointLimits::min).Field("max", &JointLimits::max);
}

void HingeJoint::Reflect(TypeBuilder<HingeJoint>& t) {
  ReflectJoint(t);
  t.Field("useLimits", &HingeJoint::_useLimits).Field("limits", &HingeJoint::_limits);
}

Joint::~Joint() {
  // The world may already be gone when a joint is destroyed, hence the lookup besides the entry
  // test.
  if (_entry && FindWorld()) Engine::Current().GetSystem<PhysicsWorld>().Remove(this);
}

void Joint::OnEnable() { Engine::Current().GetSystem<PhysicsWorld>().Add(this); }

void Joint::OnDisable() {
  if (_entry) Engine::Current().GetSystem<PhysicsWorld>().Remove(this);
}

void Joint::Changed() {
  if (_entry) Engine::Current().GetSystem<PhysicsWorld>().JointChanged(this);
}

void Joint::SetConnectedBody(RigidBody* b) {
  _connectedBody = b;
  Changed();
}
void Joint::SetAnchor(Vector3 a) {
  _anchor = a;
  Changed();
}
void Joint::SetAxis(Vector3 a) {
  _axis = a;
  Changed();
}
void Joint::SetEnableCollision(bool e) {
  _enableCollision = e;
  Changed();
}

void CharacterJoint::SetSwingAxis(Vector3 a) {
  _swingAxis = a;
  Changed();
}
// Both ends are stored before the single Changed call, so the world does not see a half-updated
// range.
void CharacterJoint::SetTwistLimits(float low, float high) {
  _lowTwistLimit = low;
  _highTwistLimit = high;
  Changed();
}
void CharacterJoint::SetSwingLimits(float swing1, float swing2) {
  _swing1Limit = swing1;
  _swing2Limit = swing2;
  Changed();
}

void HingeJoint::SetUseLimits(bool u) {
  _useLimits = u;
  Changed();
}
void HingeJoint::SetLimits(JointLimits l) {
  _limits = l;
  Changed();
}

float HingeJoint::Angle() const {
  JointEntry* e = Entry();
  if (!e || !e->constraint) return 0;
  // The cast is unchecked: it relies on the world building a btHingeConstraint for every
  // HingeJoint. Bullet's angle is in radians, so about 1.571 comes back as 90.
  auto* h = static_cast<btHingeConstraint*>(e->constraint.get());
  return h->getHingeAngle() * Mathf::Rad2Deg;
}
