/*
 * Hands out copies of a template component and takes them back simply by their being inactive;
 * there is no release call. GetItem finds the template's pool or creates it, reuses the first live
 * inactive copy, and otherwise makes another and adds it to the same list. Pools are matched by
 * the template's pointer, so two components of one object have separate pools.
 */
#include "foundation/ObjectPooler.h"

#include "foundation/CoroutineHelper.h"
#include "platform/core/Assert.h"
#include "platform/core/Engine.h"

Transform* ObjectPooler::mainPool() {
  // Made on first use, and again if the holder has been destroyed, since the handle then reads as
  // empty.
  if (!_poolTransform) {
    SceneObject* holder = SceneObject::Create("Object Pools", GetTransform());
    _poolTransform.Reset(holder->GetTransform());
  }
  return _poolTransform.Get();
}

PooledObject<Component>* ObjectPooler::FindPool(Component* templ) const {
  for (auto& p : pooledItems)
    if (p->Template.Get() == templ) return p.get();
  return nullptr;
}

Component* ObjectPooler::MakeCopy(Component* templ, Vector3 position, Transform* parent) const {
  SceneObject* src = templ->GetObject();
  SceneObject* copy = Engine::Current().Instantiate(src, position, src->GetTransform()->Rotation(), parent);
  if (!copy) return nullptr;
  if (templ == src->GetTransform()) return copy->GetTransform();
  // The copy's components are in the template's order.
  const auto& from = src->Components();
  const auto& to = copy->Components();
  for (size_t i = 0; i < from.size() && i < to.size(); ++i)
    if (from[i].get() == templ) {
      const Component &made = *to[i], &wanted = *templ;  // typeid of plain references: nothing to evaluate
      GAME_ASSERT(typeid(made) == typeid(wanted), "a pooled copy's component is the template's, at its place");
      return to[i].get();
    }
  return nullptr;
}

PooledObject<Component>* ObjectPooler::InitItemPool(Component* templ, Transform* parent, Vector3 position, int count) {
  PooledObject<Component>* pool = FindPool(templ);
  bool found = pool != nullptr;
  std::unique_ptr<PooledObject<Component>> fresh;
  if (!found) {
    fresh = std::make_unique<PooledObject<Component>>(templ);
    pool = fresh.get();
  }
  // Counts every entry, destroyed ones included. A pool of 3 asked for 5 gets 5 more and ends with
  // 8; a negative count is taken as 0, so the unsigned comparison cannot wrap.
  if (!found || pool->list.size() < static_cast<size_t>(count < 0 ? 0 : count)) {
    for (int i = 0; i < count; ++i) {
      Component* c = MakeCopy(templ, position, parent);
      if (!c) break;
      c->GetObject()->SetActive(false);
      pool->list.emplace_back(c);
    }
  }
  // A new pool is listed only once its copies exist, so FindPool does not see it during the loop
  // above.
  if (fresh) pooledItems.push_back(std::move(fresh));
  return pool;
}

void ObjectPooler::ScheduleDisable(Component* entry, float showTime) {
  if (showTime > 0) StartRoutine(CoroutineHelper::DelayedDisableObject(Ref<Component>(entry), showTime));
}

Component* ObjectPooler::GetItem(Component* templ, Vector3 position, float showTime) {
  PooledObject<Component>* pool = FindPool(templ);
  // The first request makes one inactive copy, which the loop below then picks up.
  if (!pool) pool = CreatePool(templ, 1, position);
  for (size_t i = 0; i < pool->list.size(); ++i) {
    Component* entry = pool->list[i].Get();
    if (!entry || entry->GetObject()->ActiveInHierarchy()) continue;
    // Placed before activation, so whatever runs on activation sees the new position.
    entry->GetTransform()->SetPosition(position);
    entry->GetObject()->SetActive(true);
    ScheduleDisable(entry, showTime);
    return entry;
  }
  Component* c = MakeCopy(templ, position, nullptr);
  if (!c) return nullptr;
  // Listed like the pre-made ones, so it can be reused after it is deactivated.
  pool->list.emplace_back(c);
  c->GetObject()->SetActive(true);
  ScheduleDisable(c, showTime);
  return c;
}

void ObjectPooler::Reflect(TypeBuilder<ObjectPooler>&) {}
