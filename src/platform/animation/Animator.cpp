/*
 * Drives a state machine over animation clips, with Tick as the path through it. Tick enters a
 * pending state or advances its time, sends the clip events passed, takes one transition at most
 * and samples the resulting pose. Parameter setters, Play, Rebind and SetController change only
 * stored state that the next Tick acts on, except that Rebind also restores transforms at once.
 * Clearing _entered is the shared signal that a state is waiting to be entered, and it also ends a
 * Tick whose event receivers caused it.
 */
#include "platform/animation/Animator.h"

#include <cstdint>
#include <map>

#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"

namespace {
// Names seen by StringToHash, so that warnings about a hash can name the parameter.
std::map<int, std::string>& HashNames() {
  // Built on first use, so hashing a name during static initialisation elsewhere finds a
  // constructed map.
  static std::map<int, std::string> names;
  return names;
}
std::string NameOfHash(int hash) {
  auto it = HashNames().find(hash);
  return it != HashNames().end() ? it->second : "Hash " + std::to_string(hash);
}
const char* TypeName(AnimatorParameterType t) {
  switch (t) {
    case AnimatorParameterType::Float:
      return "float";
    case AnimatorParameterType::Int:
      return "int";
    case AnimatorParameterType::Bool:
      return "bool";
    case AnimatorParameterType::Trigger:
      return "trigger";
  }
  return "?";
}
}  // namespace

int Animator::StringToHash(const std::string& name) {
  // FNV-1a, 32 bits.
  uint32_t h = 2166136261u;
  // Unsigned bytes matter for non-ASCII names: byte 0xC3 must mix in as 195, not as a
  // sign-extended -61.
  for (unsigned char c : name) {
    h ^= c;
    h *= 16777619u;
  }
  int hash = static_cast<int>(h);
  // emplace keeps the first name if two names share a hash.
  HashNames().emplace(hash, name);
  return hash;
}

std::vector<std::shared_ptr<AnimationClip>> AnimatorController::AnimationClips() const {
  std::vector<std::shared_ptr<AnimationClip>> out;
  for (const AnimatorState& s : states) {
    if (!s.clip) continue;
    bool seen = false;
    // Clips are compared by pointer, so states using clips A, B, A give A, B.
    for (auto& c : out) seen = seen || c == s.clip;
    if (!seen) out.push_back(s.clip);
  }
  return out;
}

// Returns an index valid for both parameters and an Animator's _values, or -1. With duplicate
// hashes the first match wins.
int AnimatorController::FindParameter(int hash) const {
  for (size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].nameHash == hash) return static_cast<int>(i);
  return -1;
}

int AnimatorController::FindState(const std::string& n) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == n) return static_cast<int>(i);
  return -1;
}

// ---------------------------------------------------------------------------------------------

void Animator::SetController(std::shared_ptr<AnimatorController> c) {
  // Must run while the old controller is still held: it puts the old clips' transforms back to
  // their captured pose before their bindings are dropped.
  if (_isBound) Rebind();
  _controller = std::move(c);
  _bound.clear();
  _binding = {};  // the old controller's clips may be gone and their addresses reused
  _isBound = false;
  ResetParameters();
  _state = _controller ? _controller->defaultState : 0;
  _entered = false;
  _entryTime = 0;
  _time = 0;
}

// Rebuilds _values in parameter order, so one index serves both arrays, and records which
// controller they were built for.
void Animator::ResetParameters() {
  _valuesFor = _controller.get();
  _values.clear();
  if (!_controller) return;
  for (const AnimatorParameter& p : _controller->parameters)
    _values.push_back({p.defaultFloat, p.defaultInt, p.defaultBool});
}

void Animator::Bind() {
  _isBound = true;
  if (!_controller) return;
  Transform* root = GetTransform();
  for (auto& clip : _controller->AnimationClips())
    for (const AnimationCurve& c : clip->curves) {
      // An empty path means the animator's own transform. Paths that resolve to nothing are
      // skipped.
      Transform* t = c.path.empty() ? root : root->Find(c.path);
      if (!t) continue;
      bool known = false;
      // Several curves or clips may drive one transform; its pose is captured once.
      for (auto& b : _bound) known = known || b.transform.Get() == t;
      if (!known) _bound.push_back({Ref<Transform>(t), t->LocalPosition(), t->LocalScale(), t->LocalRotation()});
    }
}

void Animator::Rebind() {
  // Restore before binding again, because Bind records whatever pose it finds as the one to return
  // to.
  for (auto& b : _bound)
    if (Transform* t = b.transform.Get()) {
      t->SetLocalPosition(b.position);
      t->SetLocalRotation(b.rotation);
      t->SetLocalScale(b.scale);
    }
  _bound.clear();
  Bind();
  ResetParameters();
  _state = _controller ? _controller->defaultState : 0;
  _entered = false;
  _entryTime = 0;
  _time = 0;
}

