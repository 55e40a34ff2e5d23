#include "platform/core/Engine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/core/Registry.h"

namespace detail {
struct RoutineState {
  Routine::Handle handle;
  Behaviour* host = nullptr;
  unsigned long long seq = 0;
  long long waitFrame = 0;
  double waitUntil = 0;
  bool started = false;
  bool running = false;
  bool stopped = false;
  bool finished = false;
  ~RoutineState() {
    if (handle) handle.destroy();
  }
};
}  // namespace detail

namespace {
Engine* g_current = nullptr;
uint64_t g_runId = 0;

struct LogState {
  std::vector<Log::Entry> entries;
  bool echoInfo = false;
  bool echoProblems = true;
};
RunScoped<LogState> g_log;

struct AppState {
  bool runInBackground = true;
  int targetFrameRate = -1;
  int vsync = 1;
  bool paused = false;
  bool quit = false;
  std::string failure;
  std::string dataPath;
};
RunScoped<AppState> g_app;

struct RandomState {
  uint64_t s[4] = {1, 2, 3, 4};
};
RunScoped<RandomState> g_random;

double WallSeconds() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}
}  // namespace

uint64_t CurrentRunId() { return g_runId; }

// ---------------------------------------------------------------------------------------------
// Log

static void Append(Log::Level level, const std::string& text) {
  LogState& s = g_log.Get();
  s.entries.push_back({level, text});
  bool echo = level == Log::Level::Info ? s.echoInfo : s.echoProblems;
  if (echo) {
    const char* tag = level == Log::Level::Info ? "" : (level == Log::Level::Warning ? "warning: " : "error: ");
    std::fprintf(stderr, "%s%s\n", tag, text.c_str());
  }
}
void Log::Info(const std::string& text) { Append(Level::Info, text); }
void Log::Warning(const std::string& text) { Append(Level::Warning, text); }
void Log::Error(const std::string& text) { Append(Level::Error, text); }
const std::vector<Log::Entry>& Log::Entries() { return g_log.Get().entries; }
bool Log::Contains(const std::string& text) {
  for (auto& e : g_log.Get().entries)
    if (e.text.find(text) != std::string::npos) return true;
  return false;
}
int Log::ErrorCount() {
  int n = 0;
  for (auto& e : g_log.Get().entries) n += e.level == Level::Error;
  return n;
}
void Log::Clear() { g_log.Get().entries.clear(); }
void Log::SetEcho(bool info, bool problems) {
  g_log.Get().echoInfo = info;
  g_log.Get().echoProblems = problems;
}

// ---------------------------------------------------------------------------------------------
// Time

static Engine::TimeState& T() { return Engine::Current().TimeData(); }
float Time::DeltaTime() { return Engine::Current().InFixedStep() ? T().fixedDelta : T().delta; }
float Time::UnscaledDeltaTime() { return Engine::Current().InFixedStep() ? T().fixedDelta : T().unscaledDelta; }
float Time::FixedDeltaTime() { return T().fixedDelta; }
double Time::TimeSinceStart() { return T().time; }
double Time::UnscaledTime() { return T().unscaledTime; }
double Time::RealtimeSinceStartup() { return T().realtime; }
float Time::TimeScale() { return T().timeScale; }
void Time::SetTimeScale(float s) { T().timeScale = s < 0 ? 0 : s; }
long long Time::FrameCount() { return T().frame; }
double Time::WallClock() {
  Engine& e = Engine::Current();
  if (e.Options().headless) return e.TimeData().wallClockStart + e.TimeData().realtime;
  return WallSeconds();
}

// ---------------------------------------------------------------------------------------------
// Random: xoshiro256**, seeded through splitmix64.

static uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
static uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

