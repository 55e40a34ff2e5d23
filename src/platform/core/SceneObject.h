#pragma once
// The object model: scene objects with a transform and an ordered list of components;
// behaviours with the lifecycle callbacks the game logic is written against.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/math/Math.h"

class SceneObject;
class Transform;
class Scene;
class Engine;
struct Collision;
class Collider;

class Component : public Object {
 public:
  ~Component() override;
  SceneObject* GetObject() const { return _object; }
  Transform* GetTransform() const;
  const std::string& Name() const;

  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;
  template <class T>
  void GetComponents(std::vector<T*>& out) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;

 private:
  friend class SceneObject;
  SceneObject* _object = nullptr;
};

// A component with an enabled flag and lifecycle callbacks, each called at the moment its
// name says. Engine components (bodies, colliders, renderers) are behaviours too.
class Behaviour : public Component {
 public:
  ~Behaviour() override;
  bool Enabled() const { return _enabled; }
  void SetEnabled(bool e);
  bool IsActiveAndEnabled() const;

  // Creation: when the component is added to an active object, or when its object first
  // becomes active in the hierarchy.
  virtual void OnCreate() {}
  virtual void OnEnable() {}
  // Before the first per-frame callback, once, in the first frame in which it is enabled.
  // The defaults of the per-frame and per-step callbacks note that they are empty, and the
  // frame loop stops calling them: an override must not call them.
  virtual void Start() {}
  virtual void Update() { _emptyCallbacks |= 1u << kUpdateList; }
  // After every behaviour's Update in this frame.
  virtual void PostUpdate() { _emptyCallbacks |= 1u << kPostUpdateList; }
  // Once per fixed physics step, before the step.
  virtual void PhysicsUpdate() { _emptyCallbacks |= 1u << kPhysicsUpdateList; }
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnContactBegin(const Collision& c) {}
  virtual void OnContactEnd(const Collision& c) {}
  virtual void OnTriggerEnter(Collider* other) {}
  virtual void OnTriggerExit(Collider* other) {}
  // Immediate-mode overlay drawing pass (the frame counter uses it).
  virtual void OnOverlay() { _emptyCallbacks |= 1u << kOverlayList; }
  virtual void OnApplicationPause(bool paused) {}

  // Timed routines bound to this behaviour (see Routine.h).
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(const RoutineHandle& handle);
  void StopAllRoutines();

  bool HasStarted() const { return _started; }
  bool WasCreated() const { return _created; }

 private:
  friend class SceneObject;
  friend class Engine;
  friend class RoutineScheduler;
  // The engine's lists a behaviour is in: those not yet started, and one for each callback
  // the frame loop calls.
  enum CallbackList : uint8_t {
    kStartList,
    kPhysicsUpdateList,
    kUpdateList,
    kPostUpdateList,
    kOverlayList,
    kCallbackListCount
  };
  // The one place OnEnable and OnDisable are called: moves to the wanted state if it differs.
  void SetEnabledState(bool enabled);
  bool _enabled = true;
  bool _created = false;
  bool _enabledState = false;  // OnEnable has run and OnDisable not since
  bool _started = false;
  bool _destroyNotified = false;
  uint8_t _emptyCallbacks = 0;  // bits by CallbackList: found to be the empty default
  bool _registered = false;
  int _listIndex[kCallbackListCount] = {-1, -1, -1, -1, -1};
  int _routineCount = 0;
};

class Transform : public Component {
 public:
  Transform* Parent() const { return _parent; }
  // Re-parents; with worldPositionStays the world pose is kept, else the local pose.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  int ChildCount() const;
  Transform* GetChild(int index) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  Transform* Root();
  Transform* Find(const std::string& name) const;  // direct child by name, or a/b/c path
  bool IsChildOf(const Transform* other) const;

  Vector3 LocalPosition() const { return _localPosition; }
  void SetLocalPosition(Vector3 p);
  Quaternion LocalRotation() const { return _localRotation; }
  void SetLocalRotation(Quaternion q);
  Vector3 LocalScale() const { return _localScale; }
  void SetLocalScale(Vector3 s);
  Vector3 LocalEulerAngles() const { return _localRotation.EulerAngles(); }
  void SetLocalEulerAngles(Vector3 e) { SetLocalRotation(Quaternion::Euler(e)); }

