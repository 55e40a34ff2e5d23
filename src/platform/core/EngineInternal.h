#pragma once
// Engine-internal: the engine's state behind Engine::Impl and the hooks the object model
// calls. Included only by the core's own units.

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
  std::vector<Behaviour*> behaviours;
  size_t behaviourHoles = 0;
  RoutineScheduler routines;
  std::vector<Ref<Object>> pendingDestroy;
  int destroyHolds = 0;
  std::vector<Ref<SceneObject>> destroyAfter;  // asked for at once during a hold
  std::vector<Ref<SceneObject>> constructed;   // roots whose lifecycle waits for the construction
  std::vector<OverlayLabel> overlay;
  float fixedAccumulator = 0;
  bool inFixedStep = false;
  int constructing = 0;
};
