#pragma once
// How each kind of configured value is read from level data, copied into a template's copy,
// and described in the schema. Included by Registry.h; other modules add codecs for their
// own value types next to those types.
//
// Level-file forms:
//   numbers, bools, strings             as JSON
//   Vector2/Vector3/Color               [x, y(, z)] / [r, g, b(, a)] or {"x":..}
//   Quaternion                          Euler degrees [x, y, z]
//   lists                               JSON arrays
//   records                             JSON objects of their fields
//   Ref<SceneObject>                    {"ref": "id"}
//   Ref<Component type>                 {"ref": "id"} (a component of that type on the object),
//                                       {"ref": "id", "type": "TypeName"}, or
//                                       {"template": "path.json"} (the template's root component)
//   std::shared_ptr<Asset type>         "path/in/data" or null
//   EventHook                           [{"target": {"ref": "id", "type": "T"}, "method": "M", "arg": v}]

#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

namespace codec {
// On a wrong kind it records the error and leaves `out` unset, so callers must return before they
// use it.
inline bool ReadNumber(const DataNode& n, double& out, LoadContext& ctx) {
  if (!n.Is(DataNode::Kind::Number)) {
    ctx.Error("expected a number");
    return false;
  }
  out = n.AsNumber();
  return true;
}
// A number for a float field. Level numbers arrive clamped to a float's range, so one beyond it
// reads as the largest float: it would pass every range check after it and overflow to
// infinity in the first sum (an endless mass, say), so it is refused here.
inline bool FitsFloat(double d, LoadContext& ctx) {
  // The comparison includes the limit itself, because a clamped number equals it exactly: 1e39
  // arrives as the largest float and is refused, while 3.4e38 lies just below and passes.
  const double most = std::numeric_limits<float>::max();
  if (!(d <= -most || d >= most)) return true;
  ctx.Error("the number is beyond a float's range");
  return false;
}
// Fills `out` with up to `count` numbers and needs at least `minCount`; `names` gives one letter
// per number for the object form, such as "xyz".
bool ReadFloats(const DataNode& n, float* out, int count, int minCount, const char* names, LoadContext& ctx);
// `pick` finds the wanted component on a given object, and `set` stores the outcome in the field.
bool ReadComponentRef(const DataNode& n, LoadContext& ctx, const std::string& typeName,
                      std::function<void(Component*)> set, std::function<Component*(SceneObject*)> pick);
bool ReadObjectRef(const DataNode& n, LoadContext& ctx, std::function<void(SceneObject*)> set);
std::string RefSchema();
std::string RecordSchema(const TypeInfo& info);
bool ReadRecord(const TypeInfo& info, void* obj, const DataNode& n, LoadContext& ctx);
bool ReadHook(const DataNode& n, EventHook& hook, LoadContext& ctx);
}  // namespace codec

