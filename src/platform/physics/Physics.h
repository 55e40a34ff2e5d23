#pragma once
// Physics queries, settings and the records the physics world hands to game code: ray hits,
// contacts and the ways a force can be applied. The world itself is PhysicsWorld; bodies,
// colliders and joints are components (RigidBody.h, Collider.h, Joint.h).

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/math/Math.h"

class Collider;
class RigidBody;
class SceneObject;
class Transform;

enum class ForceMode {
  Force,           // continuous, over the next step, scaled by mass
  Acceleration,    // continuous, over the next step, regardless of mass
  Impulse,         // a change of momentum, at once
  VelocityChange,  // a change of velocity, at once, regardless of mass
};

// Whether a query reports trigger colliders.
enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

struct RaycastHit {
  Vector3 point;
  Vector3 normal;
  float distance = 0;
  Collider* collider = nullptr;
  RigidBody* rigidbody = nullptr;  // the body that owns the collider, if any
  Transform* transform = nullptr;  // the body's object, else the collider's
};

struct ContactPoint {
  Vector3 point;
  Vector3 normal;  // points from the other collider towards the receiver
  float separation = 0;
};

// What a contact callback receives; everything describes the other party except
// thisCollider. Begin and end records of one contact carry the same id.
struct Collision {
  Ref<Collider> collider;
  Ref<RigidBody> rigidbody;
  Ref<SceneObject> object;  // the other body's object, else the other collider's
  Ref<Transform> transform;
  Ref<Collider> thisCollider;
  std::vector<ContactPoint> contacts;  // empty in end records
  // Other party's velocity minus the receiver's, taken before the step in which the contact
  // began (after the solver they are already resolved). Zero in end records.
  Vector3 relativeVelocity;
  unsigned long long id = 0;

  int ContactCount() const { return static_cast<int>(contacts.size()); }
  const ContactPoint& GetContact(int i) const { return contacts[static_cast<size_t>(i)]; }
};

class Physics {
 public:
  static constexpr int AllLayers = -1;
  static constexpr int IgnoreRaycastLayer = 1 << 2;
  static constexpr int DefaultRaycastLayers = ~IgnoreRaycastLayer;
  static constexpr float Infinity = std::numeric_limits<float>::infinity();

  static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance = Infinity,
                      int layerMask = DefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance = Infinity,
                      int layerMask = DefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = Infinity,
                      int layerMask = DefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // Every collider on the ray, nearest first.
  static std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance = Infinity,
                                            int layerMask = DefaultRaycastLayers,
                                            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // Colliders touching or inside the sphere, in the order they were added to the world.
  static std::vector<Collider*> OverlapSphere(Vector3 center, float radius, int layerMask = AllLayers,
                                              QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

  static Vector3 Gravity();
  static void SetGravity(Vector3 g);
  // A body that falls below this height is put to sleep where it is instead of falling
  // forever (default -100 metres, far below every level's ground).
  static constexpr float DefaultKillHeight = -100.0f;
  static float KillHeight();
  static void SetKillHeight(float y);
  // Whether queries with UseGlobal report triggers (default true).
  static bool QueriesHitTriggers();
  static void SetQueriesHitTriggers(bool v);

  // The layer collision matrix: every pair of layers collides unless ignored.
  static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
  static bool GetIgnoreLayerCollision(int layer1, int layer2);
  // Bit j of masks[i]: layers i and j collide. For project settings read from data.
  static void SetLayerCollisionMatrix(const std::array<uint32_t, 32>& masks);
  static std::array<uint32_t, 32> LayerCollisionMatrix();
};
