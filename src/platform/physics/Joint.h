#pragma once
// Joints between the body on the joint's object and a connected body (or the world when
// none is set). Frames are taken from the poses at the moment the joint is made: the anchor
// and axes are in the joint object's space, and the connected body keeps its relative pose.

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"
#include "platform/math/Math.h"

class RigidBody;
namespace physics_detail {
struct JointEntry;
}

class Joint : public Behaviour {
 public:
  ~Joint() override;

  RigidBody* ConnectedBody() const { return _connectedBody.Get(); }
  void SetConnectedBody(RigidBody* b);
  Vector3 Anchor() const { return _anchor; }
  void SetAnchor(Vector3 a);
  Vector3 Axis() const { return _axis; }
  void SetAxis(Vector3 a);
  // Whether the two joined bodies collide with each other.
  bool EnableCollision() const { return _enableCollision; }
  void SetEnableCollision(bool e);

  void OnEnable() override;
  void OnDisable() override;

  // Engine-internal.
  physics_detail::JointEntry* Entry() const { return _entry; }
  void SetEntry(physics_detail::JointEntry* e) { _entry = e; }

 protected:
  void Changed();
  template <class T>
  static void ReflectJoint(TypeBuilder<T>& t) {
    t.Field("connectedBody", static_cast<Ref<RigidBody> T::*>(&Joint::_connectedBody))
        .Field("anchor", static_cast<Vector3 T::*>(&Joint::_anchor))
        .Field("axis", static_cast<Vector3 T::*>(&Joint::_axis))
        .Field("enableCollision", static_cast<bool T::*>(&Joint::_enableCollision));
  }

 private:
  Ref<RigidBody> _connectedBody;
  Vector3 _anchor;
  Vector3 _axis{1, 0, 0};
  bool _enableCollision = false;
  physics_detail::JointEntry* _entry = nullptr;
};

// A ball joint with a twist range about the axis and a swing cone (cone-twist). Angles in
// degrees: twist from lowTwistLimit to highTwistLimit, swing1 about swingAxis, swing2 about
// the axis perpendicular to both.
class CharacterJoint : public Joint {
 public:
  static void Reflect(TypeBuilder<CharacterJoint>& t);
  Vector3 SwingAxis() const { return _swingAxis; }
  void SetSwingAxis(Vector3 a);
  float LowTwistLimit() const { return _lowTwistLimit; }
  float HighTwistLimit() const { return _highTwistLimit; }
  void SetTwistLimits(float low, float high);
  float Swing1Limit() const { return _swing1Limit; }
  float Swing2Limit() const { return _swing2Limit; }
  void SetSwingLimits(float swing1, float swing2);

 private:
  Vector3 _swingAxis{0, 1, 0};
  float _lowTwistLimit = -20;
  float _highTwistLimit = 70;
  float _swing1Limit = 40;
  float _swing2Limit = 40;
};

struct JointLimits {
  float min = 0;  // degrees
  float max = 0;
  static void Reflect(RecordBuilder<JointLimits>& t);
};

// A hinge about the axis, optionally limited.
class HingeJoint : public Joint {
 public:
  static void Reflect(TypeBuilder<HingeJoint>& t);
  bool UseLimits() const { return _useLimits; }
  void SetUseLimits(bool u);
  JointLimits Limits() const { return _limits; }
  void SetLimits(JointLimits l);
  // Current angle about the axis, degrees (0 where the joint was made).
  float Angle() const;

 private:
  bool _useLimits = false;
  JointLimits _limits;
};
