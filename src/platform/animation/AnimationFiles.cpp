// Clip and controller files, read through the registry's records: the file's shape is
// declared once (the Reflect functions below) and read like level data; what the shape cannot
// say (orders, names that must exist, kinds that depend on another field) is checked after.
// Every problem is reported as one line naming the file and the place in it; nothing
// half-read is kept.

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/animation/AnimationClip.h"
#include "platform/animation/Animator.h"
#include "platform/core/Assets.h"
#include "platform/data/DataFile.h"

namespace {
// A number or vector the file leaves out reads as this, to tell "missing" from a value.
constexpr float kAbsent = std::numeric_limits<float>::quiet_NaN();
// NaN is equal to no number, so a 0 written in the file stays distinct from a field left out.
bool Absent(float f) { return std::isnan(f); }
// Looking at x is enough for a vector left out, since the default sets all three components to NaN
// together.
bool Absent(const Vector3& v) { return std::isnan(v.x); }

// Both fields start out absent, so the clip reader can refuse a key that leaves either of them out
// instead of taking it as zero.
struct KeyFile {
  float time = kAbsent;
  Vector3 value{kAbsent, kAbsent, kAbsent};
  static void Reflect(RecordBuilder<KeyFile>& r) { r.Field("time", &KeyFile::time).Field("value", &KeyFile::value); }
};
// `property` stays plain text here; AnimationClip::FromJsonText maps it to the enum and refuses
// other words, naming the curve.
struct CurveFile {
  std::string path, property;
  std::vector<KeyFile> keys;
  static void Reflect(RecordBuilder<CurveFile>& r) {
    r.Field("path", &CurveFile::path).Field("property", &CurveFile::property).Field("keys", &CurveFile::keys);
  }
};
// `time` and `function` are required by the later check. An event without `arg` is accepted and
// passes on a default HookArg.
struct EventFile {
  float time = kAbsent;
  std::string function;
  HookArg arg;
  static void Reflect(RecordBuilder<EventFile>& r) {
    r.Field("time", &EventFile::time).Field("function", &EventFile::function).Field("arg", &EventFile::arg);
  }
};
// An absent `length` is no error: the clip then ends at its latest key or event.
struct ClipFile {
  std::string name;
  float length = kAbsent;
  bool loop = false;
  std::vector<CurveFile> curves;
  std::vector<EventFile> events;
  static void Reflect(RecordBuilder<ClipFile>& r) {
    r.Field("name", &ClipFile::name)
        .Field("length", &ClipFile::length)
        .Field("loop", &ClipFile::loop)
        .Field("curves", &ClipFile::curves)
        .Field("events", &ClipFile::events);
  }
};

// Which kind of value `default` may hold depends on `type`, so it is read as a variant and matched
// against the type afterwards.
struct ParameterFile {
  std::string name, type;
  HookArg defaultValue;
  static void Reflect(RecordBuilder<ParameterFile>& r) {
    r.Field("name", &ParameterFile::name)
        .Field("type", &ParameterFile::type)
        .Field("default", &ParameterFile::defaultValue);
  }
};
// A state without a clip passes, as no later check asks for one. `cycleOffset` is the name of a
// parameter and becomes an index into the controller's parameters.
struct StateFile {
  std::string name, cycleOffset;
  std::shared_ptr<AnimationClip> clip;
  float speed = 1;
  static void Reflect(RecordBuilder<StateFile>& r) {
    r.Field("name", &StateFile::name)
        .Field("clip", &StateFile::clip)
        .Field("speed", &StateFile::speed)
        .Field("cycleOffset", &StateFile::cycleOffset);
  }
};
// What is required depends on the parameter's type: a flag may leave out both `mode` and
// `threshold`, a number needs both.
struct ConditionFile {
  std::string parameter, mode;
  float threshold = kAbsent;
  static void Reflect(RecordBuilder<ConditionFile>& r) {
    r.Field("parameter", &ConditionFile::parameter)
        .Field("mode", &ConditionFile::mode)
        .Field("threshold", &ConditionFile::threshold);
  }
};
// `exitTime` starts as NaN rather than 0, because 0 is itself a valid exit time and has to count
// as given.
struct TransitionFile {
  std::string from, to;
  std::vector<ConditionFile> conditions;
  float exitTime = kAbsent;
  bool canTransitionToSelf = false;
  static void Reflect(RecordBuilder<TransitionFile>& r) {
    r.Field("from", &TransitionFile::from)
        .Field("to", &TransitionFile::to)
        .Field("conditions", &TransitionFile::conditions)
        .Field("exitTime", &TransitionFile::exitTime)
        .Field("canTransitionToSelf", &TransitionFile::canTransitionToSelf);
  }
};
// The whole record is read before names are looked up, so the order of these fields in the file
// does not matter.
struct ControllerFile {
  std::string name, defaultState;
  std::vector<ParameterFile> parameters;
  std::vector<StateFile> states;
  std::vector<TransitionFile> transitions;
  static void Reflect(RecordBuilder<ControllerFile>& r) {
    r.Field("name", &ControllerFile::name)
        .Field("parameters", &ControllerFile::parameters)
        .Field("states", &ControllerFile::states)
        .Field("defaultState", &ControllerFile::defaultState)
        .Field("transitions", &ControllerFile::transitions);
  }
};

// Reads a file's records, keeping the first problem as "path: place: what" with the place
// the reader was in ("curves[0].keys[1].time"), and checks what follows in the same shape.
class FileReader final : public LoadContext {
 public:
  // Keeps references to both strings, so they must outlive the reader. `error` must be empty on
  // entry: Fail writes only into an empty one, and Read takes a filled one as failure.
  FileReader(const std::string& path, std::string& error) : _path(path), _error(error) {}

