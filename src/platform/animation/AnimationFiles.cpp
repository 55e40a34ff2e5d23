// Clip and controller files. Every problem is reported as one line naming the file and the
// place in it; nothing half-read is kept.

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/animation/AnimationClip.h"
#include "platform/animation/Animator.h"
#include "platform/core/Assets.h"
#include "platform/core/FileRead.h"

using json = nlohmann::json;

namespace {
class Reader {
 public:
  Reader(const std::string& path, std::string& error) : _path(path), _error(error) {}
  bool Fail(const std::string& where, const std::string& what) {
    _error = _path + ": " + (where.empty() ? "" : where + ": ") + what;
    return false;
  }
  bool Parse(const std::string& text, json& out) {
    try {
      out = json::parse(text);
    } catch (const json::exception& e) {
      // Syntax errors and numbers beyond a double's range alike.
      std::string what = e.what();
      size_t close = what.find("] ");
      if (close != std::string::npos) what = what.substr(close + 2);
      if (e.id != 101) what = TextPlace(text, QuotedTokenOffset(text, what)) + ": " + what;
      return Fail("", what);
    }
    if (!out.is_object()) return Fail("", "expected an object at the top");
    return true;
  }
  bool Keys(const json& j, const std::string& where, std::initializer_list<const char*> allowed) {
    if (!j.is_object()) return Fail(where, "expected an object");
    for (auto it = j.begin(); it != j.end(); ++it) {
      bool ok = false;
      for (const char* a : allowed) ok = ok || it.key() == a;
      if (!ok) return Fail(where, "unknown field \"" + it.key() + "\"");
    }
    return true;
  }
  bool Number(const json& j, const std::string& where, float& out) {
    if (!j.is_number()) return Fail(where, "expected a number");
    const double d = j.get<double>(), limit = std::numeric_limits<float>::max();
    if (!(d >= -limit && d <= limit)) return Fail(where, "the number is out of range");
    out = static_cast<float>(d);
    return true;
  }
  bool String(const json& j, const std::string& where, std::string& out) {
    if (!j.is_string()) return Fail(where, "expected a string");
    out = j.get<std::string>();
    return true;
  }
  bool Bool(const json& j, const std::string& where, bool& out) {
    if (!j.is_boolean()) return Fail(where, "expected true or false");
    out = j.get<bool>();
    return true;
  }
  bool Vec3(const json& j, const std::string& where, Vector3& out) {
    if (!j.is_array() || j.size() != 3) return Fail(where, "expected 3 numbers");
    for (size_t i = 0; i < 3; ++i)
      if (!j[i].is_number()) return Fail(where, "expected 3 numbers");
    return Number(j[0], where, out.x) && Number(j[1], where, out.y) && Number(j[2], where, out.z);
  }
  bool Arg(const json& j, const std::string& where, HookArg& out) {
    if (j.is_null())
      out = std::monostate{};
    else if (j.is_boolean())
      out = j.get<bool>();
    else if (j.is_number())
      out = j.get<double>();
    else if (j.is_string())
      out = j.get<std::string>();
    else
      return Fail(where, "expected a number, a bool, a string or null");
    return true;
  }

 private:
  const std::string& _path;
  std::string& _error;
};

// Clips and controllers are small hand-made files; anything near this is not one.
constexpr size_t kMaxAnimationFileBytes = size_t(4) << 20;

bool ReadText(const std::string& full, const std::string& path, std::string& text, std::string& error) {
  return AssetStore::ReadFile(full, path, kMaxAnimationFileBytes, text, error);
}

std::string DefaultName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  return file.substr(0, file.find('.'));
}
}  // namespace