void Random::InitState(uint64_t seed) {
  uint64_t x = seed;
  for (auto& v : g_random.Get().s) v = SplitMix(x);
}
uint64_t Random::NextU64() {
  uint64_t* s = g_random.Get().s;
  uint64_t result = Rotl(s[1] * 5, 7) * 9;
  uint64_t t = s[1] << 17;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = Rotl(s[3], 45);
  return result;
}
float Random::Value() { return static_cast<float>(NextU64() >> 40) / static_cast<float>((1ull << 24) - 1); }
float Random::Range(float lo, float hi) { return lo + (hi - lo) * Value(); }
int Random::Range(int lo, int hi) {
  if (hi <= lo) return lo;
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo);
  return lo + static_cast<int>(NextU64() % span);
}
Vector3 Random::InsideUnitSphere() {
  for (;;) {
    Vector3 v(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
    if (v.SqrMagnitude() <= 1.0f) return v;
  }
}
Vector3 Random::OnUnitSphere() {
  for (;;) {
    Vector3 v = InsideUnitSphere();
    float m = v.Magnitude();
    if (m > 1e-3f) return v / m;
  }
}
Quaternion Random::RotationUniform() {
  // Shoemake's method: uniform over SO(3).
  float u1 = Value(), u2 = Value() * 2 * Mathf::PI, u3 = Value() * 2 * Mathf::PI;
  float a = std::sqrt(1 - u1), b = std::sqrt(u1);
  return Quaternion(a * std::sin(u2), a * std::cos(u2), b * std::sin(u3), b * std::cos(u3)).Normalized();
}
std::string Random::NewGuid() {
  uint64_t hi = NextU64(), lo = NextU64();
  hi = (hi & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;  // version 4
  lo = (lo & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;  // variant 10
  char buf[40];
  std::snprintf(buf, sizeof buf, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(hi >> 32),
                static_cast<unsigned>((hi >> 16) & 0xFFFF), static_cast<unsigned>(hi & 0xFFFF),
                static_cast<unsigned>(lo >> 48), static_cast<unsigned long long>(lo & 0xFFFFFFFFFFFFull));
  return buf;
}

// ---------------------------------------------------------------------------------------------
// Application

Event<bool> Application::pauseChanged;
bool Application::RunInBackground() { return g_app.Get().runInBackground; }
void Application::SetRunInBackground(bool v) { g_app.Get().runInBackground = v; }
int Application::TargetFrameRate() { return g_app.Get().targetFrameRate; }
void Application::SetTargetFrameRate(int fps) { g_app.Get().targetFrameRate = fps; }
int Application::VSyncCount() { return g_app.Get().vsync; }
void Application::SetVSyncCount(int n) { g_app.Get().vsync = n; }
bool Application::IsPaused() { return g_app.Get().paused; }
void Application::SetPaused(bool paused) {
  if (g_app.Get().paused == paused) return;
  g_app.Get().paused = paused;
  if (Engine::HasCurrent()) {
    for (Behaviour* b : Engine::Current().FindAllActive<Behaviour>()) b->OnApplicationPause(paused);
  }
  pauseChanged.Invoke(paused);
}
void Application::Quit() { g_app.Get().quit = true; }
bool Application::QuitRequested() { return g_app.Get().quit; }
void Application::Fail(const std::string& reason) {
  auto& app = g_app.Get();
  if (app.failure.empty()) app.failure = reason.empty() ? "the run failed" : reason;
  Log::Error(reason);
}
const std::string& Application::Failure() { return g_app.Get().failure; }
std::string Application::PersistentDataPath() {
  AppState& a = g_app.Get();
  if (a.dataPath.empty()) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (xdg && *xdg)
      a.dataPath = std::string(xdg) + "/beamgame";
    else if (home && *home)
      a.dataPath = std::string(home) + "/.local/share/beamgame";
    else
      a.dataPath = ".beamgame";
  }
  return a.dataPath;
}
void Application::SetPersistentDataPath(const std::string& path) { g_app.Get().dataPath = path; }

// ---------------------------------------------------------------------------------------------
// Templates

TemplateStore::~TemplateStore() = default;

void TemplateStore::Clear() {
  _resources.clear();
  _byKey.clear();
  _prototypes.clear();
}

void TemplateStore::AddResource(const std::string& path, SceneObject* prototype) {
  _resources.emplace(path, prototype);
}

std::vector<SceneObject*> TemplateStore::LoadAll(const std::string& path) {
  std::vector<SceneObject*> out;
  auto range = _resources.equal_range(path);
  for (auto it = range.first; it != range.second; ++it) out.push_back(it->second);
  if (resourceSource)
    for (SceneObject* o : resourceSource(path))
      if (std::find(out.begin(), out.end(), o) == out.end()) out.push_back(o);
  return out;
}

SceneObject* TemplateStore::CreatePrototype(const std::string& name) {
  auto owned = std::unique_ptr<SceneObject>(new SceneObject());
  owned->_name = name;
  owned->_prototype = true;
  SceneObject* raw = owned.get();
  _prototypes.push_back(std::move(owned));
  return raw;
}

SceneObject* TemplateStore::FindByKey(const std::string& key) const {
  auto it = _byKey.find(key);
  return it == _byKey.end() ? nullptr : it->second;
}

void TemplateStore::SetKey(const std::string& key, SceneObject* prototype) { _byKey[key] = prototype; }

// ---------------------------------------------------------------------------------------------
// Routine plumbing

Routine::Routine(Handle h) : _state(std::make_shared<detail::RoutineState>()) { _state->handle = h; }
Routine::Routine(Routine&& o) noexcept = default;
Routine& Routine::operator=(Routine&& o) noexcept = default;
Routine::~Routine() = default;
std::shared_ptr<detail::RoutineState> Routine::TakeState() { return std::move(_state); }
void Routine::promise_type::unhandled_exception() {
  Log::Error("a timed routine threw an exception");
  std::abort();
}
bool RoutineHandle::IsRunning() const {
  auto s = _state.lock();
  return s && !s->stopped && !s->finished;
}

// ---------------------------------------------------------------------------------------------
// Engine

Engine::Engine(EngineOptions options) : _options(options) {
  if (g_current) {
    std::fprintf(stderr, "fatal: a second Engine was created while one exists\n");
    std::abort();
  }
  g_current = this;
  ++g_runId;
  _time.fixedDelta = options.fixedStep;
  _time.wallClockStart = options.headless ? 1.7e9 : WallSeconds();
  Random::InitState(options.seed);
}

Engine::~Engine() {
  // Scenes first, while the systems that hold their bodies, sounds and drawables still exist.
  // Destroy handlers may make new objects (in a new scene or the persistent set): repeat.
  Scene* p = _scenes.PersistentScene();
  while (_scenes.SceneCount() > 0 || !p->Roots().empty()) {
    _scenes.UnloadAllNow();
    while (!p->Roots().empty()) DestroyImmediate(p->Roots().back().get());
  }
  _routines.clear();
  _templates.Clear();
  // A system going away must not be found by the ones that go after it.
  for (auto it = _systems.rbegin(); it != _systems.rend(); ++it) {
    for (auto m = _systemsByType.begin(); m != _systemsByType.end(); ++m)
      if (m->second == it->get()) {
        _systemsByType.erase(m);
        break;
      }
    it->reset();
  }
  _systems.clear();
  g_current = nullptr;
}

Engine& Engine::Current() {
  if (!g_current) {
    std::fprintf(stderr, "fatal: no Engine exists\n");
    std::abort();
  }
  return *g_current;
}

bool Engine::HasCurrent() { return g_current != nullptr; }

void Engine::AddSystem(std::type_index t, std::unique_ptr<EngineSystem> s) {
  _systemsByType[t] = s.get();
  _systems.push_back(std::move(s));
  std::stable_sort(_systems.begin(), _systems.end(), [](auto& a, auto& b) { return a->Order() < b->Order(); });
}

bool Engine::RunUntil(const std::function<bool()>& pred, int maxFrames) {
  for (int i = 0; i < maxFrames; ++i) {
    if (pred()) return true;
    Frame();
  }
  return pred();
}

void Engine::RegisterBehaviour(Behaviour* b) {
  if (b->_registryIndex >= 0) return;
  b->_registryIndex = static_cast<int>(_behaviours.size());
  _behaviours.push_back(b);
}

void Engine::UnregisterBehaviour(Behaviour* b) {
  if (b->_registryIndex < 0) return;
  _behaviours[static_cast<size_t>(b->_registryIndex)] = nullptr;
  b->_registryIndex = -1;
  ++_behaviourHoles;
}

void Engine::CompactBehaviours() {
  if (_behaviourHoles < 64 && _behaviourHoles * 4 < _behaviours.size()) return;
  size_t w = 0;
  for (size_t r = 0; r < _behaviours.size(); ++r) {
    if (!_behaviours[r]) continue;
    _behaviours[w] = _behaviours[r];
    _behaviours[w]->_registryIndex = static_cast<int>(w);
    ++w;
  }
  _behaviours.resize(w);
  _behaviourHoles = 0;
}

void Engine::NotifyComponentDestroyed(Component* c) {
  for (auto& s : _systems) s->OnComponentDestroyed(c);
}

void Engine::ForEachActiveComponent(const std::function<bool(Component*)>& visit) {
  bool go = true;
  std::function<void(SceneObject*)> walk = [&](SceneObject* o) {
    if (!go || !o->ActiveSelf()) return;
    for (auto& c : o->Components()) {
      if (!visit(c.get())) {
        go = false;
        return;
      }
    }
    for (size_t i = 0; i < o->Children().size() && go; ++i) walk(o->Children()[i].get());
  };
  _scenes.ForEachLoaded([&](Scene& s) {
    for (size_t i = 0; i < s.Roots().size() && go; ++i) walk(s.Roots()[i].get());
  });
}

void Engine::RunStarts() {
  for (size_t i = 0; i < _behaviours.size(); ++i) {
    Behaviour* b = _behaviours[i];
    if (b && !b->_started && b->_enabledState) {
      b->_started = true;
      b->Start();
    }
  }
}

void Engine::Frame(float dt) {
  _time.frame++;
  _time.unscaledDelta = dt;
  _time.delta = dt * _time.timeScale;
  _time.time += _time.delta;
  _time.unscaledTime += dt;
  _time.realtime += dt;

  // 1. scene requests made in earlier frames
  _scenes.ProcessDue(_time.frame);
  // 2. first-frame callbacks
  RunStarts();
  // 3. fixed steps
  _fixedAccumulator += _time.delta;
  const float fixed = _time.fixedDelta;
  while (_fixedAccumulator >= fixed - 1e-6f) {
    _fixedAccumulator -= fixed;
    _inFixedStep = true;
    for (size_t i = 0; i < _behaviours.size(); ++i) {
      Behaviour* b = _behaviours[i];
      if (b && b->_started && b->_enabledState) b->PhysicsUpdate();
    }
    for (size_t i = 0; i < _systems.size(); ++i) _systems[i]->FixedStep(fixed);
    _inFixedStep = false;
  }
  // 4. input
  for (size_t i = 0; i < _systems.size(); ++i) _systems[i]->ProcessInput();
  // 5. per-frame
  for (size_t i = 0; i < _behaviours.size(); ++i) {
    Behaviour* b = _behaviours[i];
    if (b && b->_started && b->_enabledState) b->Update();
  }
  // 6. routines
  RunRoutines();
  // 7. after the frame's updates
  for (size_t i = 0; i < _behaviours.size(); ++i) {
    Behaviour* b = _behaviours[i];
    if (b && b->_started && b->_enabledState) b->PostUpdate();
  }
  // 8. overlay and drawing
  _overlay.clear();
  for (size_t i = 0; i < _behaviours.size(); ++i) {
    Behaviour* b = _behaviours[i];
    if (b && b->_enabledState) b->OnOverlay();
  }
  for (size_t i = 0; i < _systems.size(); ++i) _systems[i]->Render();
  // 9. deferred destruction
  FlushDestroyed();
  for (size_t i = 0; i < _systems.size(); ++i) _systems[i]->EndFrame();
  CompactBehaviours();
}

void Engine::DrawOverlayLabel(const OverlayLabel& label) { _overlay.push_back(label); }

void Engine::Destroy(Object* o) {
  if (o) _pendingDestroy.emplace_back(o);
}

void Engine::FlushDestroyed() {
  while (!_pendingDestroy.empty()) {
    std::vector<Ref<Object>> batch;
    batch.swap(_pendingDestroy);
    for (auto& r : batch) {
      Object* o = r.Get();
      if (!o) continue;
      if (auto* so = dynamic_cast<SceneObject*>(o))
        DestroyImmediate(so);
      else if (auto* c = dynamic_cast<Component*>(o)) {
        if (!c->GetObject()) continue;
        HoldDestroys();
        c->GetObject()->DestroyComponentNow(c);
        ReleaseDestroys();
      }
    }
  }
}

void Engine::DestroyImmediate(SceneObject* o) {
  // Asked from a handler of its own destruction (or a parent's): the destroy already under
  // way frees it once its callbacks are done.
  if (!o || o->BeingDestroyed()) return;
  if (_destroyHolds > 0) {
    _destroyAfter.emplace_back(o);
    return;
  }
  HoldDestroys();
  DestroyTree(o);
  ReleaseDestroys();
}

void Engine::HoldDestroys() { ++_destroyHolds; }

void Engine::ReleaseDestroys() {
  if (--_destroyHolds > 0) return;
  while (!_destroyAfter.empty()) {
    Ref<SceneObject> next = _destroyAfter.front();
    _destroyAfter.erase(_destroyAfter.begin());
    if (next) DestroyImmediate(next.Get());
  }
}

void Engine::DestroyTree(SceneObject* o) {
  Ref<SceneObject> alive(o);
  o->NotifyDestroy();
  if (!alive) return;
  std::vector<std::unique_ptr<SceneObject>>* list = nullptr;
  if (SceneObject* p = o->ParentObject())
    list = &p->_children;
  else if (o->_scene)
    list = &o->_scene->_roots;
  if (!list) return;
  auto it = std::find_if(list->begin(), list->end(), [&](auto& u) { return u.get() == o; });
  if (it == list->end()) return;
  std::unique_ptr<SceneObject> owned = std::move(*it);
  list->erase(it);
  owned.reset();
}

void Engine::BeginConstruction() { ++_constructing; }

namespace {
std::vector<Ref<SceneObject>>& PendingConstructed() {
  static std::vector<Ref<SceneObject>> v;
  return v;
}
}  // namespace

void Engine::EndConstruction(const std::vector<SceneObject*>& roots) {
  for (SceneObject* r : roots) PendingConstructed().emplace_back(r);
  if (--_constructing > 0) return;
  std::vector<Ref<SceneObject>> todo;
  todo.swap(PendingConstructed());
  for (auto& r : todo)
    if (SceneObject* o = r.Get()) o->RefreshLifecycle();
}

SceneObject* Engine::CopyTree(const SceneObject* src, Transform* parent,
                              const std::function<SceneObject*(const std::string&)>& makeRoot, CloneContext& ctx,
                              std::vector<std::pair<const Component*, Component*>>& pairs) {
  SceneObject* dst = parent || !makeRoot ? SceneObject::Create(src->Name(), parent) : makeRoot(src->Name());
  dst->SetLayer(src->Layer());
  dst->SetActive(src->ActiveSelf());
  ctx.map[src] = dst;
  ctx.map[src->GetTransform()] = dst->GetTransform();
  const Transform* st = src->GetTransform();
  dst->GetTransform()->SetLocalPosition(st->LocalPosition());
  dst->GetTransform()->SetLocalRotation(st->LocalRotation());
  dst->GetTransform()->SetLocalScale(st->LocalScale());
  for (auto& c : src->Components()) {
    const TypeInfo* ti = Registry::Get().TypeOf(c.get());
    if (!ti || !ti->create) {
      Log::Error("copy of " + src->Path() + ": component " + Registry::DemangledName(typeid(*c)) +
                 " is not registered and is left out");
      continue;
    }
    Component* nc = dst->AttachComponent(ti->create());
    if (auto* sb = dynamic_cast<const Behaviour*>(c.get())) static_cast<Behaviour*>(nc)->SetEnabled(sb->Enabled());
    ctx.map[c.get()] = nc;
    pairs.emplace_back(c.get(), nc);
  }
  for (auto& ch : src->Children()) CopyTree(ch.get(), dst->GetTransform(), makeRoot, ctx, pairs);
  return dst;
}

SceneObject* Engine::Instantiate(const SceneObject* original, Transform* parent) {
  if (!original) return nullptr;
  const Transform* t = original->GetTransform();
  return Instantiate(original, t->Position(), t->Rotation(), parent);
}

SceneObject* Engine::Instantiate(const SceneObject* original, Vector3 position, Quaternion rotation,
                                 Transform* parent) {
  if (!original) return nullptr;
  BeginConstruction();
  CloneContext ctx;
  std::vector<std::pair<const Component*, Component*>> pairs;
  SceneObject* root = CopyTree(original, parent, nullptr, ctx, pairs);
  for (auto& [s, d] : pairs) Registry::Get().CopyFields(s, d, ctx);
  root->GetTransform()->SetPosition(position);
  root->GetTransform()->SetRotation(rotation);
  EndConstruction({root});
  return root;
}

// ---------------------------------------------------------------------------------------------
// Routines

RoutineHandle Engine::StartRoutine(Behaviour* host, Routine routine) {
  if (!routine.Valid()) {
    Log::Error("a timed routine can be started only once");
    return {};
  }
  if (!host || !host->GetObject() || !host->GetObject()->ActiveInHierarchy()) {
    Log::Error("a timed routine cannot start on an inactive object");
    return {};
  }
  // Its routines were stopped already; one started now would outlive it.
  if (host->_destroyNotified) {
    Log::Error("a timed routine cannot start on a component being destroyed");
    return {};
  }
  auto state = routine.TakeState();
  state->host = host;
  state->seq = ++_routineSeq;
  state->started = true;
  host->_routineCount++;
  _routines.push_back(state);
  RoutineHandle h(state);
  ResumeRoutine(state);
  return h;
}

void Engine::ResumeRoutine(const std::shared_ptr<detail::RoutineState>& r) {
  r->running = true;
  r->handle.resume();
  r->running = false;
  if (!r->stopped && !r->handle.done()) {
    auto& w = r->handle.promise().wait;
    r->waitFrame = _time.frame;
    if (w.kind == RoutineWait::Kind::Seconds) r->waitUntil = _time.time + w.seconds;
    return;
  }
  if (!r->finished) {
    r->finished = true;
    r->host->_routineCount--;
  }
  r->handle.destroy();
  r->handle = {};
}

void Engine::StopRoutine(Behaviour* host, const RoutineHandle& h) {
  auto s = h.State().lock();
  if (!s || s->host != host || s->finished) return;
  // The host may be going away: settle its count now, free the frame once it is not running.
  s->stopped = true;
  s->finished = true;
  host->_routineCount--;
  if (!s->running && s->handle) {
    s->handle.destroy();
    s->handle = {};
  }
}

void Engine::StopRoutinesOf(Behaviour* host) {
  for (size_t i = 0; i < _routines.size(); ++i) {
    auto& s = _routines[i];
    if (s->host == host && !s->finished) StopRoutine(host, RoutineHandle(s));
  }
}

void Engine::RunRoutines() {
  size_t n = _routines.size();
  for (size_t i = 0; i < n && i < _routines.size(); ++i) {
    std::shared_ptr<detail::RoutineState> r = _routines[i];
    if (r->finished || r->stopped || r->waitFrame >= _time.frame || !r->handle) continue;
    auto& w = r->handle.promise().wait;
    bool due = false;
    switch (w.kind) {
      case RoutineWait::Kind::None:
      case RoutineWait::Kind::NextFrame:
        due = true;
        break;
      case RoutineWait::Kind::Seconds:
        due = _time.time + 1e-7 >= r->waitUntil;
        break;
      case RoutineWait::Kind::Until:
        due = !w.done || w.done();
        break;
    }
    if (due) ResumeRoutine(r);
  }
  _routines.erase(std::remove_if(_routines.begin(), _routines.end(), [](auto& r) { return r->finished; }),
                  _routines.end());
}
