/*
 * Runs the game one frame at a time and owns what takes part in it: scenes, systems, behaviours,
 * routines and overlay labels. Behaviours sit in one list per callback, with a live bit per slot,
 * and Frame walks these lists between the system phases. Removals leave holes that are closed at
 * the end of the frame, so a walk in progress keeps valid indexes. Destruction is queued or held
 * back while destroy handlers run, and lifecycle callbacks of new objects wait until the outermost
 * construction closes.
 */
#include "platform/core/Engine.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/core/Application.h"
#include "platform/core/Assert.h"
#include "platform/core/EngineInternal.h"
#include "platform/core/FileRead.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Registry.h"

namespace {
// Set by the constructor and cleared at the end of the destructor's work, so handlers that run
// during teardown can still reach the engine.
Engine* g_current = nullptr;
}  // namespace

double detail::WallSeconds() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

// ---------------------------------------------------------------------------------------------
// Start and end of a run

Engine::Engine(EngineOptions options) : _impl(std::make_unique<Impl>(options)) {
  if (g_current) {
    std::fprintf(stderr, "fatal: a second Engine was created while one exists\n");
    std::abort();
  }
  g_current = this;
  // Every file the game writes reports a failed write; a file-size limit must be one of them.
  IgnoreFileSizeSignal();
  detail::BeginNewRun();
  _impl->time.fixedDelta = options.fixedStep;
  // A headless run starts at a constant wall-clock time, so its results don't vary with the moment
  // it is started.
  _impl->time.wallClockStart = options.headless ? 1.7e9 : detail::WallSeconds();
  Random::InitState(options.seed);
}

Engine::~Engine() {
  Impl& m = *_impl;
  // Scenes first, while the systems that hold their bodies, sounds and drawables still exist.
  // Destroy handlers may make new objects (in a new scene or the persistent set): repeat.
  Scene* p = m.scenes.PersistentScene();
  while (m.scenes.SceneCount() > 0 || !p->Roots().empty()) {
    m.scenes.UnloadAllNow();
    while (!p->Roots().empty()) DestroyImmediate(p->Roots().back().get());
  }
  m.routines.Clear();
  m.templates.Clear();
  // A system going away must not be found by the ones that go after it.
  for (auto it = m.systems.rbegin(); it != m.systems.rend(); ++it) {
    for (auto s = m.systemsByType.begin(); s != m.systemsByType.end(); ++s)
      if (s->second == it->get()) {
        // The map is keyed by type, so the entry is searched for by pointer. The search ends here
        // because erasing invalidates s.
        m.systemsByType.erase(s);
        break;
      }
    it->reset();
  }
  m.systems.clear();
  g_current = nullptr;
  Log::Flush();
}

Engine& Engine::Current() {
  if (!g_current) {
    std::fprintf(stderr, "fatal: no Engine exists\n");
    std::abort();
  }
  return *g_current;
}

bool Engine::HasCurrent() { return g_current != nullptr; }

const EngineOptions& Engine::Options() const { return _impl->options; }
SceneManager& Engine::Scenes() { return _impl->scenes; }
TemplateStore& Engine::Templates() { return _impl->templates; }
bool Engine::Constructing() const { return _impl->constructing > 0; }
bool Engine::InFixedStep() const { return _impl->inFixedStep; }
Engine::TimeState& Engine::TimeData() { return _impl->time; }

// ---------------------------------------------------------------------------------------------
// Systems

EngineSystem* Engine::FindSystemOf(std::type_index t) const {
  // Matches the exact type given when the system was added: one added as a derived class is not
  // found under its base.
  auto it = _impl->systemsByType.find(t);
  return it == _impl->systemsByType.end() ? nullptr : it->second;
}

void Engine::AddSystemOf(std::type_index t, std::unique_ptr<EngineSystem> s) {
  // The raw pointer stays good through the sort below, which moves the owning pointers and not the
  // systems. Systems with equal Order() keep the order they were added in.
  _impl->systemsByType[t] = s.get();
  _impl->systems.push_back(std::move(s));
  std::stable_sort(_impl->systems.begin(), _impl->systems.end(),
                   [](auto& a, auto& b) { return a->Order() < b->Order(); });
}

void Engine::MissingSystem(const std::type_info& t) {
  Log::Fatal("the engine system " + Registry::DemangledName(t) +
             " is used but was never added; add it where the game or the test starts");
}

// ---------------------------------------------------------------------------------------------
// Behaviours