// bool counts as an arithmetic type in C++, so it is excluded here and has its own codec that
// takes only true and false.
template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
  static bool Read(const DataNode& n, T& v, LoadContext& ctx) {
    double d;
    if (!codec::ReadNumber(n, d, ctx)) return false;
    if constexpr (std::is_integral_v<T>) {
      // A number that is not an integer is refused, not cut off, so a count of 2.5 is an error and
      // does not become 2.
      if (!n.IsInteger()) {
        ctx.Error("expected an integer");
        return false;
      }
      long long i = n.AsInt();
      if (i < static_cast<long long>(std::numeric_limits<T>::lowest()) ||
          static_cast<unsigned long long>(i) > static_cast<unsigned long long>(std::numeric_limits<T>::max())) {
        ctx.Error("the integer is out of range");
        return false;
      }
      v = static_cast<T>(i);
    } else {
      // A double field passes through the same check, so it too is held to a float's range.
      if (!codec::FitsFloat(d, ctx)) return false;
      v = static_cast<T>(d);
    }
    return true;
  }
  static void Copy(const T& s, T& d, const CloneContext&) { d = s; }
  static std::string Schema() { return std::is_integral_v<T> ? R"({"type":"integer"})" : R"({"type":"number"})"; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_enum_v<T>>> {
  // Enums stand in level data as their numeric value, not by name, so renumbering an enum changes
  // what existing data means.
  static bool Read(const DataNode& n, T& v, LoadContext& ctx) {
    if (!n.Is(DataNode::Kind::Number) || !n.IsInteger()) {
      ctx.Error("expected an integer");
      return false;
    }
    v = static_cast<T>(n.AsInt());
    return true;
  }
  static void Copy(const T& s, T& d, const CloneContext&) { d = s; }
  static std::string Schema() { return R"({"type":"integer"})"; }
};

template <>
struct FieldCodec<bool> {
  static bool Read(const DataNode& n, bool& v, LoadContext& ctx) {
    if (!n.Is(DataNode::Kind::Bool)) {
      ctx.Error("expected true or false");
      return false;
    }
    v = n.AsBool();
    return true;
  }
  static void Copy(const bool& s, bool& d, const CloneContext&) { d = s; }
  static std::string Schema() { return R"({"type":"boolean"})"; }
};

template <>
struct FieldCodec<std::string> {
  static bool Read(const DataNode& n, std::string& v, LoadContext& ctx) {
    if (!n.Is(DataNode::Kind::String)) {
      ctx.Error("expected a string");
      return false;
    }
    v = n.AsString();
    return true;
  }
  static void Copy(const std::string& s, std::string& d, const CloneContext&) { d = s; }
  static std::string Schema() { return R"({"type":"string"})"; }
};

// A plain value of a hook call or an animation event: a number, true or false, a string or
// null (references are set in code, not read).
template <>
struct FieldCodec<HookArg> {
  static bool Read(const DataNode& n, HookArg& v, LoadContext& ctx) {
    switch (n.GetKind()) {
      case DataNode::Kind::Null:
        v = std::monostate{};
        return true;
      case DataNode::Kind::Bool:
        v = n.AsBool();
        return true;
      case DataNode::Kind::Number:
        v = n.AsNumber();
        return true;
      case DataNode::Kind::String:
        v = n.AsString();
        return true;
      default:
        ctx.Error("expected a number, a bool, a string or null");
        return false;
    }
  }
  static void Copy(const HookArg& s, HookArg& d, const CloneContext&) { d = s; }
  static std::string Schema() { return R"({"type":["number","boolean","string","null"]})"; }
};

template <>
struct FieldCodec<Vector2> {
  static bool Read(const DataNode& n, Vector2& v, LoadContext& ctx) {
    float f[2];
    if (!codec::ReadFloats(n, f, 2, 2, "xy", ctx)) return false;
    v = {f[0], f[1]};
    return true;
  }
  static void Copy(const Vector2& s, Vector2& d, const CloneContext&) { d = s; }
  static std::string Schema() { return R"({"$ref":"#/$defs/vector2"})"; }
};

template <>
struct FieldCodec<Vector3> {
  static bool Read(const DataNode& n, Vector3& v, LoadContext& ctx) {
    float f[3];
    if (!codec::ReadFloats(n, f, 3, 3, "xyz", ctx)) return false;
    v = {f[0], f[1], f[2]};
    return true;
  }
  static void Copy(const Vector3& s, Vector3& d, const CloneContext&) { d = s; }
  static std::string Schema() { return R"({"$ref":"#/$defs/vector3"})"; }
};

template <>
struct FieldCodec<Quaternion> {
  static bool Read(const DataNode& n, Quaternion& v, LoadContext& ctx) {
    float f[3];
    if (!codec::ReadFloats(n, f, 3, 3, "xyz", ctx)) return false;
    // Level data holds three Euler angles, which is why the schema below is that of a vector; Copy
    // works on the finished quaternion and converts nothing.
    v = Quaternion::Euler(f[0], f[1], f[2]);
    return true;
  }
  static void Copy(const Quaternion& s, Quaternion& d, const CloneContext&) { d = s; }
  static std::string Schema() { return R"({"$ref":"#/$defs/vector3"})"; }
};

template <>
struct FieldCodec<Color> {
  static bool Read(const DataNode& n, Color& v, LoadContext& ctx) {
    // Alpha starts at 1 and only three numbers are required, so [1, 0.5, 0] gives an opaque
    // colour.
    float f[4] = {0, 0, 0, 1};
    if (!codec::ReadFloats(n, f, 4, 3, "rgba", ctx)) return false;
    v = {f[0], f[1], f[2], f[3]};
    return true;
  }
  static void Copy(const Color& s, Color& d, const CloneContext&) { d = s; }
  static std::string Schema() { return R"({"$ref":"#/$defs/color"})"; }
};

template <class T>
struct FieldCodec<std::vector<T>> {
  static bool Read(const DataNode& n, std::vector<T>& v, LoadContext& ctx) {
    if (!n.Is(DataNode::Kind::Array)) {
      ctx.Error("expected a list");
      return false;
    }
    v.clear();
    v.resize(n.Size());
    bool ok = true;
    for (size_t i = 0; i < n.Size(); ++i) {
      ctx.EnterItem(i);
      ok = FieldCodec<T>::Read(n.At(i), v[i], ctx) && ok;
      ctx.Leave();
    }
    return ok;
  }
  static void Copy(const std::vector<T>& s, std::vector<T>& d, const CloneContext& c) {
    d.clear();
    d.resize(s.size());
    for (size_t i = 0; i < s.size(); ++i) FieldCodec<T>::Copy(s[i], d[i], c);
  }
  static std::string Schema() { return R"({"type":"array","items":)" + FieldCodec<T>::Schema() + "}"; }
};

// Records: plain structs with a static Reflect(RecordBuilder<T>&).
template <class T>
    struct FieldCodec < T,
    std::enable_if_t < std::is_class_v<T>&& requires(RecordBuilder<T>& b) {
  // A type counts as a record when this call compiles. Components are excluded even if they have a
  // Reflect, because fields refer to them through Ref and do not hold them by value.
  T::Reflect(b);
} && !std::is_base_of_v < Component, T >>> {static bool Read(const DataNode& n, T& v, LoadContext& ctx){
                                               return codec::ReadRecord(RecordInfoOf<T>(), &v, n, ctx);
}
static void Copy(const T& s, T& d, const CloneContext& c) {
  // Goes field by field, not by struct assignment, so that references inside the record are
  // remapped too. A member that Reflect does not list is therefore not copied.
  for (auto& f : RecordInfoOf<T>().fields) f->Copy(&s, &d, c);
}
static std::string Schema() { return codec::RecordSchema(RecordInfoOf<T>()); }
}
;

template <>
struct FieldCodec<Ref<SceneObject>> {
  static bool Read(const DataNode& n, Ref<SceneObject>& v, LoadContext& ctx) {
    // The setter keeps this address, so the field must stay in place until the setter has run.
    Ref<SceneObject>* slot = &v;
    return codec::ReadObjectRef(n, ctx, [slot](SceneObject* o) { slot->Reset(o); });
  }
  // Remap decides what the clone's reference points at; assigning `s` directly would bypass it and
  // keep the source's own target.
  static void Copy(const Ref<SceneObject>& s, Ref<SceneObject>& d, const CloneContext& c) { d.Reset(c.Remap(s.Get())); }
  static std::string Schema() { return codec::RefSchema(); }
};

// Transforms are referenced like objects.
template <>
struct FieldCodec<Ref<Transform>> {
  static bool Read(const DataNode& n, Ref<Transform>& v, LoadContext& ctx) {
    Ref<Transform>* slot = &v;
    // A null object gives a null transform, so the setter can be called with nothing found.
    return codec::ReadObjectRef(n, ctx, [slot](SceneObject* o) { slot->Reset(o ? o->GetTransform() : nullptr); });
  }
  static void Copy(const Ref<Transform>& s, Ref<Transform>& d, const CloneContext& c) { d.Reset(c.Remap(s.Get())); }
  static std::string Schema() { return codec::RefSchema(); }
};

// Covers references to every component type but Transform, which the specialization above reads as
// an object reference.
template <class T>
struct FieldCodec<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T> && !std::is_same_v<T, Transform>>> {
  static bool Read(const DataNode& n, Ref<T>& v, LoadContext& ctx) {
    Ref<T>* slot = &v;
    // The registered type name goes along with two callbacks. The lookup returns null for a null
    // object, and the dynamic_cast stores null if the component is not a T.
    return codec::ReadComponentRef(
        n, ctx, Registry::Get().NameOf<T>(), [slot](Component* c) { slot->Reset(dynamic_cast<T*>(c)); },
        [](SceneObject* o) -> Component* { return o ? o->GetComponent<T>() : nullptr; });
  }
  static void Copy(const Ref<T>& s, Ref<T>& d, const CloneContext& c) { d.Reset(c.Remap(s.Get())); }
  // Fills only an empty reference from the components of `o`, so a configured one wins. `o` must
  // not be null.
  static void FillFrom(Ref<T>& v, SceneObject* o) {
    if (!v) v.Reset(o->GetComponent<T>());
  }
  static std::string Schema() { return codec::RefSchema(); }
};

// Interfaces referenced through a component: Ref to a component is stored, cast on use.
template <class T>
struct FieldCodec<std::shared_ptr<T>, std::enable_if_t<std::is_base_of_v<Asset, T>>> {
  static bool Read(const DataNode& n, std::shared_ptr<T>& v, LoadContext& ctx) {
    // An explicit null is a valid value that empties the field, and it counts as success.
    if (n.Is(DataNode::Kind::Null)) {
      v.reset();
      return true;
    }
    if (!n.Is(DataNode::Kind::String)) {
      ctx.Error("expected an asset path");
      return false;
    }
    auto a = ctx.LoadAsset(typeid(T), n.AsString());
    // An asset of another type casts to null, so the field ends up empty and Read returns false,
    // just as when nothing was loaded.
    v = std::dynamic_pointer_cast<T>(a);
    return static_cast<bool>(v);
  }
  // The clone shares the asset with its source; only the pointer is copied.
  static void Copy(const std::shared_ptr<T>& s, std::shared_ptr<T>& d, const CloneContext&) { d = s; }
  static std::string Schema() { return R"({"type":["string","null"]})"; }
};

template <>
struct FieldCodec<EventHook> {
  static bool Read(const DataNode& n, EventHook& v, LoadContext& ctx) { return codec::ReadHook(n, v, ctx); }
  static void Copy(const EventHook& s, EventHook& d, const CloneContext& c) {
    // The whole call list is copied first, which leaves the targets pointing at the source's
    // objects; the loop then remaps each target and keeps the method and argument.
    d.calls = s.calls;
    for (auto& call : d.calls) call.target.Reset(c.Remap(call.target.Get()));
  }
  static std::string Schema() { return R"({"$ref":"#/$defs/hook"})"; }
};
