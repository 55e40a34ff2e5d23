#pragma once
// The engine instance: the frame loop, scenes, templates, the overlay and the systems
// (physics, input, audio, drawing) that plug into the frame.
//
// One Engine exists at a time; Engine::Current() reaches it. State the game keeps in static
// members lives in RunScoped<T> and starts fresh with every new Engine, so each test begins
// from a new run.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/core/EngineSystem.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"

class CloneContext;
class TemplateStore;

struct EngineOptions {
  float frameTime = 1.0f / 60.0f;  // headless fixed frame time
  float fixedStep = 0.02f;
  uint64_t seed = 1;
  bool headless = true;
};

class Engine {
 public:
  // Physics steps one frame may run at most; the time beyond is dropped.
  static constexpr int kMaxFixedStepsPerFrame = 8;
  explicit Engine(EngineOptions options = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  static Engine& Current();
  static bool HasCurrent();

  // Runs one frame of the given real duration (the headless driver passes the fixed one).
  void Frame(float dt);
  void Frame() { Frame(Options().frameTime); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // Steps frames until pred holds or maxFrames have run; returns whether it held.
  bool RunUntil(const std::function<bool()>& pred, int maxFrames);
  const EngineOptions& Options() const;

  SceneManager& Scenes();
  TemplateStore& Templates();

  // Systems are added once, when the game or a test starts; adding one twice gives the first.
  template <class S, class... A>
  S& AddSystem(A&&... args) {
    if (S* s = FindSystem<S>()) return *s;
    auto s = std::make_unique<S>(std::forward<A>(args)...);
    S* raw = s.get();
    AddSystemOf(typeid(S), std::move(s));
    return *raw;
  }
  // A system that was never added is a fault of the start-up code: reported by name, fatal.
  template <class S>
  S& GetSystem() {
    if (S* s = FindSystem<S>()) return *s;
    MissingSystem(typeid(S));
  }
  template <class S>
  S* FindSystem() {
    return static_cast<S*>(FindSystemOf(typeid(S)));
  }

  // Lookups among the loaded scenes and the persistent set, in scene then hierarchy order.
  // Each answer is kept until the object tree next changes (an object or component added or
  // removed, moved, or switched on or off): the game asks the same questions every frame.
  template <class T>
  T* FindFirstActive() {
    Lookup& l = LookupOf(LookupSlot<T>(), false);
    if (l.version != TreeStructureVersion()) {
      T* found = nullptr;
      ForEachActiveComponent([&](Component* c) {
        if (!found) found = dynamic_cast<T*>(c);
        return found == nullptr;
      });
      l.found.assign(1, found);
      l.version = TreeStructureVersion();
    }
    return static_cast<T*>(l.found.front());
  }
  template <class T>
  std::vector<T*> FindAllActive() {
    Lookup& l = LookupOf(LookupSlot<T>(), true);
    if (l.version != TreeStructureVersion()) {
      l.found.clear();
      ForEachActiveComponent([&](Component* c) {
        if (auto* t = dynamic_cast<T*>(c)) l.found.push_back(t);
        return true;
      });
      l.version = TreeStructureVersion();
    }
    std::vector<T*> out;
    out.reserve(l.found.size());
    for (void* p : l.found) out.push_back(static_cast<T*>(p));
    return out;
  }
  // Whether those lookups can find the component: its object and every parent of it are
  // switched on, in a loaded scene or the persistent set.
  bool CanFind(const Component* c) const;
  // Visits every component on active objects; the visitor returns false to stop.
  void ForEachActiveComponent(const std::function<bool(Component*)>& visit);

  // Deferred to the end of the frame.
  void Destroy(Object* o);
  void DestroyImmediate(SceneObject* o);
  // Copies an object (a template or a live object) with its components and children.
  SceneObject* Instantiate(const SceneObject* original, Transform* parent = nullptr);
  SceneObject* Instantiate(const SceneObject* original, Vector3 position, Quaternion rotation,
                           Transform* parent = nullptr);
  // The copying step itself: the objects and components of `src` (fields not yet copied; the
  // pairs say what to copy from where). A root without a parent comes from `makeRoot`, or goes
  // into the active scene when none is given.
  static SceneObject* CopyTree(const SceneObject* src, Transform* parent,
                               const std::function<SceneObject*(const std::string&)>& makeRoot, CloneContext& ctx,
                               std::vector<std::pair<const Component*, Component*>>& pairs);

  // While a construction is open, adding components and objects runs no lifecycle callbacks;
  // closing the outermost one runs them for the given roots (level loading uses this).
  void BeginConstruction();
  void EndConstruction(const std::vector<SceneObject*>& roots);
  bool Constructing() const;

  // Immediate-mode overlay text, recorded each frame and drawn by the window if there is one.
  struct OverlayLabel {
    float left, top, width, height;
    int fontSize;
    Color color;
    std::string text;
  };
  void DrawOverlayLabel(const OverlayLabel& label);
  const std::vector<OverlayLabel>& OverlayLabels() const;

  bool InFixedStep() const;
  struct TimeState {
    float delta = 0, unscaledDelta = 0, fixedDelta = 0.02f, timeScale = 1;
    double time = 0, unscaledTime = 0, realtime = 0;
    long long frame = 0;
    double wallClockStart = 0;
  };
  TimeState& TimeData();

  // The engine's own bookkeeping (behaviour registry, routines, destroy holds), for the
  // core's units; its definition is in EngineInternal.h.
  struct Impl;
  Impl& Internal() { return *_impl; }

 private:
  // A lookup's answer (the T* values, as void*) and the tree version it was found at.
  struct Lookup {
    unsigned long long version = ~0ull;
    std::vector<void*> found;
  };
  // One slot per looked-up type, numbered on first use.
  template <class T>
  static int LookupSlot() {
    static const int slot = NextLookupSlot();
    return slot;
  }
  static int NextLookupSlot();
  Lookup& LookupOf(int slot, bool all);
  // Changes with every change to what a walk over the loaded objects would visit.
  static unsigned long long TreeStructureVersion();

  EngineSystem* FindSystemOf(std::type_index t) const;
  void AddSystemOf(std::type_index t, std::unique_ptr<EngineSystem> s);
  [[noreturn]] static void MissingSystem(const std::type_info& t);

  std::unique_ptr<Impl> _impl;
};

inline Engine& engine() { return Engine::Current(); }