bool Engine::Impl::LiveIn(bool enabled, bool started, int k) {
  // A behaviour waits in the start list while enabled and not started. Overlay calls need it
  // enabled only, so they can come before Start; the other callbacks need it both enabled and
  // started.
  if (!enabled) return false;
  if (k == Behaviour::kStartList) return !started;
  return k == Behaviour::kOverlayList || started;
}

void Engine::Impl::RegisterBehaviour(Behaviour* b) {
  // Registering twice is harmless. The behaviour gets a slot even in lists where it can't run yet,
  // and the live bit holds it back; only callbacks already known to be empty, and Start once it
  // has run, get no slot.
  if (b->_registered) return;
  b->_registered = true;
  for (int k = 0; k < Behaviour::kCallbackListCount; ++k) {
    const bool wanted = k == Behaviour::kStartList ? !b->_started : !(b->_emptyCallbacks & (1u << k));
    if (!wanted) continue;
    b->_listIndex[k] = static_cast<int>(lists[k].items.size());
    lists[k].Push(b, LiveIn(b->_enabledState, b->_started, k));
  }
}

// To be called when the enabled or started state changes: it rewrites the live bits in place and
// moves no slot. An index of -1 means the behaviour is not in that list.
void Engine::Impl::RefreshSlots(Behaviour* b) {
  for (int k = 0; k < Behaviour::kCallbackListCount; ++k)
    if (int i = b->_listIndex[k]; i >= 0)
      lists[k].SetLive(static_cast<size_t>(i), LiveIn(b->_enabledState, b->_started, k));
}

size_t Engine::Impl::BehaviourList::NextLive(size_t i) const {
  const size_t n = items.size();
  while (i < n) {
    // Looks at 64 slots at a time. From i = 70 the second word is shifted right by 6; if slot 75
    // is the next live one, the lowest set bit is 5 and 70 + 5 = 75. With no bit left, (70 | 63) +
    // 1 goes on at 128. A result equal to the item count means none.
    uint64_t word = live[i >> 6] >> (i & 63);
    if (word) return std::min(n, i + static_cast<size_t>(__builtin_ctzll(word)));
    i = (i | 63) + 1;
  }
  return n;
}

void Engine::Impl::Drop(Behaviour* b, int k) {
  int& i = b->_listIndex[k];
  if (i < 0) return;
  GAME_ASSERT(static_cast<size_t>(i) < lists[k].items.size() && lists[k].items[static_cast<size_t>(i)] == b,
              "a behaviour's slot in a callback list names its place");
  // The slot becomes a hole instead of being erased, because erasing would shift later behaviours
  // away from their stored indexes and upset a walk in progress.
  lists[k].items[static_cast<size_t>(i)] = nullptr;
  lists[k].SetLive(static_cast<size_t>(i), false);
  i = -1;
  ++lists[k].holes;
}

void Engine::Impl::UnregisterBehaviour(Behaviour* b) {
  if (!b->_registered) return;
  for (int k = 0; k < Behaviour::kCallbackListCount; ++k) Drop(b, k);
  b->_registered = false;
}

void Engine::Impl::CompactBehaviours() {
  for (int k = 0; k < Behaviour::kCallbackListCount; ++k) {
    BehaviourList& l = lists[k];
    // Rebuilds a list once it has 64 holes or a quarter of it is holes: 10 holes in 100 slots
    // stay, 25 are closed. Order is kept, but indexes change, so this must not run while a list is
    // being walked; Frame does it last.
    if (l.holes < 64 && l.holes * 4 < l.items.size()) continue;
    BehaviourList kept;
    for (size_t r = 0; r < l.items.size(); ++r) {
      Behaviour* b = l.items[r];
      if (!b) continue;
      b->_listIndex[k] = static_cast<int>(kept.items.size());
      kept.Push(b, l.Live(r));
    }
    l = std::move(kept);
  }
}

// Live bits and the list's size are read again after each call, so a slot switched off earlier in
// the pass is skipped, and so is one dropped by a destruction.
template <class F>
void Engine::Impl::RunList(int k, F&& call) {
  // By index: callbacks may add behaviours, which go to the end and run in this pass too.
  BehaviourList& l = lists[k];
  for (size_t i = l.NextLive(0); i < l.items.size(); i = l.NextLive(i + 1)) {
    Behaviour* b = l.items[i];
    GAME_ASSERT(b && b->_listIndex[k] == static_cast<int>(i), "a live slot of a callback list holds its behaviour");
    GAME_ASSERT(!b->_destroyNotified, "no callbacks for a behaviour told of its destruction");
    // Found empty on an earlier call: the default does nothing, so skipping it changes nothing.
    if (b->_emptyCallbacks & (1u << k)) {
      Drop(b, k);
      continue;
    }
    call(b);
  }
}

