/*
 * Lets a test fill a component's registered fields from values written in code. The builder
 * functions make a small data tree, and Set hands it to the field's own reader together with a
 * Context. References travel as text ids: IdOf records the object in a shared table when the value
 * is built, and Context looks it up while the field is read. A referenced object must therefore
 * still be alive when Set runs.
 */
#pragma once
// Sets configured fields of components in tests, through the registry, the way level data
// sets them: cfg::Set(beam, "_beamTo", cfg::RefTo(marker)).

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Registry.h"

namespace cfg {
// One class serves every kind of node; `kind` tells which of the other members holds the content.
// The getters do not check it, so a mismatched one returns that member's default.
class Value : public DataNode {
 public:
  Kind kind = Kind::Null;
  double number = 0;
  bool integer = false;
  bool flag = false;
  std::string text;
  std::vector<Value> items;
  std::vector<std::pair<std::string, Value>> fields;

  Kind GetKind() const override { return kind; }
  bool AsBool() const override { return flag; }
  double AsNumber() const override { return number; }
  bool IsInteger() const override { return integer; }
  long long AsInt() const override { return static_cast<long long>(number); }
  std::string AsString() const override { return text; }
  // Objects count their fields and everything else its items, so numbers, strings and null report
  // 0.
  size_t Size() const override { return kind == Kind::Object ? fields.size() : items.size(); }
  // Indexes array items without a bounds check, so it is not for walking an object even though
  // Size counts its fields; use Keys and Get there.
  const DataNode& At(size_t i) const override { return items[i]; }
  // The first match wins if a key is repeated. A missing key, or a node that is not an object,
  // gives null.
  const DataNode* Get(const std::string& key) const override {
    for (auto& f : fields)
      if (f.first == key) return &f.second;
    return nullptr;
  }
  std::vector<std::string> Keys() const override {
    std::vector<std::string> k;
    for (auto& f : fields) k.push_back(f.first);
    return k;
  }
};

inline Value Num(double v) {
  Value x;
  x.kind = DataNode::Kind::Number;
  x.number = v;
  // 3.0 counts as an integer, 0.5 does not. The size limit keeps the cast in AsInt within range.
  x.integer = std::isfinite(v) && std::fabs(v) < 1e15 && v == std::floor(v);
  return x;
}
inline Value Bool(bool v) {
  Value x;
  x.kind = DataNode::Kind::Bool;
  x.flag = v;
  return x;
}
inline Value Str(const std::string& v) {
  Value x;
  x.kind = DataNode::Kind::String;
  x.text = v;
  return x;
}
inline Value List(std::vector<Value> v) {
  Value x;
  x.kind = DataNode::Kind::Array;
  x.items = std::move(v);
  return x;
}
inline Value Vec(Vector3 v) { return List({Num(v.x), Num(v.y), Num(v.z)}); }
inline Value Vec(Vector2 v) { return List({Num(v.x), Num(v.y)}); }
inline Value Obj(std::vector<std::pair<std::string, Value>> f) {
  Value x;
  x.kind = DataNode::Kind::Object;
  x.fields = std::move(f);
  return x;
}

// A single table shared by the whole test program. It holds plain pointers without owning them,
// and entries outlive their objects.
inline std::map<std::string, Object*>& Targets() {
  static std::map<std::string, Object*> t;
  return t;
}
inline std::string IdOf(Object* o) {
  std::string id = "#" + std::to_string(o->InstanceId());
  Targets()[id] = o;
  return id;
}
// {"ref": id}: an object, or a component (also fills a field of a base type).
inline Value RefTo(Object* o) { return Obj({{"ref", Str(IdOf(o))}}); }
// {"template": path} standing for the given prototype.
inline Value TemplateOf(SceneObject* proto) { return Obj({{"template", Str(IdOf(proto))}}); }

class Context : public LoadContext {
 public:
  std::string field;
  void Error(const std::string& what) override { ADD_FAILURE() << "field " << field << ": " << what; }
  // Accepts the id of a component too and passes on the object it sits on. An unknown id ends up
  // as null without failing the test.
  void ResolveObject(const std::string& id, std::function<void(SceneObject*)> set) override {
    Object* o = Targets()[id];
    if (auto* c = dynamic_cast<Component*>(o)) o = c->GetObject();
    set(dynamic_cast<SceneObject*>(o));
  }
  void ResolveComponent(const std::string& id, const std::string& type, std::function<void(Component*)> set) override {
    Object* o = Targets()[id];
    // A component's id is passed on without comparing `type`. An object's id is searched for the
    // first component registered under exactly that name, so a derived type is not found this way.
    if (auto* c = dynamic_cast<Component*>(o)) return set(c);
    if (auto* so = dynamic_cast<SceneObject*>(o))
      for (auto& c : so->Components()) {
        const TypeInfo* ti = Registry::Get().TypeOf(c.get());
        if (ti && ti->name == type) return set(c.get());
      }
    ADD_FAILURE() << "field " << field << ": no " << type << " on " << id;
  }
  // The path is an id made by TemplateOf, looked up in the same table; no file is read.
  SceneObject* LoadTemplate(const std::string& path) override { return dynamic_cast<SceneObject*>(Targets()[path]); }
  std::shared_ptr<Asset> LoadAsset(std::type_index, const std::string&) override { return nullptr; }
  Component* Current() override { return current; }
  Component* current = nullptr;
};

// The assertions leave this function alone, so after an unknown field the calling test carries on
// with the field unset.
inline void Set(Component* c, const std::string& field, const Value& v) {
  const TypeInfo* ti = Registry::Get().TypeOf(c);
  ASSERT_NE(ti, nullptr) << "unregistered component";
  const FieldInfo* f = ti->FindField(field);
  ASSERT_NE(f, nullptr) << ti->name << " has no field " << field;
  Context ctx;
  ctx.field = field;
  ctx.current = c;
  EXPECT_TRUE(f->Read(c, v, ctx)) << field;
}

// What the level loader does for fields a file leaves out: the component of that type on the
// same object.
inline void FillFromSameObject(Component* c) {
  std::vector<const FieldInfo*> fields;
  // The component's type must be registered, as the result is used without a check.
  Registry::Get().TypeOf(c)->AllFields(fields);
  for (const FieldInfo* f : fields)
    if (f->sameObject) f->FillFromSameObject(c, c->GetObject());
}
}  // namespace cfg