  Vector3 Position() const;
  void SetPosition(Vector3 p);
  Quaternion Rotation() const;
  void SetRotation(Quaternion q);
  void SetPositionAndRotation(Vector3 p, Quaternion q);
  Vector3 EulerAngles() const { return Rotation().EulerAngles(); }
  void SetEulerAngles(Vector3 e) { SetRotation(Quaternion::Euler(e)); }
  Vector3 LossyScale() const;

  Vector3 Forward() const { return Rotation() * Vector3::forward(); }
  void SetForward(Vector3 f) { SetRotation(Quaternion::LookRotation(f)); }
  Vector3 Right() const { return Rotation() * Vector3::right(); }
  Vector3 Up() const { return Rotation() * Vector3::up(); }
  void LookAt(Vector3 worldPoint, Vector3 worldUp = Vector3::up());
  void LookAt(const Transform* target, Vector3 worldUp = Vector3::up()) { LookAt(target->Position(), worldUp); }
  void Translate(Vector3 worldDelta) { SetPosition(Position() + worldDelta); }
  void Rotate(Vector3 eulerDegrees);  // in local space

  Vector3 TransformPoint(Vector3 p) const { return LocalToWorld().MultiplyPoint3x4(p); }
  Vector3 InverseTransformPoint(Vector3 p) const { return WorldToLocal().MultiplyPoint3x4(p); }
  Vector3 TransformDirection(Vector3 d) const { return Rotation() * d; }
  Vector3 InverseTransformDirection(Vector3 d) const { return Quaternion::Inverse(Rotation()) * d; }
  Vector3 TransformVector(Vector3 v) const;
  Matrix4x4 LocalToWorldMatrix() const { return LocalToWorld(); }
  Matrix4x4 WorldToLocalMatrix() const { return WorldToLocal(); }

  // Changes whenever an object below this one is added, removed, moved or renamed: what
  // Find returns from here can only have changed if this has.
  unsigned long long TreeVersion() const { return _treeVersion; }

  // Set by every write to this transform or an ancestor's; cleared only by its users.
  bool HasChanged() const { return _hasChanged; }
  void SetHasChanged(bool v) {
    _hasChanged = v;
    if (!v) Unmark();
  }

 private:
  friend class SceneObject;
  // World poses are kept once worked out, until a write to this transform or an ancestor.
  enum Cached : uint8_t { kMatrix = 1, kInverse = 2, kPosition = 4, kRotation = 8, kScale = 16 };
  const Matrix4x4& LocalToWorld() const;
  const Matrix4x4& WorldToLocal() const;
  // Flags this transform and everything below it as changed, with their world poses to be
  // worked out again. A subtree already flagged throughout is not walked again.
  void MarkChanged();
  // This transform is no longer flagged throughout, so neither are its ancestors, and theirs
  // no longer have every child flagged throughout.
  void Unmark() const {
    _subtreeMarked = false;
    for (const Transform* p = _parent; p && p->_childrenMarked; p = p->_parent)
      p->_childrenMarked = p->_subtreeMarked = false;
  }
  // Stamps `t` and its ancestors with a new tree version.
  static void TreeChangedBelow(Transform* t);
  Transform* _parent = nullptr;
  unsigned long long _treeVersion = 0;
  Vector3 _localPosition;
  Quaternion _localRotation;
  Vector3 _localScale{1, 1, 1};
  bool _hasChanged = true;
  // Every transform below this one (and this one) is changed and has no world pose kept.
  mutable bool _subtreeMarked = true;
  // Every child is flagged throughout (implied by _subtreeMarked): a write here need not walk
  // them again, though this one was read or its flag cleared since.
  mutable bool _childrenMarked = true;
  mutable uint8_t _cached = 0;
  mutable Vector3 _position;
  mutable Quaternion _rotation;
  mutable Vector3 _lossyScale;
  mutable Matrix4x4 _localToWorld;
  mutable Matrix4x4 _worldToLocal;
};