// Looks up a parameter and checks its type. On failure it warns and returns -1, which makes
// setters do nothing and getters return false or 0.
int Animator::Param(int hash, AnimatorParameterType type, const char* op) const {
  int i = _controller ? _controller->FindParameter(hash) : -1;
  if (i < 0) {
    Log::Warning("Animator on " + GetObject()->Path() + ": " + op + ": parameter '" + NameOfHash(hash) +
                 "' does not exist");
    return -1;
  }
  AnimatorParameterType actual = _controller->parameters[static_cast<size_t>(i)].type;
  if (actual != type) {
    Log::Warning("Animator on " + GetObject()->Path() + ": " + op + ": parameter '" + NameOfHash(hash) + "' is a " +
                 TypeName(actual) + ", not a " + TypeName(type));
    return -1;
  }
  // The controller can differ from the one _values was built for when it was not assigned through
  // SetController. Rebuilding here keeps the returned index within _values; the cast is needed
  // because getters are const.
  if (_valuesFor != _controller.get()) const_cast<Animator*>(this)->ResetParameters();
  return i;
}

void Animator::SetBool(int hash, bool v) {
  int i = Param(hash, AnimatorParameterType::Bool, "SetBool");
  if (i >= 0) _values[static_cast<size_t>(i)].b = v;
}
bool Animator::GetBool(int hash) const {
  int i = Param(hash, AnimatorParameterType::Bool, "GetBool");
  return i >= 0 && _values[static_cast<size_t>(i)].b;
}
void Animator::SetFloat(int hash, float v) {
  int i = Param(hash, AnimatorParameterType::Float, "SetFloat");
  if (i >= 0) _values[static_cast<size_t>(i)].f = v;
}
float Animator::GetFloat(int hash) const {
  int i = Param(hash, AnimatorParameterType::Float, "GetFloat");
  return i >= 0 ? _values[static_cast<size_t>(i)].f : 0.0f;
}
void Animator::SetInteger(int hash, int v) {
  int i = Param(hash, AnimatorParameterType::Int, "SetInteger");
  if (i >= 0) _values[static_cast<size_t>(i)].i = v;
}
int Animator::GetInteger(int hash) const {
  int i = Param(hash, AnimatorParameterType::Int, "GetInteger");
  return i >= 0 ? _values[static_cast<size_t>(i)].i : 0;
}
void Animator::SetTrigger(int hash) {
  int i = Param(hash, AnimatorParameterType::Trigger, "SetTrigger");
  // Triggers share the bool slot and stay set until a transition that tests them is taken,
  // ResetTrigger is called or the parameters are reset.
  if (i >= 0) _values[static_cast<size_t>(i)].b = true;
}
void Animator::ResetTrigger(int hash) {
  int i = Param(hash, AnimatorParameterType::Trigger, "ResetTrigger");
  if (i >= 0) _values[static_cast<size_t>(i)].b = false;
}
bool Animator::HasParameter(int hash) const { return _controller && _controller->FindParameter(hash) >= 0; }

const AnimatorState* Animator::Current() const {
  if (!_controller || _state < 0 || _state >= static_cast<int>(_controller->states.size())) return nullptr;
  return &_controller->states[static_cast<size_t>(_state)];
}

std::vector<AnimatorClipInfo> Animator::GetCurrentAnimatorClipInfo(int layer) const {
  const AnimatorState* s = Current();
  if (layer != 0 || !s || !s->clip) return {};
  return {{s->clip.get(), 1.0f}};
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
  AnimatorStateInfo info;
  const AnimatorState* s = Current();
  if (layer != 0 || !s) return info;
  info.name = s->name;
  info.nameHash = s->nameHash;
  info.speed = s->speed;
  if (s->clip) {
    info.length = s->clip->length;
    info.loop = s->clip->loop;
    // Not wrapped for loops: 5 seconds into a 2 second clip gives 2.5.
    info.normalizedTime = s->clip->length > 0 ? _time / s->clip->length : 0.0f;
  }
  return info;
}

bool Animator::Play(const std::string& stateName, float normalizedTime) {
  int i = _controller ? _controller->FindState(stateName) : -1;
  if (i < 0) {
    Log::Warning("Animator on " + GetObject()->Path() + ": state " + stateName + " does not exist");
    return false;
  }
  const AnimatorState& s = _controller->states[static_cast<size_t>(i)];
  _state = i;
  // Converts to seconds: 0.25 of a 4 second clip starts at 1. Clearing _entered leaves the actual
  // entry, with its events, to the next Tick, so playing the current state restarts it.
  _entryTime = s.clip ? normalizedTime * s.clip->length : 0.0f;
  _entered = false;
  return true;
}

