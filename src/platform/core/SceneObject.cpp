/*
 * Implements the object tree: ownership of children and components, cached world poses, and the
 * callbacks behaviours get as they become active, inactive or destroyed. A parent's _children or a
 * scene's _roots owns each placed object, and moves go through DetachFromOwner, which hands that
 * ownership over. Changes of activity or parent lead to RefreshLifecycle, which walks the subtree
 * and lets RefreshBehaviour decide on OnCreate, OnEnable and OnDisable; while the engine is
 * constructing, that walk is put off. Destruction has two phases: the Notify methods tell
 * behaviours first, and memory is freed afterwards. Transform setters drop cached world values,
 * and getters rebuild them on demand.
 */
#include "platform/core/SceneObject.h"

#include <algorithm>
#include <string_view>

#include "platform/core/Assert.h"
#include "platform/core/Engine.h"
#include "platform/core/EngineInternal.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"

namespace {
unsigned long long g_nextInstanceId = 0;
// Source of the per-transform stamps set by TreeChangedBelow; one shared counter makes each stamp
// newer than all before it, whichever tree it lands in.
unsigned long long g_lastTreeVersion = 0;
// One number for the whole process, raised when objects are created, moved or freed, components
// come or go, or an active flag flips. Renames do not raise it; they only stamp the ancestors.
unsigned long long g_treeStructureVersion = 0;
}  // namespace

void detail::ObjectTreeChanged() { ++g_treeStructureVersion; }
unsigned long long detail::ObjectTreeVersion() { return g_treeStructureVersion; }

// The life token is shared and can outlast the object; the destructor clears its target, so a
// remaining holder reads null instead of a dangling pointer.
Object::Object() : _life(std::make_shared<detail::Life>()), _instanceId(++g_nextInstanceId) { _life->target = this; }