class SceneObject : public Object {
 public:
  // Creates an empty object. Without a parent it goes into the active scene.
  static SceneObject* Create(const std::string& name = "New Object", Transform* parent = nullptr);
  ~SceneObject() override;

  const std::string& Name() const { return _name; }
  void SetName(const std::string& n);
  int Layer() const { return _layer; }
  void SetLayer(int layer);
  bool ActiveSelf() const { return _activeSelf; }
  bool ActiveInHierarchy() const;
  void SetActive(bool active);
  Transform* GetTransform() { return &_transform; }
  const Transform* GetTransform() const { return &_transform; }
  Scene* GetScene() const;
  bool IsPrototype() const;
  // Keeps the object (a root) across all later scene loads and unloads.
  void SetPersistent();
  // Path from the root, "Root/Child/Leaf", for messages.
  std::string Path() const;

  template <class T, class... A>
  T* AddComponent(A&&... args) {
    auto c = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = c.get();
    AttachComponent(std::move(c));
    return raw;
  }
  // Adds a component made elsewhere (the registry's factories). Runs creation handling at
  // once when the object is active and no construction is in progress.
  Component* AttachComponent(std::unique_ptr<Component> c);
  const std::vector<std::unique_ptr<Component>>& Components() const { return _components; }

  template <class T>
  T* GetComponent() const {
    if constexpr (std::is_same_v<T, Transform>) return const_cast<Transform*>(&_transform);
    for (auto& c : _components)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  void GetComponents(std::vector<T*>& out) const {
    for (auto& c : _components)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !ActiveInHierarchy()) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (auto& ch : _children)
      if (T* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    if (!includeInactive && !ActiveInHierarchy()) return;
    GetComponents<T>(out);
    for (auto& ch : _children) ch->GetComponentsInChildren<T>(out, includeInactive);
  }
  template <class T>
  T* GetComponentInParent() const {
    for (const SceneObject* o = this; o; o = o->ParentObject())
      if (T* t = o->GetComponent<T>()) return t;
    return nullptr;
  }

  SceneObject* ParentObject() const { return _transform._parent ? _transform._parent->GetObject() : nullptr; }
  const std::vector<std::unique_ptr<SceneObject>>& Children() const { return _children; }

  // Engine-internal hooks.
  void DestroyComponentNow(Component* c);
  void RefreshLifecycle();  // brings every behaviour's callbacks in line with its state

 private:
  friend class Transform;
  friend class Engine;
  friend class Behaviour;
  friend class Scene;
  friend class TemplateStore;
  SceneObject();
  bool SetParentInternal(Transform* parent, int index = -1);
  void RefreshBehaviours(bool parentActive);
  // Brings one behaviour's creation and enabled state in line with its object being active.
  void RefreshBehaviour(Behaviour* b, bool active);
  // Tells a component (and the systems) that it is going away; once per behaviour.
  void NotifyComponentDestroy(Component* c);
  // Takes the object out of its parent's children or its scene's roots.
  std::unique_ptr<SceneObject> DetachFromOwner();
  void NotifyDestroy();
  // This object or one of its parents is being destroyed right now.
  bool BeingDestroyed() const;

  std::string _name;
  int _layer = 0;
  bool _activeSelf = true;
  bool _persistent = false;
  Transform _transform;
  std::vector<std::unique_ptr<Component>> _components;
  std::vector<std::unique_ptr<SceneObject>> _children;
  Scene* _scene = nullptr;  // for roots; children ask their root
  bool _prototype = false;
  bool _destroying = false;  // its destroy callbacks have begun; it is freed once they end
};

template <class T>
T* Component::GetComponent() const {
  return _object->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return _object->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
  return _object->GetComponentInParent<T>();
}
template <class T>
void Component::GetComponents(std::vector<T*>& out) const {
  _object->GetComponents<T>(out);
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  _object->GetComponentsInChildren<T>(out, includeInactive);
  return out;
}
