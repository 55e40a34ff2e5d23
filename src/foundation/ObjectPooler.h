#pragma once
// Pools of copies of templates, reused instead of made anew, with an optional timed
// deactivation of a handed-out copy. Pre-made copies live under "Object Pools", a child of
// the persistent pooler; copies made on demand belong to the active scene and end with it.

#include <memory>
#include <vector>

#include "foundation/Singleton.h"
#include "platform/core/Ref.h"
#include "platform/core/SceneObject.h"

// One pool: the template it copies, and every copy made for it, in creation order
// (destroyed copies stay as empty entries and are skipped).
template <class T>
class PooledObject {
 public:
  explicit PooledObject(T* templ) : Template(templ) {}
  Ref<T> Template;  // identifies the pool
  std::vector<Ref<T>> list;
};

class ObjectPooler : public Singleton<ObjectPooler> {
 public:
  // Makes sure the template's pool holds at least `count` copies (when it holds fewer, adds
  // `count` more), inactive, at `position`, under the holder.
  template <class T>
  PooledObject<Component>* CreatePool(T* templ, int count, Vector3 position) {
    return InitItemPool(static_cast<Component*>(templ), mainPool(), position, count);
  }
  // An inactive copy moved to `position` and activated (a new one when none is free); with
  // showTime > 0 it is deactivated again after that many seconds of game time.
  template <class T>
  T* GetItemFromPoolAtPosition(T* templ, Vector3 position, float showTime = -1) {
    return dynamic_cast<T*>(GetItem(static_cast<Component*>(templ), position, showTime));
  }

  // All pools, in creation order.
  std::vector<std::unique_ptr<PooledObject<Component>>> pooledItems;

  static void Reflect(TypeBuilder<ObjectPooler>& t);

 private:
  Transform* mainPool();
  PooledObject<Component>* InitItemPool(Component* templ, Transform* parent, Vector3 position, int count = 1);
  PooledObject<Component>* FindPool(Component* templ) const;
  Component* GetItem(Component* templ, Vector3 position, float showTime);
  Component* MakeCopy(Component* templ, Vector3 position, Transform* parent) const;
  void ScheduleDisable(Component* entry, float showTime);

  Ref<Transform> _poolTransform;
};

class ObjectPoolerExtensions {
 public:
  template <class T>
  static T* GetPooledAtPosition(T* item, Vector3 position, float showTime = -1) {
    return ObjectPooler::Instance()->GetItemFromPoolAtPosition(item, position, showTime);
  }
};