Object::~Object() {
  GAME_ASSERT(_life->target == this, "an object's life token points at it until it goes");
  _life->target = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Component and Behaviour

Component::~Component() = default;

Transform* Component::GetTransform() const { return _object ? _object->GetTransform() : nullptr; }

const std::string& Component::Name() const {
  static const std::string none;
  return _object ? _object->Name() : none;
}

Behaviour::~Behaviour() {
  // A behaviour can be freed after its engine is gone, hence the check for a current one.
  if (_registered && Engine::HasCurrent()) Engine::Current().Internal().UnregisterBehaviour(this);
}

bool Behaviour::IsActiveAndEnabled() const { return _enabled && GetObject() && GetObject()->ActiveInHierarchy(); }

// Stores the wish at once, but callbacks follow only for a behaviour that has been created. Before
// that, the first RefreshBehaviour on an active object reads the stored flag.
void Behaviour::SetEnabled(bool e) {
  if (_enabled == e) return;
  _enabled = e;
  SceneObject* o = GetObject();
  // Once told of its destruction a behaviour gets no more callbacks, whoever enables it.
  if (!o || !_created || _destroyNotified || (Engine::HasCurrent() && Engine::Current().Constructing())) return;
  o->RefreshBehaviour(this, o->ActiveInHierarchy());
}

// _enabledState is what the behaviour was last told, while _enabled is what was asked for. The
// early return makes OnEnable and OnDisable alternate, and storing the state before the handler
// runs keeps a nested call from repeating it.
void Behaviour::SetEnabledState(bool enabled) {
  if (_enabledState == enabled) return;
  _enabledState = enabled;
  if (_registered && Engine::HasCurrent()) Engine::Current().Internal().RefreshSlots(this);
  if (enabled)
    OnEnable();
  else
    OnDisable();
}

RoutineHandle Behaviour::StartRoutine(Routine routine) {
  return Engine::Current().Internal().routines.Start(this, std::move(routine));
}

void Behaviour::StopRoutine(const RoutineHandle& handle) { Engine::Current().Internal().routines.Stop(this, handle); }

void Behaviour::StopAllRoutines() { Engine::Current().Internal().routines.StopAllOf(this); }

// ---------------------------------------------------------------------------------------------
// Transform

int Transform::ChildCount() const { return static_cast<int>(GetObject()->_children.size()); }

Transform* Transform::GetChild(int index) const {
  auto& ch = GetObject()->_children;
  if (index < 0 || index >= static_cast<int>(ch.size())) return nullptr;
  return ch[static_cast<size_t>(index)]->GetTransform();
}

// Searches the owning list, so the cost grows with the number of siblings. An object found in no
// list also gives 0, the same answer as a first child.
int Transform::GetSiblingIndex() const {
  SceneObject* o = GetObject();
  const std::vector<std::unique_ptr<SceneObject>>* list = nullptr;
  if (_parent)
    list = &_parent->GetObject()->_children;
  else if (Scene* s = o->GetScene())
    list = &s->_roots;
  if (!list) return 0;
  for (size_t i = 0; i < list->size(); ++i)
    if ((*list)[i].get() == o) return static_cast<int>(i);
  return 0;
}

void Transform::SetSiblingIndex(int index) { GetObject()->SetParentInternal(_parent, index); }

Transform* Transform::Root() {
  Transform* t = this;
  while (t->_parent) t = t->_parent;
  return t;
}

namespace {
// Depth first, by name at each level; a path whose first match leads nowhere tries the next
// child of that name. Views, not copies: animation looks paths up every frame.
Transform* FindPath(const SceneObject* o, std::string_view path) {
  // For "Arm/Hand" the slash is at 3, head is "Arm" and the recursion looks for "Hand" below it.
  // Without a slash, substr takes the whole path as head.
  const size_t slash = path.find('/');
  const std::string_view head = path.substr(0, slash);
  for (auto& ch : o->Children())
    if (ch->Name() == head) {
      if (slash == std::string_view::npos) return ch->GetTransform();
      if (Transform* t = FindPath(ch.get(), path.substr(slash + 1))) return t;
    }
  return nullptr;
}
}  // namespace

Transform* Transform::Find(const std::string& name) const { return FindPath(GetObject(), name); }

// A transform counts as a child of itself, which is how SetParent also refuses to parent an object
// to itself.
bool Transform::IsChildOf(const Transform* other) const {
  for (const Transform* t = this; t; t = t->_parent)
    if (t == other) return true;
  return false;
}

// Gives t and its ancestors the same new stamp, so comparing one number on any of them shows
// whether names or children below it have changed.
void Transform::TreeChangedBelow(Transform* t) {
  const unsigned long long v = ++g_lastTreeVersion;
  for (; t; t = t->_parent) t->_treeVersion = v;
}

void Transform::MarkChanged() {
  // Skipping is right only while nothing here or below has cached a value since the last mark.
  // That is why getters call Unmark after filling a cache; a new cached value needs the same.
  if (_subtreeMarked) return;
  _hasChanged = true;
  _cached = 0;
  if (!_childrenMarked) {
    for (auto& ch : GetObject()->_children) ch->GetTransform()->MarkChanged();
    _childrenMarked = true;
  }
  _subtreeMarked = true;
}

void Transform::SetLocalPosition(Vector3 p) {
  _localPosition = p;
  MarkChanged();
}
void Transform::SetLocalRotation(Quaternion q) {
  // Normalized on each write, so repeated small Rotate calls do not let the length drift.
  _localRotation = q.Normalized();
  MarkChanged();
}
void Transform::SetLocalScale(Vector3 s) {
  _localScale = s;
  MarkChanged();
}

const Matrix4x4& Transform::LocalToWorld() const {
  // _cached holds one bit per world value, so each is built only when asked for; MarkChanged
  // clears them all together.
  if (!(_cached & kMatrix)) {
    Matrix4x4 local = Matrix4x4::TRS(_localPosition, _localRotation, _localScale);
    _localToWorld = _parent ? _parent->LocalToWorld() * local : local;
    _cached |= kMatrix;
    Unmark();
  }
  return _localToWorld;
}

const Matrix4x4& Transform::WorldToLocal() const {
  if (!(_cached & kInverse)) {
    _worldToLocal = LocalToWorld().Inverse();
    // No Unmark here: the inverse is only cached while the matrix is, and filling the matrix has
    // already called it.
    _cached |= kInverse;
  }
  return _worldToLocal;
}

Vector3 Transform::Position() const {
  if (!(_cached & kPosition)) {
    // Maps through the parent only, so reading a position does not build this transform's own
    // matrix.
    _position = _parent ? _parent->TransformPoint(_localPosition) : _localPosition;
    _cached |= kPosition;
    Unmark();
  }
  return _position;
}

void Transform::SetPosition(Vector3 p) {
  _localPosition = _parent ? _parent->InverseTransformPoint(p) : p;
  MarkChanged();
}

Quaternion Transform::Rotation() const {
  if (!(_cached & kRotation)) {
    // Composed from quaternions rather than taken from the matrix, which keeps scale out of the
    // result.
    _rotation = _parent ? _parent->Rotation() * _localRotation : _localRotation;
    _cached |= kRotation;
    Unmark();
  }
  return _rotation;
}

void Transform::SetRotation(Quaternion q) {
  // World rotation is parent * local, so local is the parent's inverse * q, in that order.
  _localRotation = (_parent ? Quaternion::Inverse(_parent->Rotation()) * q : q).Normalized();
  MarkChanged();
}

void Transform::SetPositionAndRotation(Vector3 p, Quaternion q) {
  // One write: the parent's pose is the same for both halves.
  _localPosition = _parent ? _parent->InverseTransformPoint(p) : p;
  _localRotation = (_parent ? Quaternion::Inverse(_parent->Rotation()) * q : q).Normalized();
  MarkChanged();
}

Vector3 Transform::LossyScale() const {
  if (!(_cached & kScale)) {
    // Multiplied axis by axis, ignoring rotation: a parent at (2,1,1) and a local scale of (3,1,1)
    // give (6,1,1). Under a rotated, unevenly scaled parent this is only an approximation.
    _lossyScale = _parent ? Vector3::Scale(_parent->LossyScale(), _localScale) : _localScale;
    _cached |= kScale;
    Unmark();
  }
  return _lossyScale;
}

void Transform::LookAt(Vector3 worldPoint, Vector3 worldUp) {
  Vector3 d = worldPoint - Position();
  // Closer than about 1e-6 units there is no usable direction, so the rotation is left as it is.
  if (d.SqrMagnitude() < 1e-12f) return;
  SetRotation(Quaternion::LookRotation(d, worldUp));
}

// Multiplying on the right turns about the transform's own axes, not the parent's.
void Transform::Rotate(Vector3 e) { SetLocalRotation(_localRotation * Quaternion::Euler(e)); }

Vector3 Transform::TransformVector(Vector3 v) const { return LocalToWorld().MultiplyVector(v); }

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == _parent) return;
  if (parent && parent->IsChildOf(this)) return;  // would make a cycle
  // The world pose must be read before the move, since afterwards these getters answer through the
  // new parent.
  Vector3 wp = Position(), ls = LossyScale();
  Quaternion wr = Rotation();
  if (!GetObject()->SetParentInternal(parent)) return;
  if (worldPositionStays) {
    SetPosition(wp);
    SetRotation(wr);
    if (parent) {
      Vector3 ps = parent->LossyScale();
      // Undoes the new parent's scale: a world scale of 6 under a parent of 2 becomes a local 3.
      // On an axis where the parent is 0, the world value is kept to avoid dividing by zero.
      _localScale = {ps.x != 0 ? ls.x / ps.x : ls.x, ps.y != 0 ? ls.y / ps.y : ls.y, ps.z != 0 ? ls.z / ps.z : ls.z};
    } else {
      _localScale = ls;
    }
  }
  // The scale was written straight to its field, after the setters above had done their own
  // marking.
  MarkChanged();
}

