#pragma once
// Engine-internal: the engine's state behind Engine::Impl and the hooks the object model
// calls. Included only by the core's own units.

#include <cstdint>
#include <map>
#include <memory>
#include <typeindex>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/RoutineScheduler.h"
#include "platform/core/TemplateStore.h"

namespace detail {
// Starts the next run: every RunScoped value reads as its initial one again.
void BeginNewRun();
double WallSeconds();
// Called by every change to the object tree that a walk over it could see: objects and
// components added or removed, objects moved, switched on or off, scenes added or removed.
void ObjectTreeChanged();
unsigned long long ObjectTreeVersion();
}  // namespace detail

struct Engine::Impl {
  explicit Impl(EngineOptions o) : options(o), routines(time) {}

  void RegisterBehaviour(Behaviour* b);
  void UnregisterBehaviour(Behaviour* b);
  void NotifyComponentDestroyed(Component* c);
  // Held while lifecycle callbacks run over a tree of objects (activation, destruction):
  // a handler's DestroyImmediate could free the tree under the walk, so those requests wait
  // until the outermost hold is released.
  void HoldDestroys() { ++destroyHolds; }
  void ReleaseDestroys();

  void RunStarts();
  void FlushDestroyed();
  void DestroyTree(SceneObject* o);
  void CompactBehaviours();

  EngineOptions options;
  TimeState time;
  SceneManager scenes;
  TemplateStore templates;
  std::vector<std::unique_ptr<EngineSystem>> systems;
  std::map<std::type_index, EngineSystem*> systemsByType;
  // Behaviours by Behaviour::CallbackList, each in the order they were added; a gone one
  // leaves a hole until the list is compacted at the end of a frame. A bit per slot says
  // whether its callback may run now (enabled, and started or not as the list needs), so
  // that a pass skips the disabled ones without reading them: they lie all over the heap,
  // and a level's disabled behaviours (ragdolls waiting to fall) outnumber the rest.
  struct BehaviourList {
    std::vector<Behaviour*> items;
    std::vector<uint64_t> live;  // bit i for items[i]
    size_t holes = 0;
    bool Live(size_t i) const { return (live[i >> 6] >> (i & 63)) & 1u; }
    void SetLive(size_t i, bool on) {
      uint64_t bit = uint64_t{1} << (i & 63);
      live[i >> 6] = on ? live[i >> 6] | bit : live[i >> 6] & ~bit;
    }
    void Push(Behaviour* b, bool on) {
      if (items.size() % 64 == 0) live.push_back(0);
      items.push_back(b);
      SetLive(items.size() - 1, on);
    }
    // The first live slot at or after i, or items.size().
    size_t NextLive(size_t i) const;
  };
  BehaviourList lists[Behaviour::kCallbackListCount];
  void Drop(Behaviour* b, int list);
  // Brings the behaviour's slots in line with its enabled and started state.
  void RefreshSlots(Behaviour* b);
  static bool LiveIn(bool enabled, bool started, int list);
  // Calls `call` on every started, enabled behaviour of the list; those whose callback turned
  // out to be the empty default leave the list.
  template <class F>
  void RunList(int list, F&& call);
  RoutineScheduler routines;
  std::vector<Ref<Object>> pendingDestroy;
  int destroyHolds = 0;
  std::vector<Ref<SceneObject>> destroyAfter;  // asked for at once during a hold
  std::vector<Ref<SceneObject>> constructed;   // roots whose lifecycle waits for the construction
  std::vector<OverlayLabel> overlay;
  // Kept answers of FindFirstActive and FindAllActive, by lookup slot.
  std::vector<std::unique_ptr<Lookup>> firstLookups, allLookups;
  float fixedAccumulator = 0;
  bool inFixedStep = false;
  int constructing = 0;
};