  template <class Record>
  bool Read(const std::string& text, Record& out) {
    std::string parseError;
    auto doc = ParseDataText(text, parseError);
    if (!doc) return Fail("", parseError);
    if (!doc->Root().Is(DataNode::Kind::Object)) return Fail("", "expected an object at the top");
    // The codec reports problems through Error and returns nothing that is used here, so success
    // is judged by whether a message was stored.
    FieldCodec<Record>::Read(doc->Root(), out, *this);
    return _error.empty();
  }
  // Later problems leave the first message alone. The result is false in every case, so that Read
  // can return it directly; the file readers discard it with a comma and return null.
  bool Fail(const std::string& where, const std::string& what) {
    if (_error.empty()) _error = _path + ": " + (where.empty() ? "" : where + ": ") + what;
    return false;
  }

  void Error(const std::string& what) override { Fail(Place(), what); }
  // The places form a stack: each Enter call needs exactly one Leave, since popping an empty
  // vector is undefined behaviour and a missed Leave would put later messages in the wrong place.
  void EnterField(const std::string& name) override { _places.push_back(name); }
  void EnterItem(size_t index) override { _places.push_back("[" + std::to_string(index) + "]"); }
  void Leave() override { _places.pop_back(); }
  std::shared_ptr<Asset> LoadAsset(std::type_index type, const std::string& path) override {
    // The store writes to a local string first, so that its message goes through Error and gains
    // this file's name and the place of the reference, and cannot overwrite an earlier problem.
    std::string error;
    auto asset = AssetStore::Load(type, path, error);
    if (!asset) Error(error);
    return asset;
  }
  // Nothing in these files refers to objects or templates.
  void ResolveObject(const std::string&, std::function<void(SceneObject*)>) override {}
  void ResolveComponent(const std::string&, const std::string&, std::function<void(Component*)>) override {}
  SceneObject* LoadTemplate(const std::string&) override { return nullptr; }
  Component* Current() override { return nullptr; }

 private:
  // A dot goes before a name unless it is the first, and never before an index: "curves", "[0]",
  // "keys", "[1]" become "curves[0].keys[1]".
  std::string Place() const {
    std::string p;
    for (const std::string& s : _places) p += (p.empty() || s[0] == '[' ? "" : ".") + s;
    return p;
  }
  const std::string& _path;
  std::string& _error;
  std::vector<std::string> _places;
};

// Clips and controllers are small hand-made files; anything near this is not one.
constexpr size_t kMaxAnimationFileBytes = size_t(4) << 20;

// Both loaders read through here, so one limit of 4 << 20 = 4194304 bytes holds for clips and
// controllers alike.
bool ReadText(const std::string& full, const std::string& path, std::string& text, std::string& error) {
  return AssetStore::ReadFile(full, path, kMaxAnimationFileBytes, text, error);
}

// Cuts at the first dot after the last slash, which drops a double ending whole:
// "animations/run.clip.json" gives "run", and "run.fast.clip.json" gives "run" too. A file name
// without a dot is kept as it is, because substr accepts npos as a length.
std::string DefaultName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  return file.substr(0, file.find('.'));
}
}  // namespace

