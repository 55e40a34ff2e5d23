#pragma once
// A rigid body: the colliders on its object and its children (down to the next body) form
// its shape. Values set before the body reaches the world are kept and applied then.

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/Physics.h"

namespace physics_detail {
struct BodyEntry;
}

// Axes that the solver may not move or turn, in world space.
enum class RigidbodyConstraints : int {
  None = 0,
  FreezePositionX = 2,
  FreezePositionY = 4,
  FreezePositionZ = 8,
  FreezeRotationX = 16,
  FreezeRotationY = 32,
  FreezeRotationZ = 64,
  FreezePosition = 14,
  FreezeRotation = 112,
  FreezeAll = 126,
};
inline RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
  return static_cast<RigidbodyConstraints>(static_cast<int>(a) | static_cast<int>(b));
}
inline bool HasFlag(RigidbodyConstraints set, RigidbodyConstraints flag) {
  return (static_cast<int>(set) & static_cast<int>(flag)) != 0;
}

class RigidBody : public Behaviour {
 public:
  RigidBody();
  ~RigidBody() override;
  static void Reflect(TypeBuilder<RigidBody>& t);

  float Mass() const { return _mass; }
  void SetMass(float m);
  // Unity-style damping per second (0 = none); converted for the fixed step.
  float Drag() const { return _drag; }
  void SetDrag(float d);
  float AngularDrag() const { return _angularDrag; }
  void SetAngularDrag(float d);
  // Resistance to rolling and to spinning on a contact, in metres of lever (0 = none): a
  // curved body rocks on the floor without it, never coming to rest.
  float RollingFriction() const { return _rollingFriction; }
  void SetRollingFriction(float r);
  // Off: a fast body is not swept between steps and may pass through thin things.
  bool ContinuousCollision() const { return _continuous; }
  void SetContinuousCollision(bool c);
  bool UseGravity() const { return _useGravity; }
  void SetUseGravity(bool g);
  bool IsKinematic() const { return _isKinematic; }
  void SetIsKinematic(bool k);
  // Off: the body still moves but collides with nothing.
  bool DetectCollisions() const { return _detectCollisions; }
  void SetDetectCollisions(bool d);
  RigidbodyConstraints Constraints() const { return _constraints; }
  void SetConstraints(RigidbodyConstraints c);
  bool FreezeRotation() const { return HasFlag(_constraints, RigidbodyConstraints::FreezeRotation); }

  Vector3 Velocity() const;
  void SetVelocity(Vector3 v);
  // Radians per second.
  Vector3 AngularVelocity() const;
  void SetAngularVelocity(Vector3 w);

  // The pose of the body's object as the world holds it.
  Vector3 Position() const;
  Quaternion Rotation() const;
  // Moves to the pose in the next step: a kinematic body sweeps there and pushes what it
  // meets; a dynamic body is driven there and still collides on the way.
  void MovePosition(Vector3 position);
  void MoveRotation(Quaternion rotation);

  void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(Vector3 force, Vector3 position, ForceMode mode = ForceMode::Force);
  void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
  // A push along the line from the centre to the body's centre of mass, falling off
  // linearly to zero at the radius (radius 0: no fall-off). upwardsModifier lowers the
  // centre for the direction only, which lifts what it pushes.
  void AddExplosionForce(float explosionForce, Vector3 explosionPosition, float explosionRadius,
                         float upwardsModifier = 0, ForceMode mode = ForceMode::Force);

  // In the object's space / in world space.
  Vector3 CenterOfMass() const;
  Vector3 WorldCenterOfMass() const;

  bool IsSleeping() const;
  void Sleep();
  void WakeUp();

  void OnEnable() override;
  void OnDisable() override;

  // Engine-internal.
  physics_detail::BodyEntry* Entry() const { return _entry; }
  void SetEntry(physics_detail::BodyEntry* e) { _entry = e; }

 private:
  Vector3 MaskLinear(Vector3 v) const;
  Vector3 MaskAngular(Vector3 v) const;

  float _mass = 1;
  float _drag = 0;
  float _angularDrag = 0.05f;
  float _rollingFriction = 0;
  bool _continuous = true;
  bool _useGravity = true;
  bool _isKinematic = false;
  bool _detectCollisions = true;
  RigidbodyConstraints _constraints = RigidbodyConstraints::None;
  // Kept while the body is outside the world.
  Vector3 _velocity;
  Vector3 _angularVelocity;
  physics_detail::BodyEntry* _entry = nullptr;
};