void Animator::FireEvents(float from, float to, bool includeFrom, Ref<Animator>& guard) {
  const AnimatorState* s = Current();
  if (!s || !s->clip || s->clip->events.empty()) return;
  std::shared_ptr<AnimationClip> clip = s->clip;  // receivers may switch controllers
  clip->ForEachEventBetween(from, to, includeFrom, [&](const AnimationEvent& e) {
    // The WasDestroyed check keeps a guard whose animator is gone from being set again.
    if (!guard && !guard.WasDestroyed()) guard.Reset(this);
    SendAnimationEvent(GetObject(), e, clip->name);
  });
}

void Animator::EnterState(int state, float startTime, Ref<Animator>& guard) {
  _state = state;
  // Set before events are sent, so that a receiver calling Play or SetController can clear it and
  // be noticed by Tick.
  _entered = true;
  const AnimatorState* s = Current();
  float offset = 0;
  if (s && s->cycleOffsetParameter >= 0 && _valuesFor == _controller.get())
    offset = _values[static_cast<size_t>(s->cycleOffsetParameter)].f;
  _time = startTime + offset;
  // An empty range including its start sends events lying exactly at the entry time. Later ticks
  // exclude their start, so these are not sent twice.
  FireEvents(_time, _time, true, guard);
}

// All conditions must hold, so an empty list passes. Parameter indices must be valid and _values
// current, which Tick arranges beforehand.
bool Animator::ConditionsHold(const AnimatorTransition& t) const {
  for (const AnimatorCondition& c : t.conditions) {
    const Value& v = _values[static_cast<size_t>(c.parameter)];
    AnimatorParameterType type = _controller->parameters[static_cast<size_t>(c.parameter)].type;
    float num = type == AnimatorParameterType::Int ? static_cast<float>(v.i) : v.f;
    bool ok = false;
    switch (c.mode) {
      case AnimatorCondition::Mode::If:
        ok = v.b;
        break;
      case AnimatorCondition::Mode::IfNot:
        ok = !v.b;
        break;
      case AnimatorCondition::Mode::Greater:
        ok = num > c.threshold;
        break;
      case AnimatorCondition::Mode::Less:
        ok = num < c.threshold;
        break;
      case AnimatorCondition::Mode::Equals:
        ok = num == c.threshold;
        break;
      case AnimatorCondition::Mode::NotEqual:
        ok = num != c.threshold;
        break;
    }
    if (!ok) return false;
  }
  return true;
}

void Animator::Tick(float dt) {
  if (!_controller || _controller->states.empty()) return;
  if (_valuesFor != _controller.get()) ResetParameters();
  if (!_isBound) Bind();
  // Set once an event is sent: the events' receivers may disable, rebuild or destroy this.
  Ref<Animator> guard;
  // Destruction is tested first, since the later tests read members of this animator.
  auto stopped = [&] { return (guard.WasDestroyed() || (guard && !IsActiveAndEnabled())) || !_entered; };
  if (!_entered) {
    EnterState(_state, _entryTime, guard);
  } else if (const AnimatorState* s = Current()) {
    float prev = _time;
    // The two speeds multiply. At zero, time stands still but transitions are still considered.
    _time += dt * _speed * s->speed;
    FireEvents(prev, _time, false, guard);
  }
  if (stopped()) return;

  const AnimatorState* cur = Current();
  float length = cur && cur->clip ? cur->clip->length : 0.0f;
  const AnimatorTransition* chosen = nullptr;
  // The first pass takes transitions from any state, the second those from the current one, so the
  // former win. Within a pass, list order decides.
  for (int pass = 0; pass < 2 && !chosen; ++pass)
    for (const AnimatorTransition& t : _controller->transitions) {
      if (pass == 0 ? t.from != -1 : t.from != _state) continue;
      if (t.from == -1 && t.to == _state && !t.canTransitionToSelf) continue;
      // At 1.5 seconds into a 2 second clip the ratio is 0.75, so an exit time of 0.9 must wait. A
      // state without clip length counts as finished, at 1.
      if (t.hasExitTime && (length > 0 ? _time / length : 1.0f) < t.exitTime) continue;
      if (!ConditionsHold(t)) continue;
      chosen = &t;
      break;
    }
  if (chosen) {
    // Only the chosen transition uses up its triggers. This comes before EnterState so that a
    // trigger set by an entry event survives.
    for (const AnimatorCondition& c : chosen->conditions)
      if (_controller->parameters[static_cast<size_t>(c.parameter)].type == AnimatorParameterType::Trigger)
        _values[static_cast<size_t>(c.parameter)].b = false;
    EnterState(chosen->to, 0, guard);
    if (stopped()) return;
  }
  // Sampled last, so the pose belongs to the state this tick ends in.
  if (const AnimatorState* s = Current())
    if (s->clip) s->clip->Sample(GetTransform(), _time, _binding);
}

void Animator::Update() { Tick(Time::DeltaTime()); }

void Animator::Reflect(TypeBuilder<Animator>& t) {
  t.Field("controller", &Animator::_controller).Field("speed", &Animator::_speed);
}