// Reads the raw records first, then checks and copies them into a new clip. An early return drops
// the unfinished clip and leaves the message in `error`, so a caller gets either a complete clip
// or null.
std::shared_ptr<AnimationClip> AnimationClip::FromJsonText(const std::string& text, const std::string& path,
                                                           std::string& error) {
  FileReader r(path, error);
  ClipFile f;
  if (!r.Read(text, f)) return nullptr;
  auto clip = std::make_shared<AnimationClip>();
  clip->name = f.name.empty() ? DefaultName(path) : f.name;
  clip->loop = f.loop;
  // The latest time among keys and events, which becomes the clip's length when the file gives
  // none.
  float lastKey = 0;
  for (size_t i = 0; i < f.curves.size(); ++i) {
    const std::string where = "curves[" + std::to_string(i) + "]";
    const CurveFile& c = f.curves[i];
    AnimationCurve curve;
    curve.path = c.path;
    if (c.property.empty()) return r.Fail(where, "missing \"property\""), nullptr;
    if (c.property == "position")
      curve.property = AnimationCurve::Property::Position;
    else if (c.property == "rotation")
      curve.property = AnimationCurve::Property::Rotation;
    else if (c.property == "scale")
      curve.property = AnimationCurve::Property::Scale;
    else
      return r.Fail(where + ".property", "expected \"position\", \"rotation\" or \"scale\""), nullptr;
    if (c.keys.empty()) return r.Fail(where + ".keys", "expected a list of at least one key"), nullptr;
    for (size_t k = 0; k < c.keys.size(); ++k) {
      const std::string kw = where + ".keys[" + std::to_string(k) + "]";
      const KeyFile& key = c.keys[k];
      if (Absent(key.time) || Absent(key.value)) return r.Fail(kw, "needs \"time\" and \"value\""), nullptr;
      if (key.time < 0) return r.Fail(kw + ".time", "must not be negative"), nullptr;
      // Equal times are refused as well: 0, 0.5, 0.5 fails at keys[2]. Evaluation searches forward
      // through the keys and relies on this order.
      if (!curve.keys.empty() && key.time <= curve.keys.back().time)
        return r.Fail(kw + ".time", "keys must be in increasing time order"), nullptr;
      curve.keys.push_back({key.time, key.value});
      lastKey = std::max(lastKey, key.time);
    }
    // Turns are converted once here rather than at every sample.
    if (curve.property == AnimationCurve::Property::Rotation) curve.PrepareRotations();
    clip->curves.push_back(std::move(curve));
  }
  for (size_t i = 0; i < f.events.size(); ++i) {
    const std::string where = "events[" + std::to_string(i) + "]";
    const EventFile& e = f.events[i];
    if (Absent(e.time) || e.function.empty()) return r.Fail(where, "needs \"time\" and \"function\""), nullptr;
    if (e.time < 0) return r.Fail(where + ".time", "must not be negative"), nullptr;
    lastKey = std::max(lastKey, e.time);
    clip->events.push_back({e.time, e.function, e.arg});
  }
  // Events may be listed in any order in the file, but the clip promises them sorted. The stable
  // sort keeps file order among equal times, so events at the same moment fire as they were
  // written.
  std::stable_sort(clip->events.begin(), clip->events.end(),
                   [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
  // Keys up to 0.8 and an event at 1.2 give a length of 1.2; a clip with no curves and no events
  // gets 0.
  clip->length = lastKey;
  if (!Absent(f.length)) {
    clip->length = f.length;
    if (clip->length < 0) return r.Fail("length", "must not be negative"), nullptr;
    // An event beyond the end is refused, as playback that does not loop could stop before
    // reaching it. Keys beyond a given length are accepted: sampling stays within the length, so
    // they only shape the stretch leading up to it.
    for (const AnimationEvent& e : clip->events)
      if (e.time > clip->length) return r.Fail("events", "an event lies after the clip's end"), nullptr;
  }
  return clip;
}

// Builds the lists in the order parameters, states, transitions, because later entries store
// indices into earlier ones. Those lists are only appended to here, so an index stays right once
// taken; reordering them afterwards would break the links.
std::shared_ptr<AnimatorController> AnimatorController::FromJsonText(const std::string& text, const std::string& path,
                                                                     std::string& error) {
  FileReader r(path, error);
  ControllerFile f;
  if (!r.Read(text, f)) return nullptr;
  auto ctl = std::make_shared<AnimatorController>();
  ctl->name = f.name.empty() ? DefaultName(path) : f.name;

  for (size_t i = 0; i < f.parameters.size(); ++i) {
    const std::string where = "parameters[" + std::to_string(i) + "]";
    const ParameterFile& p = f.parameters[i];
    if (p.name.empty() || p.type.empty()) return r.Fail(where, "needs \"name\" and \"type\""), nullptr;
    AnimatorParameter param;
    param.name = p.name;
    param.nameHash = Animator::StringToHash(param.name);
    // The search goes by hash, so two different names with the same hash are refused too; lookups
    // by hash could not tell them apart.
    if (ctl->FindParameter(param.nameHash) >= 0)
      return r.Fail(where + ".name", "a second parameter " + param.name), nullptr;
    // The empty alternative means the file gave no default; the parameter then keeps the value it
    // was constructed with.
    const bool given = !std::holds_alternative<std::monostate>(p.defaultValue);
    const bool* flag = std::get_if<bool>(&p.defaultValue);
    const double* number = std::get_if<double>(&p.defaultValue);
    if (p.type == "bool" || p.type == "trigger") {
      param.type = p.type == "bool" ? AnimatorParameterType::Bool : AnimatorParameterType::Trigger;
      if (given && !flag) return r.Fail(where + ".default", "expected true or false"), nullptr;
      if (flag) param.defaultBool = *flag;
    } else if (p.type == "float") {
      param.type = AnimatorParameterType::Float;
      if (given && !number) return r.Fail(where + ".default", "expected a number"), nullptr;
      if (number) param.defaultFloat = static_cast<float>(*number);
    } else if (p.type == "int") {
      param.type = AnimatorParameterType::Int;
      // Converting a double outside the range of int is undefined, so this has to be settled
      // before the cast below. 3.0 fits; 3.5 and 3000000000 do not. Once the check has passed,
      // having a number implies that it fits.
      const bool fits = number && std::floor(*number) == *number && *number >= std::numeric_limits<int>::min() &&
                        *number <= std::numeric_limits<int>::max();
      if (given && !fits) return r.Fail(where + ".default", "expected an integer of 32 bits"), nullptr;
      if (number) param.defaultInt = static_cast<int>(*number);
    } else {
      return r.Fail(where + ".type", "expected \"bool\", \"float\", \"int\" or \"trigger\""), nullptr;
    }
    ctl->parameters.push_back(param);
  }

  // At least one state is required, while a controller without parameters or transitions is
  // accepted.
  if (f.states.empty()) return r.Fail("states", "expected a list of at least one state"), nullptr;
  for (size_t i = 0; i < f.states.size(); ++i) {
    const std::string where = "states[" + std::to_string(i) + "]";
    const StateFile& s = f.states[i];
    if (s.name.empty()) return r.Fail(where, "needs \"name\""), nullptr;
    if (ctl->FindState(s.name) >= 0) return r.Fail(where + ".name", "a second state " + s.name), nullptr;
    AnimatorState state;
    state.name = s.name;
    state.nameHash = Animator::StringToHash(state.name);
    state.speed = s.speed;
    state.clip = s.clip;
    if (!s.cycleOffset.empty()) {
      // Works only because the parameters are complete by now. The type is checked along with the
      // name, so a bool or int parameter is refused with the same message as an unknown one.
      int pi = ctl->FindParameter(Animator::StringToHash(s.cycleOffset));
      if (pi < 0 || ctl->parameters[static_cast<size_t>(pi)].type != AnimatorParameterType::Float)
        return r.Fail(where + ".cycleOffset", "no float parameter " + s.cycleOffset), nullptr;
      state.cycleOffsetParameter = pi;
    }
    ctl->states.push_back(std::move(state));
  }

  // When the file names no default, the controller keeps the index it was constructed with. A name
  // that matches no state is an error rather than a fallback.
  if (!f.defaultState.empty()) {
    ctl->defaultState = ctl->FindState(f.defaultState);
    if (ctl->defaultState < 0) return r.Fail("defaultState", "no state " + f.defaultState), nullptr;
  }

  for (size_t i = 0; i < f.transitions.size(); ++i) {
    const std::string where = "transitions[" + std::to_string(i) + "]";
    const TransitionFile& t = f.transitions[i];
    if (t.from.empty() || t.to.empty()) return r.Fail(where, "needs \"from\" and \"to\""), nullptr;
    AnimatorTransition tr;
    // "*" is stored as -1, no particular state. A failed lookup is negative as well, so the next
    // check goes by the text to tell the two apart. `to` has no such wildcard.
    tr.from = t.from == "*" ? -1 : ctl->FindState(t.from);
    if (t.from != "*" && tr.from < 0) return r.Fail(where + ".from", "no state " + t.from), nullptr;
    tr.to = ctl->FindState(t.to);
    if (tr.to < 0) return r.Fail(where + ".to", "no state " + t.to), nullptr;
    // Whether an exit time was given is kept apart from its value, so an exit time of 0 is not
    // mistaken for none.
    tr.hasExitTime = !Absent(t.exitTime);
    if (tr.hasExitTime) tr.exitTime = t.exitTime;
    tr.canTransitionToSelf = t.canTransitionToSelf;
    for (size_t k = 0; k < t.conditions.size(); ++k) {
      const std::string cw = where + ".conditions[" + std::to_string(k) + "]";
      const ConditionFile& c = t.conditions[k];
      if (c.parameter.empty()) return r.Fail(cw, "needs \"parameter\""), nullptr;
      AnimatorCondition cond;
      cond.parameter = ctl->FindParameter(Animator::StringToHash(c.parameter));
      if (cond.parameter < 0) return r.Fail(cw + ".parameter", "no parameter " + c.parameter), nullptr;
      AnimatorParameterType type = ctl->parameters[static_cast<size_t>(cond.parameter)].type;
      const bool flag = type == AnimatorParameterType::Bool || type == AnimatorParameterType::Trigger;
      // A flag's condition may leave the mode out and then means "true". A number has no default
      // mode, so an empty one falls through to the error at the end of the chain. A trigger
      // accepts only "true"; "false" suits a bool alone.
      const std::string mode = c.mode.empty() && flag ? "true" : c.mode;
      if (flag && mode == "true")
        cond.mode = AnimatorCondition::Mode::If;
      else if (type == AnimatorParameterType::Bool && mode == "false")
        cond.mode = AnimatorCondition::Mode::IfNot;
      else if (!flag && mode == "greater")
        cond.mode = AnimatorCondition::Mode::Greater;
      else if (!flag && mode == "less")
        cond.mode = AnimatorCondition::Mode::Less;
      else if (!flag && mode == "equals")
        cond.mode = AnimatorCondition::Mode::Equals;
      else if (!flag && mode == "notEqual")
        cond.mode = AnimatorCondition::Mode::NotEqual;
      else
        return r.Fail(cw + ".mode", "\"" + mode + "\" does not suit a " + (flag ? "flag" : "number") + " parameter"),
               nullptr;
      // A threshold given for a flag is ignored without an error; for a number it must be present,
      // as a comparison has nothing to compare with otherwise.
      if (!flag) {
        if (Absent(c.threshold)) return r.Fail(cw, "needs \"threshold\""), nullptr;
        cond.threshold = c.threshold;
      }
      tr.conditions.push_back(cond);
    }
    // A transition with neither would have nothing to decide when it is taken. One of the two is
    // enough: an exit time with no conditions passes.
    if (!tr.hasExitTime && tr.conditions.empty()) return r.Fail(where, "needs conditions or an exit time"), nullptr;
    ctl->transitions.push_back(std::move(tr));
  }
  return ctl;
}

namespace {
// `full` and `path` both go to the file read; only `path` goes on to the parser, which uses it in
// messages and for the default name.
std::shared_ptr<Asset> LoadClipFile(const std::string& full, const std::string& path, std::string& error) {
  std::string text;
  if (!ReadText(full, path, text, error)) return nullptr;
  return AnimationClip::FromJsonText(text, path, error);
}
// The states' clips are loaded through the asset store while the controller is being parsed, so a
// bad clip file makes the controller fail too.
std::shared_ptr<Asset> LoadControllerFile(const std::string& full, const std::string& path, std::string& error) {
  std::string text;
  if (!ReadText(full, path, text, error)) return nullptr;
  return AnimatorController::FromJsonText(text, path, error);
}
}  // namespace

// Has to run before the first clip or controller is loaded. Registering controllers alone would
// not do, since their states refer to clips.
void RegisterAnimationFileAssets() {
  AssetStore::Register<AnimationClip>(LoadClipFile);
  AssetStore::Register<AnimatorController>(LoadControllerFile);
  // Both kinds end in ".json", so the longer endings are what tells a clip file from a controller
  // file.
  AssetStore::RegisterFileKind(".clip.json", typeid(AnimationClip));
  AssetStore::RegisterFileKind(".controller.json", typeid(AnimatorController));
}