void Engine::Impl::NotifyComponentDestroyed(Component* c) {
  for (auto& s : systems) s->OnComponentDestroyed(c);
}

void Engine::Impl::RunStarts() {
  BehaviourList& l = lists[Behaviour::kStartList];
  for (size_t i = l.NextLive(0); i < l.items.size(); i = l.NextLive(i + 1)) {
    Behaviour* b = l.items[i];
    GAME_ASSERT(!b->_started, "Start runs once");
    GAME_ASSERT(b->_enabledState && !b->_destroyNotified, "Start runs only for an enabled behaviour not being destroyed");
    // All bookkeeping comes before Start, since Start may destroy the behaviour; b is not touched
    // afterwards. Behaviours registered by a Start go to the end of this list and, if enabled,
    // start in the same pass.
    b->_started = true;
    Drop(b, Behaviour::kStartList);
    RefreshSlots(b);
    b->Start();
  }
}

void Engine::ForEachActiveComponent(const std::function<bool(Component*)>& visit) {
  // Depth first, parents before children, with a stack of its own: the game runs this walk
  // several times a frame over every bone and piece, where a recursive call per object cost
  // more than the visits.
  bool go = true;
  std::vector<SceneObject*> stack;
  _impl->scenes.ForEachLoaded([&](Scene& s) {
    if (!go) return;
    stack.clear();
    // Pushed last to first so that they pop in order: with roots A and B, A and everything below
    // it is visited before B. The stack holds plain pointers, so the visitor must not add or
    // remove objects or components.
    for (size_t i = s.Roots().size(); i-- > 0;) stack.push_back(s.Roots()[i].get());
    while (!stack.empty()) {
      SceneObject* o = stack.back();
      stack.pop_back();
      // An inactive object hides its whole subtree, as its children are never pushed.
      if (!o->ActiveSelf()) continue;
      for (auto& c : o->Components())
        if (!visit(c.get())) {
          // The return leaves this scene's walk only; the flag makes the remaining scenes return
          // at once.
          go = false;
          return;
        }
      const auto& children = o->Children();
      for (size_t i = children.size(); i-- > 0;) stack.push_back(children[i].get());
    }
  });
}

bool Engine::CanFind(const Component* c) const {
  // Climbs from the component to its root instead of walking the scenes, and must agree with
  // ForEachActiveComponent on what counts as reachable. A null component, or one without an
  // object, gives false.
  const SceneObject* o = c ? c->GetObject() : nullptr;
  if (!o) return false;
  for (; o->ParentObject(); o = o->ParentObject())
    if (!o->ActiveSelf()) return false;
  if (!o->ActiveSelf() || !o->_scene) return false;
  // The walk's scenes: the loaded ones and the persistent set.
  const SceneManager& scenes = _impl->scenes;
  if (o->_scene == scenes.PersistentScene()) return true;
  for (int i = 0; i < scenes.SceneCount(); ++i)
    if (scenes.GetSceneAt(i) == o->_scene) return true;
  return false;
}

int Engine::NextLookupSlot() {
  // Slot numbers last for the whole process, while each Engine has its own lookup lists; LookupOf
  // therefore grows a list to whatever number it is asked for.
  static std::atomic<int> next{0};
  return next++;
}

Engine::Lookup& Engine::LookupOf(int slot, bool all) {
  auto& list = all ? _impl->allLookups : _impl->firstLookups;
  if (static_cast<size_t>(slot) >= list.size()) list.resize(static_cast<size_t>(slot) + 1);
  auto& l = list[static_cast<size_t>(slot)];
  // Held by pointer so that a returned reference survives a later resize of the list.
  if (!l) l = std::make_unique<Lookup>();
  return *l;
}

unsigned long long Engine::TreeStructureVersion() { return detail::ObjectTreeVersion(); }

// ---------------------------------------------------------------------------------------------
// The frame

bool Engine::RunUntil(const std::function<bool()>& pred, int maxFrames) {
  // The condition is tested before each frame and once more after the last, so with maxFrames 0 it
  // is still tested but no frame runs.
  for (int i = 0; i < maxFrames; ++i) {
    if (pred()) return true;
    Frame();
  }
  return pred();
}