// ---------------------------------------------------------------------------------------------
// SceneObject

SceneObject::SceneObject() { _transform._object = this; }

SceneObject::~SceneObject() {
  detail::ObjectTreeChanged();
  // Children first, then components in reverse order of addition.
  _children.clear();
  while (!_components.empty()) _components.pop_back();
}

SceneObject* SceneObject::Create(const std::string& name, Transform* parent) {
  Engine& e = Engine::Current();
  auto owned = std::unique_ptr<SceneObject>(new SceneObject());
  SceneObject* o = owned.get();
  o->_name = name;
  detail::ObjectTreeChanged();
  if (parent) {
    parent->GetObject()->_children.push_back(std::move(owned));
    o->_transform._parent = parent;
    Transform::TreeChangedBelow(parent);
  } else {
    // A new root goes to the scene being built, else the active scene, else a fresh "Untitled"
    // one. Only roots store _scene; children find theirs through GetScene.
    Scene* s = e.Scenes().LoadingScene();
    if (!s) s = e.Scenes().ActiveScene();
    if (!s) s = e.Scenes().CreateScene("Untitled");
    o->_scene = s;
    s->_roots.push_back(std::move(owned));
  }
  return o;
}

void SceneObject::SetName(const std::string& n) {
  if (_name == n) return;
  _name = n;
  // Stamps from the parent up, because Find never compares the name of the object it starts from.
  Transform::TreeChangedBelow(_transform._parent);
}

void SceneObject::SetLayer(int layer) { _layer = std::clamp(layer, 0, 31); }

bool SceneObject::ActiveInHierarchy() const {
  for (const SceneObject* o = this; o; o = o->ParentObject()) {
    // One inactive or prototype ancestor is enough to make the whole subtree inactive, whatever
    // its own flags say.
    if (!o->_activeSelf || o->_prototype) return false;
  }
  return true;
}

bool SceneObject::IsPrototype() const {
  const SceneObject* o = this;
  while (o->ParentObject()) o = o->ParentObject();
  return o->_prototype;
}

