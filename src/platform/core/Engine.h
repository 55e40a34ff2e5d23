#pragma once
// The engine instance: frame loop, time, scenes, templates, random numbers, log, overlay
// and the subsystems (physics, input, audio, drawing) that plug into the frame.
//
// One Engine exists at a time; Engine::Current() reaches it. State the game keeps in static
// members lives in RunScoped<T> and starts fresh with every new Engine, so each test begins
// from a new run.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"

// A part of the engine that takes a turn in the frame. Systems are made on first use
// through Engine::GetSystem<T>() and live as long as the engine.
class CloneContext;

class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  // Frame step 3: after the behaviours' PhysicsUpdate of one fixed step.
  virtual void FixedStep(float dt) {}
  // Frame step 4: deliver this frame's input.
  virtual void ProcessInput() {}
  // Frame step 8: draw.
  virtual void Render() {}
  // Frame end, after deferred destruction.
  virtual void EndFrame() {}
  // A component is about to be destroyed; drop anything that points at it.
  virtual void OnComponentDestroyed(Component* c) {}
  // Lower runs first within each step.
  virtual int Order() const { return 0; }
};

struct EngineOptions {
  float frameTime = 1.0f / 60.0f;  // headless fixed frame time
  float fixedStep = 0.02f;
  uint64_t seed = 1;
  bool headless = true;
};

class Log {
 public:
  enum class Level { Info, Warning, Error };
  struct Entry {
    Level level;
    std::string text;
  };
  static void Info(const std::string& text);
  static void Warning(const std::string& text);
  static void Error(const std::string& text);
  // Everything logged in this run, for tests and the end-of-run summary.
  static const std::vector<Entry>& Entries();
  static bool Contains(const std::string& text);
  static int ErrorCount();
  static void Clear();
  // Whether lines also go to stderr (default: warnings and errors only).
  static void SetEcho(bool info, bool problems);
};

class Time {
 public:
  static float DeltaTime();  // scaled; the fixed step inside physics callbacks
  static float UnscaledDeltaTime();
  static float FixedDeltaTime();
  static double TimeSinceStart();  // scaled game time
  static double UnscaledTime();
  static double RealtimeSinceStartup();
  static float TimeScale();
  static void SetTimeScale(float s);
  static long long FrameCount();
  // Wall-clock time in seconds; headless it advances with the frames.
  static double WallClock();
};

// The shared random generator (xoshiro256**), seedable, and version-4 GUIDs from it.
class Random {
 public:
  static void InitState(uint64_t seed);
  static float Range(float minInclusive, float maxInclusive);
  static int Range(int minInclusive, int maxExclusive);
  static float Value();  // [0, 1]
  static Vector3 OnUnitSphere();
  static Vector3 InsideUnitSphere();
  static Quaternion RotationUniform();
  static uint64_t NextU64();
  static std::string NewGuid();
};

class Application {
 public:
  static bool RunInBackground();
  static void SetRunInBackground(bool v);
  static int TargetFrameRate();
  static void SetTargetFrameRate(int fps);
  static int VSyncCount();
  static void SetVSyncCount(int n);
  static bool IsPaused();
  // Pause and resume (the window losing and regaining focus, or a test).
  static void SetPaused(bool paused);
  static Event<bool> pauseChanged;
  static void Quit();
  static bool QuitRequested();
  // Ends the run with an error (logged): something the game needs is missing, and going on
  // would crash or stall. The first reason is kept for the run's owner, which stops.
  static void Fail(const std::string& reason);
  static const std::string& Failure();  // "" while nothing failed
  // Folder of the player's own files (preferences, analytics outboxes).
  static std::string PersistentDataPath();
  static void SetPersistentDataPath(const std::string& path);
};

// A stored object from which copies are made. Templates are real objects kept outside every
// scene: never active, found by no lookup, and copied with Instantiate.
class TemplateStore {
 public:
  // Resource paths: LoadAll("Services") gives the templates stored under that path.
  void AddResource(const std::string& path, SceneObject* prototype);
  std::vector<SceneObject*> LoadAll(const std::string& path);
  // A new, empty prototype owned by the store.
  SceneObject* CreatePrototype(const std::string& name);
  // Prototypes loaded from files, by file path (the level-data loader fills this).
  SceneObject* FindByKey(const std::string& key) const;
  void SetKey(const std::string& key, SceneObject* prototype);
  std::function<std::vector<SceneObject*>(const std::string& path)> resourceSource;

  ~TemplateStore();
  void Clear();

 private:
  std::vector<std::unique_ptr<SceneObject>> _prototypes;
  std::multimap<std::string, SceneObject*> _resources;
  std::map<std::string, SceneObject*> _byKey;
};