void Engine::Frame(float dt) {
  Impl& m = *_impl;
  // Paused: the frame's time is dropped rather than caught up later.
  if (Application::IsPaused() && !Application::RunInBackground()) {
    // Systems are walked by index because adding one may reallocate the vector.
    for (size_t i = 0; i < m.systems.size(); ++i) m.systems[i]->PausedFrame();
    return;
  }
  // A frame's lines print together at its end, each cause once with its count.
  struct Batch {
    Batch() { Log::BeginBatch(); }
    ~Batch() { Log::EndBatch(); }
  } batch;
  TimeState& t = m.time;
  t.frame++;
  t.unscaledDelta = dt;
  t.delta = dt * t.timeScale;
  t.time += t.delta;
  t.unscaledTime += dt;
  t.realtime += dt;

  // 1. scene requests made in earlier frames
  m.scenes.ProcessDue(t.frame);
  // 2. first-frame callbacks
  m.RunStarts();
  // 3. fixed steps
  m.fixedAccumulator += t.delta;
  // The accumulator takes scaled time, so a time scale of 0 stops the fixed steps while unscaled
  // time runs on.
  const float fixed = t.fixedDelta;
  // A long frame (or a tiny step) must not turn into an endless run of steps: past the cap
  // the game runs slower than real time instead.
  int steps = 0;
  // The small tolerance absorbs rounding. At 60 frames a second and a 0.02 step, the sixth frame
  // brings the remainder to 0.02 give or take an error, and the fifth step must run then, not a
  // frame later.
  while (m.fixedAccumulator >= fixed - 1e-6f) {
    // At a time scale of 1, a 0.5 s frame owes 25 steps of 0.02: 8 run and the other 0.34 s is
    // dropped. The game time above has still advanced by the full 0.5 s.
    if (++steps > kMaxFixedStepsPerFrame) {
      m.fixedAccumulator = 0;
      break;
    }
    m.fixedAccumulator -= fixed;
    m.inFixedStep = true;
    m.RunList(Behaviour::kPhysicsUpdateList, [](Behaviour* b) {
      if (b->_started && b->_enabledState) b->PhysicsUpdate();
    });
    for (size_t i = 0; i < m.systems.size(); ++i) m.systems[i]->FixedStep(fixed);
    m.inFixedStep = false;
  }
  // 4. input
  for (size_t i = 0; i < m.systems.size(); ++i) m.systems[i]->ProcessInput();
  // 5. per-frame
  m.RunList(Behaviour::kUpdateList, [](Behaviour* b) {
    if (b->_started && b->_enabledState) b->Update();
  });
  // 6. routines
  m.routines.RunDue();
  // 7. after the frame's updates
  m.RunList(Behaviour::kPostUpdateList, [](Behaviour* b) {
    if (b->_started && b->_enabledState) b->PostUpdate();
  });
  // 8. overlay and drawing
  m.overlay.clear();
  m.RunList(Behaviour::kOverlayList, [](Behaviour* b) {
    if (b->_enabledState) b->OnOverlay();
  });
  for (size_t i = 0; i < m.systems.size(); ++i) m.systems[i]->Render();
  // 9. deferred destruction
  m.FlushDestroyed();
  for (size_t i = 0; i < m.systems.size(); ++i) m.systems[i]->EndFrame();
  m.CompactBehaviours();
}

void Engine::DrawOverlayLabel(const OverlayLabel& label) { _impl->overlay.push_back(label); }
const std::vector<Engine::OverlayLabel>& Engine::OverlayLabels() const { return _impl->overlay; }

// ---------------------------------------------------------------------------------------------
// Destruction

void Engine::Destroy(Object* o) {
  // Kept as a Ref, so an object that is gone before the flush, or was queued twice, is found null
  // there and skipped.
  if (o) _impl->pendingDestroy.emplace_back(o);
}