void SceneObject::SetActive(bool active) {
  if (_activeSelf == active) return;
  _activeSelf = active;
  detail::ObjectTreeChanged();
  if (!Engine::Current().Constructing()) RefreshLifecycle();
}

Scene* SceneObject::GetScene() const {
  const SceneObject* o = this;
  while (o->ParentObject()) o = o->ParentObject();
  return o->_scene;
}

// Moves the whole tree this object belongs to, not just the object. Prototypes, and roots without
// a scene, stay where they are.
void SceneObject::SetPersistent() {
  SceneObject* root = this;
  while (root->ParentObject()) root = root->ParentObject();
  if (root->_persistent || root->_prototype) return;
  Scene* from = root->_scene;
  Scene* to = Engine::Current().Scenes().PersistentScene();
  if (!from || from == to) return;
  // Must come before _scene changes, as detaching uses it to find the owning list.
  std::unique_ptr<SceneObject> owned = root->DetachFromOwner();
  if (!owned) return;
  to->_roots.push_back(std::move(owned));
  detail::ObjectTreeChanged();
  root->_scene = to;
  root->_persistent = true;
}

std::string SceneObject::Path() const {
  std::string p = _name;
  for (const SceneObject* o = ParentObject(); o; o = o->ParentObject()) p = o->_name + "/" + p;
  return p;
}

Component* SceneObject::AttachComponent(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  // Set before registering and before any callback, since both may ask the behaviour for its
  // object.
  raw->_object = this;
  _components.push_back(std::move(c));
  detail::ObjectTreeChanged();
  if (auto* b = dynamic_cast<Behaviour*>(raw)) {
    Engine::Impl& e = Engine::Current().Internal();
    e.RegisterBehaviour(b);
    // On an inactive object, or while constructing, OnCreate waits for a later RefreshLifecycle.
    if (!Engine::Current().Constructing() && ActiveInHierarchy()) {
      e.HoldDestroys();
      RefreshBehaviour(b, true);
      e.ReleaseDestroys();
    }
  }
  return raw;
}

void SceneObject::RefreshLifecycle() {
  Engine::Impl& e = Engine::Current().Internal();
  e.HoldDestroys();
  // The walk starts from the state above this object, so an active child under an inactive parent
  // stays disabled.
  RefreshBehaviours(ParentObject() ? ParentObject()->ActiveInHierarchy() : !_prototype);
  e.ReleaseDestroys();
}

void SceneObject::RefreshBehaviour(Behaviour* b, bool active) {
  if (b->_destroyNotified) return;
  // OnCreate runs once, the first time the object is active, even for a disabled behaviour. The
  // flag is set first so that a handler leading back here cannot create it twice.
  if (active && !b->_created) {
    b->_created = true;
    b->OnCreate();
  }
  // Handlers may have changed the hierarchy: ask again.
  b->SetEnabledState(active && b->_enabled && ActiveInHierarchy());
  // Routines end with the object's activity; disabling just the behaviour leaves them running.
  if (!ActiveInHierarchy() && b->_routineCount > 0) Engine::Current().Internal().routines.StopAllOf(b);
}

void SceneObject::RefreshBehaviours(bool parentActive) {
  bool active = parentActive && _activeSelf && !_prototype;
  // By index, because handlers may attach components and make the vector reallocate. Visiting a
  // new one again does no harm: SetEnabledState ignores an unchanged state.
  for (size_t i = 0; i < _components.size(); ++i)
    if (auto* b = dynamic_cast<Behaviour*>(_components[i].get())) RefreshBehaviour(b, active);
  // A component handler may have deactivated this object or an ancestor, and the children must see
  // that.
  active = active && ActiveInHierarchy();
  for (size_t i = 0; i < _children.size(); ++i) _children[i]->RefreshBehaviours(active);
}

bool SceneObject::BeingDestroyed() const {
  // Ancestors count too: NotifyDestroy marks a parent before it reaches the children.
  for (const SceneObject* o = this; o; o = o->ParentObject())
    if (o->_destroying) return true;
  return false;
}