// Per-run static state: reads as its initial value again in every new engine.
uint64_t CurrentRunId();
template <class T>
class RunScoped {
 public:
  explicit RunScoped(T initial = T()) : _initial(initial), _value(initial) {}
  T& Get() {
    if (_run != CurrentRunId()) {
      _value = _initial;
      _run = CurrentRunId();
    }
    return _value;
  }
  operator T&() { return Get(); }
  T* operator->() { return &Get(); }
  T& operator=(const T& v) { return Get() = v; }

 private:
  T _initial;
  T _value;
  uint64_t _run = 0;
};

class Engine {
 public:
  explicit Engine(EngineOptions options = {});
  ~Engine();
  static Engine& Current();
  static bool HasCurrent();

  // Runs one frame of the given real duration (the headless driver passes the fixed one).
  void Frame(float dt);
  void Frame() { Frame(_options.frameTime); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // Steps frames until pred holds or maxFrames have run; returns whether it held.
  bool RunUntil(const std::function<bool()>& pred, int maxFrames);
  const EngineOptions& Options() const { return _options; }

  SceneManager& Scenes() { return _scenes; }
  TemplateStore& Templates() { return _templates; }

  template <class S>
  S& GetSystem() {
    auto it = _systemsByType.find(typeid(S));
    if (it != _systemsByType.end()) return *static_cast<S*>(it->second);
    auto s = std::make_unique<S>();
    S* raw = s.get();
    AddSystem(typeid(S), std::move(s));
    return *raw;
  }
  template <class S>
  S* FindSystem() {
    auto it = _systemsByType.find(typeid(S));
    return it == _systemsByType.end() ? nullptr : static_cast<S*>(it->second);
  }

  // Lookups among the loaded scenes and the persistent set, in scene then hierarchy order.
  template <class T>
  T* FindFirstActive() {
    T* found = nullptr;
    ForEachActiveComponent([&](Component* c) {
      if (!found) found = dynamic_cast<T*>(c);
      return found == nullptr;
    });
    return found;
  }
  template <class T>
  std::vector<T*> FindAllActive() {
    std::vector<T*> out;
    ForEachActiveComponent([&](Component* c) {
      if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
      return true;
    });
    return out;
  }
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
  bool Constructing() const { return _constructing > 0; }

  // Immediate-mode overlay text, recorded each frame and drawn by the window if there is one.
  struct OverlayLabel {
    float left, top, width, height;
    int fontSize;
    Color color;
    std::string text;
  };
  void DrawOverlayLabel(const OverlayLabel& label);
  const std::vector<OverlayLabel>& OverlayLabels() const { return _overlay; }

  // Engine-internal.
  void RegisterBehaviour(Behaviour* b);
  void UnregisterBehaviour(Behaviour* b);
  void NotifyComponentDestroyed(Component* c);
  // Held while lifecycle callbacks run over a tree of objects (activation, destruction):
  // a handler's DestroyImmediate could free the tree under the walk, so those requests wait
  // until the outermost hold is released.
  void HoldDestroys();
  void ReleaseDestroys();
  void StopRoutinesOf(Behaviour* host);
  RoutineHandle StartRoutine(Behaviour* host, Routine routine);
  void StopRoutine(Behaviour* host, const RoutineHandle& h);
  bool InFixedStep() const { return _inFixedStep; }

  struct TimeState {
    float delta = 0, unscaledDelta = 0, fixedDelta = 0.02f, timeScale = 1;
    double time = 0, unscaledTime = 0, realtime = 0;
    long long frame = 0;
    double wallClockStart = 0;
  };
  TimeState& TimeData() { return _time; }

 private:
  void AddSystem(std::type_index t, std::unique_ptr<EngineSystem> s);
  void RunStarts();
  void RunRoutines();
  void ResumeRoutine(const std::shared_ptr<detail::RoutineState>& r);
  void FlushDestroyed();
  void DestroyTree(SceneObject* o);
  void CompactBehaviours();

  EngineOptions _options;
  SceneManager _scenes;
  TemplateStore _templates;
  std::vector<std::unique_ptr<EngineSystem>> _systems;
  std::map<std::type_index, EngineSystem*> _systemsByType;
  std::vector<Behaviour*> _behaviours;
  size_t _behaviourHoles = 0;
  std::vector<std::shared_ptr<detail::RoutineState>> _routines;
  unsigned long long _routineSeq = 0;
  std::vector<Ref<Object>> _pendingDestroy;
  int _destroyHolds = 0;
  std::vector<Ref<SceneObject>> _destroyAfter;  // asked for at once during a hold
  std::vector<OverlayLabel> _overlay;
  TimeState _time;
  float _fixedAccumulator = 0;
  bool _inFixedStep = false;
  int _constructing = 0;
};

inline Engine& engine() { return Engine::Current(); }