void Engine::Impl::FlushDestroyed() {
  while (!pendingDestroy.empty()) {
    std::vector<Ref<Object>> batch;
    // Swapped out first because destroy handlers may queue more objects; the outer loop takes
    // those in this same flush.
    batch.swap(pendingDestroy);
    for (auto& r : batch) {
      Object* o = r.Get();
      if (!o) continue;
      if (auto* so = dynamic_cast<SceneObject*>(o))
        Engine::Current().DestroyImmediate(so);
      else if (auto* c = dynamic_cast<Component*>(o)) {
        if (!c->GetObject()) continue;
        // While the component goes, a DestroyImmediate from its handlers is put off until the
        // release, so its object can't vanish under this call.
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
  Impl& m = *_impl;
  if (m.destroyHolds > 0) {
    // Another destroy is running, so this one waits its turn and the object still exists when the
    // call returns.
    m.destroyAfter.emplace_back(o);
    return;
  }
  m.HoldDestroys();
  m.DestroyTree(o);
  m.ReleaseDestroys();
}

void Engine::Impl::ReleaseDestroys() {
  GAME_ASSERT(destroyHolds > 0, "each release of the destroy hold follows a hold");
  if (--destroyHolds > 0) return;
  while (!destroyAfter.empty()) {
    Ref<SceneObject> next = destroyAfter.front();
    // Taken off the queue before the call, since DestroyImmediate holds and releases too, and its
    // inner release works through the same queue. An object that went with an earlier tree is null
    // by now.
    destroyAfter.erase(destroyAfter.begin());
    if (next) Engine::Current().DestroyImmediate(next.Get());
  }
}

void Engine::Impl::DestroyTree(SceneObject* o) {
  // Watches whether the handlers run by NotifyDestroy leave the object in existence. It is then
  // detached before it is freed, so its owner no longer lists it while its destructor runs.
  Ref<SceneObject> alive(o);
  o->NotifyDestroy();
  if (!alive) return;
  std::unique_ptr<SceneObject> owned = o->DetachFromOwner();
  owned.reset();
}

// ---------------------------------------------------------------------------------------------
// Construction and copies

void Engine::BeginConstruction() { ++_impl->constructing; }

void Engine::EndConstruction(const std::vector<SceneObject*>& roots) {
  Impl& m = *_impl;
  GAME_ASSERT(m.constructing > 0, "each EndConstruction closes a BeginConstruction");
  // Roots of nested constructions collect here until the outermost one closes.
  for (SceneObject* r : roots) m.constructed.emplace_back(r);
  if (--m.constructing > 0) return;
  std::vector<Ref<SceneObject>> todo;
  // Emptied before any callback runs, as callbacks may open and close constructions of their own
  // and fill the list again. A root destroyed by an earlier callback is skipped.
  todo.swap(m.constructed);
  for (auto& r : todo)
    if (SceneObject* o = r.Get()) o->RefreshLifecycle();
}

SceneObject* Engine::CopyTree(const SceneObject* src, Transform* parent,
                              const std::function<SceneObject*(const std::string&)>& makeRoot, CloneContext& ctx,
                              std::vector<std::pair<const Component*, Component*>>& pairs) {
  SceneObject* dst = parent || !makeRoot ? SceneObject::Create(src->Name(), parent) : makeRoot(src->Name());
  dst->SetLayer(src->Layer());
  dst->SetActive(src->ActiveSelf());
  // Objects, transforms and components are all mapped from original to copy. Fields are copied by
  // the caller after the whole tree exists, so the map is complete by then, later siblings
  // included.
  ctx.map[src] = dst;
  ctx.map[src->GetTransform()] = dst->GetTransform();
  const Transform* st = src->GetTransform();
  dst->GetTransform()->SetLocalPosition(st->LocalPosition());
  dst->GetTransform()->SetLocalRotation(st->LocalRotation());
  dst->GetTransform()->SetLocalScale(st->LocalScale());
  for (auto& c : src->Components()) {
    const TypeInfo* ti = Registry::Get().TypeOf(c.get());
    if (!ti || !ti->create) {
      const Component& uncopied = *c;  // typeid of a plain reference: nothing to evaluate
      Log::Error("copy of " + src->Path() + ": component " + Registry::DemangledName(typeid(uncopied)) +
                 " is not registered and is left out");
      continue;
    }
    Component* nc = dst->AttachComponent(ti->create());
    // The cast relies on the registered type creating the same class as the source component.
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
  // Uses the original's world position and rotation, so a copy under a parent appears where the
  // original stands, not at the same offset from its new parent.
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
  // Placed after copying, because CopyTree gave the root the original's local values. Callbacks
  // wait for EndConstruction, so they see the final place and the copied fields.
  root->GetTransform()->SetPosition(position);
  root->GetTransform()->SetRotation(rotation);
  EndConstruction({root});
  return root;
}