bool SceneObject::SetParentInternal(Transform* parent, int index) {
  Engine& e = Engine::Current();
  // Moving an object out of a tree being destroyed would leave it alive with its behaviours
  // already told they are gone; moving one in would free it without telling them.
  if (BeingDestroyed() || (parent && parent->GetObject()->BeingDestroyed())) {
    Log::Warning("cannot move " + Path() + ": it or its new parent is being destroyed");
    return false;
  }
  // Read while still attached: a child has no _scene of its own, and once unparented it should
  // become a root of the same scene.
  Scene* oldScene = GetScene();
  std::unique_ptr<SceneObject> owned = DetachFromOwner();
  if (!owned) return false;
  std::vector<std::unique_ptr<SceneObject>>* dest;
  if (parent) {
    dest = &parent->GetObject()->_children;
    _scene = nullptr;
  } else {
    Scene* s = oldScene ? oldScene : e.Scenes().ActiveScene();
    if (!s) s = e.Scenes().CreateScene("Untitled");
    dest = &s->_roots;
    _scene = s;
  }
  // Reordering among the same siblings leaves the world pose alone, so the caches can stay.
  const bool moved = _transform._parent != parent;
  _transform._parent = parent;
  // The index applies after removal: moving A to 2 in [A,B,C] inserts into [B,C] and gives
  // [B,C,A]. A negative or too large index appends.
  if (index < 0 || index > static_cast<int>(dest->size()))
    dest->push_back(std::move(owned));
  else
    dest->insert(dest->begin() + index, std::move(owned));
  detail::ObjectTreeChanged();
  // Stamps the new ancestors; the old ones were stamped in DetachFromOwner.
  Transform::TreeChangedBelow(parent);
  // Its world pose now comes through another parent.
  if (moved) _transform.MarkChanged();
  if (!e.Constructing()) RefreshLifecycle();
  return true;
}

// Takes the object out of its owner's list and returns the ownership, or null if no list holds it.
// _parent and _scene keep their old values, so the caller must update them and store the result,
// or the object is freed.
std::unique_ptr<SceneObject> SceneObject::DetachFromOwner() {
  std::unique_ptr<SceneObject> owned;
  auto take = [&](std::vector<std::unique_ptr<SceneObject>>& list) {
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == this; });
    if (it == list.end()) return false;
    detail::ObjectTreeChanged();
    owned = std::move(*it);
    list.erase(it);
    return true;
  };
  if (_transform._parent) {
    if (take(_transform._parent->GetObject()->_children)) Transform::TreeChangedBelow(_transform._parent);
  } else if (_scene) {
    take(_scene->_roots);
  } else {
    SceneManager& scenes = Engine::Current().Scenes();
    // A root that records no scene is looked for in every listed scene.
    for (int i = 0; i < scenes.SceneCount() && !owned; ++i) take(scenes.GetSceneAt(i)->_roots);
  }
  return owned;
}

void SceneObject::NotifyComponentDestroy(Component* c) {
  Engine::Impl& e = Engine::Current().Internal();
  if (auto* b = dynamic_cast<Behaviour*>(c)) {
    if (b->_destroyNotified) return;
    // Set before any handler runs: from here on SetEnabled, RefreshBehaviour and StartRoutine do
    // nothing more for it, so OnDisable cannot revive it. Then come the routines, and OnDestroy
    // only if OnCreate ran.
    b->_destroyNotified = true;
    b->SetEnabledState(false);
    if (b->_routineCount > 0) e.routines.StopAllOf(b);
    if (b->_created) b->OnDestroy();
  }
  e.NotifyComponentDestroyed(c);
}

void SceneObject::NotifyDestroy() {
  // Marked first, so that handlers can no longer move this tree or remove single components from
  // it.
  _destroying = true;
  // Handlers may add children (and components) while this runs: by index, and again until
  // every child has been told.
  for (bool told = true; told;) {
    told = false;
    for (size_t i = 0; i < _children.size(); ++i)
      if (!_children[i]->_destroying) {
        _children[i]->NotifyDestroy();
        told = true;
      }
  }
  // Children have been told by now. This only notifies; the components stay allocated until the
  // destructor runs.
  for (size_t i = 0; i < _components.size(); ++i) NotifyComponentDestroy(_components[i].get());
  // The transform is a member, not an entry in _components, so the loop above misses it.
  Engine::Current().Internal().NotifyComponentDestroyed(&_transform);
}

void SceneObject::DestroyComponentNow(Component* c) {
  if (c == &_transform || _destroying) return;  // a destroy in progress frees it anyway
  auto has = [&] {
    return std::find_if(_components.begin(), _components.end(), [&](auto& p) { return p.get() == c; });
  };
  // A component that is not in this object's list is ignored.
  if (has() == _components.end()) return;
  Ref<SceneObject> alive(this);
  NotifyComponentDestroy(c);
  if (!alive) return;  // a handler destroyed the whole object, this component with it
  // Searched again because the handlers may have changed the list, which would leave an earlier
  // iterator invalid.
  auto it = has();
  if (it != _components.end()) {
    _components.erase(it);
    detail::ObjectTreeChanged();
  }
}