std::shared_ptr<AnimationClip> AnimationClip::FromJsonText(const std::string& text, const std::string& path,
                                                           std::string& error) {
  Reader r(path, error);
  json j;
  if (!r.Parse(text, j) || !r.Keys(j, "", {"name", "length", "loop", "curves", "events"})) return nullptr;
  auto clip = std::make_shared<AnimationClip>();
  clip->name = DefaultName(path);
  if (j.contains("name") && !r.String(j["name"], "name", clip->name)) return nullptr;
  if (j.contains("loop") && !r.Bool(j["loop"], "loop", clip->loop)) return nullptr;
  float lastKey = 0;
  if (j.contains("curves")) {
    const json& cs = j["curves"];
    if (!cs.is_array()) return r.Fail("curves", "expected a list"), nullptr;
    for (size_t i = 0; i < cs.size(); ++i) {
      std::string where = "curves[" + std::to_string(i) + "]";
      const json& c = cs[i];
      if (!r.Keys(c, where, {"path", "property", "keys"})) return nullptr;
      AnimationCurve curve;
      if (c.contains("path") && !r.String(c["path"], where + ".path", curve.path)) return nullptr;
      std::string prop;
      if (!c.contains("property") || !r.String(c["property"], where + ".property", prop)) {
        if (error.empty()) r.Fail(where, "missing \"property\"");
        return nullptr;
      }
      if (prop == "position")
        curve.property = AnimationCurve::Property::Position;
      else if (prop == "rotation")
        curve.property = AnimationCurve::Property::Rotation;
      else if (prop == "scale")
        curve.property = AnimationCurve::Property::Scale;
      else
        return r.Fail(where + ".property", "expected \"position\", \"rotation\" or \"scale\""), nullptr;
      if (!c.contains("keys") || !c["keys"].is_array() || c["keys"].empty())
        return r.Fail(where + ".keys", "expected a list of at least one key"), nullptr;
      const json& ks = c["keys"];
      for (size_t k = 0; k < ks.size(); ++k) {
        std::string kw = where + ".keys[" + std::to_string(k) + "]";
        AnimationKey key;
        if (!r.Keys(ks[k], kw, {"time", "value"})) return nullptr;
        if (!ks[k].contains("time") || !ks[k].contains("value"))
          return r.Fail(kw, "needs \"time\" and \"value\""), nullptr;
        if (!r.Number(ks[k]["time"], kw + ".time", key.time) || !r.Vec3(ks[k]["value"], kw + ".value", key.value))
          return nullptr;
        if (key.time < 0) return r.Fail(kw + ".time", "must not be negative"), nullptr;
        if (!curve.keys.empty() && key.time <= curve.keys.back().time)
          return r.Fail(kw + ".time", "keys must be in increasing time order"), nullptr;
        curve.keys.push_back(key);
        lastKey = std::max(lastKey, key.time);
      }
      clip->curves.push_back(std::move(curve));
    }
  }
  if (j.contains("events")) {
    const json& es = j["events"];
    if (!es.is_array()) return r.Fail("events", "expected a list"), nullptr;
    for (size_t i = 0; i < es.size(); ++i) {
      std::string where = "events[" + std::to_string(i) + "]";
      AnimationEvent e;
      if (!r.Keys(es[i], where, {"time", "function", "arg"})) return nullptr;
      if (!es[i].contains("time") || !es[i].contains("function"))
        return r.Fail(where, "needs \"time\" and \"function\""), nullptr;
      if (!r.Number(es[i]["time"], where + ".time", e.time) ||
          !r.String(es[i]["function"], where + ".function", e.functionName))
        return nullptr;
      if (e.time < 0) return r.Fail(where + ".time", "must not be negative"), nullptr;
      if (es[i].contains("arg") && !r.Arg(es[i]["arg"], where + ".arg", e.arg)) return nullptr;
      lastKey = std::max(lastKey, e.time);
      clip->events.push_back(std::move(e));
    }
    std::stable_sort(clip->events.begin(), clip->events.end(),
                     [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
  }
  clip->length = lastKey;
  if (j.contains("length")) {
    if (!r.Number(j["length"], "length", clip->length)) return nullptr;
    if (clip->length < 0) return r.Fail("length", "must not be negative"), nullptr;
    for (const AnimationEvent& e : clip->events)
      if (e.time > clip->length) return r.Fail("events", "an event lies after the clip's end"), nullptr;
  }
  return clip;
}

std::shared_ptr<AnimatorController> AnimatorController::FromJsonText(const std::string& text, const std::string& path,
                                                                     std::string& error) {
  Reader r(path, error);
  json j;
  if (!r.Parse(text, j) || !r.Keys(j, "", {"name", "parameters", "states", "defaultState", "transitions"}))
    return nullptr;
  auto ctl = std::make_shared<AnimatorController>();
  ctl->name = DefaultName(path);
  if (j.contains("name") && !r.String(j["name"], "name", ctl->name)) return nullptr;

  if (j.contains("parameters")) {
    const json& ps = j["parameters"];
    if (!ps.is_array()) return r.Fail("parameters", "expected a list"), nullptr;
    for (size_t i = 0; i < ps.size(); ++i) {
      std::string where = "parameters[" + std::to_string(i) + "]";
      const json& p = ps[i];
      if (!r.Keys(p, where, {"name", "type", "default"})) return nullptr;
      AnimatorParameter param;
      std::string type;
      if (!p.contains("name") || !p.contains("type")) return r.Fail(where, "needs \"name\" and \"type\""), nullptr;
      if (!r.String(p["name"], where + ".name", param.name) || !r.String(p["type"], where + ".type", type))
        return nullptr;
      param.nameHash = Animator::StringToHash(param.name);
      if (ctl->FindParameter(param.nameHash) >= 0)
        return r.Fail(where + ".name", "a second parameter " + param.name), nullptr;
      const json* def = p.contains("default") ? &p["default"] : nullptr;
      if (type == "bool" || type == "trigger") {
        param.type = type == "bool" ? AnimatorParameterType::Bool : AnimatorParameterType::Trigger;
        if (def && !r.Bool(*def, where + ".default", param.defaultBool)) return nullptr;
      } else if (type == "float") {
        param.type = AnimatorParameterType::Float;
        if (def && !r.Number(*def, where + ".default", param.defaultFloat)) return nullptr;
      } else if (type == "int") {
        param.type = AnimatorParameterType::Int;
        bool fits =
            def && def->is_number_integer() &&
            (def->is_number_unsigned() ? def->get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int>::max())
                                       : def->get<int64_t>() >= std::numeric_limits<int>::min() &&
                                             def->get<int64_t>() <= std::numeric_limits<int>::max());
        if (def && !fits) return r.Fail(where + ".default", "expected an integer of 32 bits"), nullptr;
        if (def) param.defaultInt = def->get<int>();
      } else {
        return r.Fail(where + ".type", "expected \"bool\", \"float\", \"int\" or \"trigger\""), nullptr;
      }
      ctl->parameters.push_back(param);
    }
  }

  if (!j.contains("states") || !j["states"].is_array() || j["states"].empty())
    return r.Fail("states", "expected a list of at least one state"), nullptr;
  const json& ss = j["states"];
  for (size_t i = 0; i < ss.size(); ++i) {
    std::string where = "states[" + std::to_string(i) + "]";
    const json& s = ss[i];
    if (!r.Keys(s, where, {"name", "clip", "speed", "cycleOffset"})) return nullptr;
    AnimatorState state;
    if (!s.contains("name") || !r.String(s["name"], where + ".name", state.name)) {
      if (error.empty()) r.Fail(where, "needs \"name\"");
      return nullptr;
    }
    if (ctl->FindState(state.name) >= 0) return r.Fail(where + ".name", "a second state " + state.name), nullptr;
    state.nameHash = Animator::StringToHash(state.name);
    if (s.contains("clip") && !s["clip"].is_null()) {
      std::string clipPath, clipError;
      if (!r.String(s["clip"], where + ".clip", clipPath)) return nullptr;
      state.clip = AssetStore::Load<AnimationClip>(clipPath, clipError);
      if (!state.clip) return r.Fail(where + ".clip", clipError), nullptr;
    }
    if (s.contains("speed") && !r.Number(s["speed"], where + ".speed", state.speed)) return nullptr;
    if (s.contains("cycleOffset")) {
      std::string pname;
      if (!r.String(s["cycleOffset"], where + ".cycleOffset", pname)) return nullptr;
      int pi = ctl->FindParameter(Animator::StringToHash(pname));
      if (pi < 0 || ctl->parameters[static_cast<size_t>(pi)].type != AnimatorParameterType::Float)
        return r.Fail(where + ".cycleOffset", "no float parameter " + pname), nullptr;
      state.cycleOffsetParameter = pi;
    }
    ctl->states.push_back(std::move(state));
  }

  if (j.contains("defaultState")) {
    std::string name;
    if (!r.String(j["defaultState"], "defaultState", name)) return nullptr;
    ctl->defaultState = ctl->FindState(name);
    if (ctl->defaultState < 0) return r.Fail("defaultState", "no state " + name), nullptr;
  }

  if (j.contains("transitions")) {
    const json& ts = j["transitions"];
    if (!ts.is_array()) return r.Fail("transitions", "expected a list"), nullptr;
    for (size_t i = 0; i < ts.size(); ++i) {
      std::string where = "transitions[" + std::to_string(i) + "]";
      const json& t = ts[i];
      if (!r.Keys(t, where, {"from", "to", "conditions", "exitTime", "canTransitionToSelf"})) return nullptr;
      AnimatorTransition tr;
      std::string from, to;
      if (!t.contains("from") || !t.contains("to")) return r.Fail(where, "needs \"from\" and \"to\""), nullptr;
      if (!r.String(t["from"], where + ".from", from) || !r.String(t["to"], where + ".to", to)) return nullptr;
      tr.from = from == "*" ? -1 : ctl->FindState(from);
      if (from != "*" && tr.from < 0) return r.Fail(where + ".from", "no state " + from), nullptr;
      tr.to = ctl->FindState(to);
      if (tr.to < 0) return r.Fail(where + ".to", "no state " + to), nullptr;
      if (t.contains("exitTime")) {
        tr.hasExitTime = true;
        if (!r.Number(t["exitTime"], where + ".exitTime", tr.exitTime)) return nullptr;
      }
      if (t.contains("canTransitionToSelf") &&
          !r.Bool(t["canTransitionToSelf"], where + ".canTransitionToSelf", tr.canTransitionToSelf))
        return nullptr;
      if (t.contains("conditions")) {
        const json& cs = t["conditions"];
        if (!cs.is_array()) return r.Fail(where + ".conditions", "expected a list"), nullptr;
        for (size_t k = 0; k < cs.size(); ++k) {
          std::string cw = where + ".conditions[" + std::to_string(k) + "]";
          if (!r.Keys(cs[k], cw, {"parameter", "mode", "threshold"})) return nullptr;
          AnimatorCondition cond;
          std::string pname, mode;
          if (!cs[k].contains("parameter") || !r.String(cs[k]["parameter"], cw + ".parameter", pname)) {
            if (error.empty()) r.Fail(cw, "needs \"parameter\"");
            return nullptr;
          }
          cond.parameter = ctl->FindParameter(Animator::StringToHash(pname));
          if (cond.parameter < 0) return r.Fail(cw + ".parameter", "no parameter " + pname), nullptr;
          AnimatorParameterType type = ctl->parameters[static_cast<size_t>(cond.parameter)].type;
          bool flag = type == AnimatorParameterType::Bool || type == AnimatorParameterType::Trigger;
          mode = flag ? "true" : "";
          if (cs[k].contains("mode") && !r.String(cs[k]["mode"], cw + ".mode", mode)) return nullptr;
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
            return r.Fail(cw + ".mode",
                          "\"" + mode + "\" does not suit a " + (flag ? "flag" : "number") + " parameter"),
                   nullptr;
          if (!flag) {
            if (!cs[k].contains("threshold")) return r.Fail(cw, "needs \"threshold\""), nullptr;
            if (!r.Number(cs[k]["threshold"], cw + ".threshold", cond.threshold)) return nullptr;
          }
          tr.conditions.push_back(cond);
        }
      }
      if (!tr.hasExitTime && tr.conditions.empty()) return r.Fail(where, "needs conditions or an exit time"), nullptr;
      ctl->transitions.push_back(std::move(tr));
    }
  }
  return ctl;
}

namespace {
std::shared_ptr<Asset> LoadClipFile(const std::string& full, const std::string& path, std::string& error) {
  std::string text;
  if (!ReadText(full, path, text, error)) return nullptr;
  return AnimationClip::FromJsonText(text, path, error);
}
std::shared_ptr<Asset> LoadControllerFile(const std::string& full, const std::string& path, std::string& error) {
  std::string text;
  if (!ReadText(full, path, text, error)) return nullptr;
  return AnimatorController::FromJsonText(text, path, error);
}
}  // namespace

void RegisterAnimationFileAssets() {
  AssetStore::Register<AnimationClip>(LoadClipFile);
  AssetStore::Register<AnimatorController>(LoadControllerFile);
  AssetStore::RegisterFileKind(".clip.json", typeid(AnimationClip));
  AssetStore::RegisterFileKind(".controller.json", typeid(AnimatorController));
}
