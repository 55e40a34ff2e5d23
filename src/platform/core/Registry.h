#pragma once
// The component registry: every component type registers its name, factory, configured
// fields and the methods that event hooks may call. Level files are read through it, copies
// of templates are made through it, and the checker and the schema come from it.
//
// A type describes itself in its own source file:
//
//   void TakeableObject::Reflect(TypeBuilder<TakeableObject>& t) {
//     t.Field("_takeTime", &TakeableObject::_takeTime)
//      .Field("_rigidbody", &TakeableObject::_rigidbody).SameObject()
//      .Method("Explode", &TakeableObject::Explode);
//   }
//
// and its folder's registration function (grab/Registration.cpp) registers it by name:
//
//   RegisterComponent<TakeableObject>("TakeableObject");
//
// Registration is an explicit call, not a static initialiser, so the libraries can be plain
// static archives and a program holds only the folders it links; the executables call
// RegisterAllComponents() (app/Registration.h) before anything reads a level.
//
// Nested records (plain structs of configured values) declare the same kind of Reflect with
// a RecordBuilder and need no REGISTER line. Field values are read from a DataNode, the
// library-free view of a parsed level file that the data module provides.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <variant>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/core/SceneObject.h"
#include "platform/math/Math.h"

class DataNode {
 public:
  enum class Kind { Null, Bool, Number, String, Array, Object };
  virtual ~DataNode() = default;
  virtual Kind GetKind() const = 0;
  virtual bool AsBool() const = 0;
  virtual double AsNumber() const = 0;
  virtual bool IsInteger() const = 0;
  virtual long long AsInt() const = 0;
  virtual std::string AsString() const = 0;
  virtual size_t Size() const = 0;
  virtual const DataNode& At(size_t i) const = 0;
  virtual const DataNode* Get(const std::string& key) const = 0;
  virtual std::vector<std::string> Keys() const = 0;
  bool Is(Kind k) const { return GetKind() == k; }
};

// Base of loaded assets (meshes, materials, sprites, clips, fonts, sequences...).
class Asset : public Object {
 public:
  const std::string& AssetPath() const { return _assetPath; }
  void SetAssetPath(const std::string& p) { _assetPath = p; }

 private:
  std::string _assetPath;
};

// What a field reader needs from the loader. Errors name the field; the loader adds the file
// and the object path.
class LoadContext {
 public:
  virtual ~LoadContext() = default;
  virtual void Error(const std::string& what) = 0;
  // Object and component references by id within the same file, resolved once all objects
  // exist. `type` empty: any component of T on that object.
  virtual void ResolveObject(const std::string& id, std::function<void(SceneObject*)> set) = 0;
  virtual void ResolveComponent(const std::string& id, const std::string& type,
                                std::function<void(Component*)> set) = 0;
  // A template by path: its prototype root (never active), or none with an error.
  virtual SceneObject* LoadTemplate(const std::string& path) = 0;
  virtual std::shared_ptr<Asset> LoadAsset(std::type_index type, const std::string& path) = 0;
  // The component whose fields are being read.
  virtual Component* Current() = 0;
  // The place inside a field being read: a record's field, then a list's item. Contexts that
  // name the place in their messages follow it; the level loader names the field only.
  virtual void EnterField(const std::string& name) {}
  virtual void EnterItem(size_t index) {}
  virtual void Leave() {}
};

// Source-to-copy map used while copying an object tree.
class CloneContext {
 public:
  std::map<const Object*, Object*> map;
  template <class T>
  T* Remap(T* p) const {
    if (!p) return nullptr;
    auto it = map.find(p);
    return it == map.end() ? p : static_cast<T*>(it->second);
  }
};

template <class T, class Enable = void>
struct FieldCodec;  // Read(node, T&, ctx) -> bool; Copy(const T&, T&, clone); Schema() -> json text

class FieldInfo {
 public:
  virtual ~FieldInfo() = default;
  std::string name;
  bool sameObject = false;  // filled from a component on the same object when left out
  // Editor markers, for tools and checks; the running game reads none of them.
  bool readOnly = false;     // shown but not editable
  bool hasMoreThan = false;  // the value must be greater than moreThan
  float moreThan = 0;
  bool hasAtLeast = false;  // the value must be atLeast or more
  float atLeast = 0;
  bool hasAtMost = false;  // the value must be atMost or less
  float atMost = 0;
  virtual bool Read(void* obj, const DataNode& n, LoadContext& ctx) const = 0;
  virtual void Copy(const void* src, void* dst, const CloneContext& c) const = 0;
  virtual void FillFromSameObject(void* obj, SceneObject* o) const {}
  virtual std::string Schema() const = 0;
  // The game uses the field without a check: loading refuses a component that leaves it
  // empty, so the fault shows in the checker rather than as a crash in play.
  bool required = false;
  // Whether a reference or asset field holds something (other kinds always do).
  virtual bool IsSet(const void* obj) const { return true; }
};

// Argument of a hook call configured in level data.
using HookArg = std::variant<std::monostate, double, bool, std::string, Ref<Object>>;

struct MethodInfo {
  std::string name;
  std::function<void(Component*, const HookArg&)> call;
};

class TypeInfo {
 public:
  std::string name;
  std::type_index type = typeid(void);
  std::function<std::unique_ptr<Component>()> create;  // null for records
  std::vector<std::unique_ptr<FieldInfo>> fields;
  std::vector<MethodInfo> methods;
  std::type_index baseType = typeid(void);  // a registered base, resolved on use
  // Components the game takes from the same object unchecked (GetComponent): loading
  // refuses an object that lacks one.
  std::vector<std::type_index> requiredSiblings;
  const FieldInfo* FindField(const std::string& n) const;
  const MethodInfo* FindMethod(const std::string& n) const;
  // Fields of this type and its registered bases, base first.
  void AllFields(std::vector<const FieldInfo*>& out) const;
};

class Registry {
 public:
  static Registry& Get();
  TypeInfo& Add(const std::string& name, std::type_index t);
  const TypeInfo* Find(const std::string& name) const;
  const TypeInfo* Find(std::type_index t) const;
  const TypeInfo* TypeOf(const Component* c) const;
  template <class T>
  const TypeInfo* Of() const {
    return Find(typeid(T));
  }
  // Registered name of T, or its C++ name when unregistered.
  template <class T>
  std::string NameOf() const {
    const TypeInfo* t = Of<T>();
    return t ? t->name : DemangledName(typeid(T));
  }
  static std::string DemangledName(std::type_index t);
  const std::map<std::string, std::unique_ptr<TypeInfo>>& All() const { return _byName; }

  // Copies the configured fields of `src` into `dst` (same type).
  void CopyFields(const Component* src, Component* dst, const CloneContext& c) const;
  // Calls a registered method by name; false when the type has none of that name.
  bool Invoke(Component* target, const std::string& method, const HookArg& arg) const;

  // A resource path whose templates must include one with a component of `type` on its root
  // (the game copies it unchecked); the level checker reports a data folder that lacks it.
  void RequireInResource(const std::string& resourcePath, std::type_index type);
  const std::vector<std::pair<std::string, std::type_index>>& ResourceRequirements() const { return _resourceNeeds; }
  // Components of which every scene a level sequence names must hold one somewhere (a player
  // to play it, an enemy to win it, an item or a generator of items to win it with); the
  // level checker reports a scene that holds none of them.
  void RequireInLevels(std::vector<std::type_index> anyOf);
  const std::vector<std::vector<std::type_index>>& LevelRequirements() const { return _levelNeeds; }

 private:
  std::map<std::string, std::unique_ptr<TypeInfo>> _byName;
  std::map<std::type_index, TypeInfo*> _byType;
  std::vector<std::pair<std::string, std::type_index>> _resourceNeeds;
  std::vector<std::vector<std::type_index>> _levelNeeds;
};

namespace detail {
template <class Owner, class F>
class MemberField : public FieldInfo {
 public:
  F Owner::*member;
  bool Read(void* obj, const DataNode& n, LoadContext& ctx) const override {
    return FieldCodec<F>::Read(n, static_cast<Owner*>(obj)->*member, ctx);
  }
  void Copy(const void* src, void* dst, const CloneContext& c) const override {
    FieldCodec<F>::Copy(static_cast<const Owner*>(src)->*member, static_cast<Owner*>(dst)->*member, c);
  }
  void FillFromSameObject(void* obj, SceneObject* o) const override {
    if constexpr (requires(F & f, SceneObject * so) { FieldCodec<F>::FillFrom(f, so); })
      FieldCodec<F>::FillFrom(static_cast<Owner*>(obj)->*member, o);
  }
  std::string Schema() const override { return FieldCodec<F>::Schema(); }
  bool IsSet(const void* obj) const override {
    const F& v = static_cast<const Owner*>(obj)->*member;
    if constexpr (requires { static_cast<bool>(v); } && !std::is_arithmetic_v<F> && !std::is_enum_v<F>)
      return static_cast<bool>(v);
    else
      return true;
  }
};
}  // namespace detail

template <class T>
class RecordBuilder {
 public:
  explicit RecordBuilder(TypeInfo& info) : _info(info) {}
  template <class F>
  RecordBuilder& Field(const std::string& name, F T::*member) {
    auto f = std::make_unique<detail::MemberField<T, F>>();
    f->name = name;
    f->member = member;
    _last = f.get();
    _info.fields.push_back(std::move(f));
    return *this;
  }
  // The field just declared is filled from the same object when the file leaves it out.
  RecordBuilder& SameObject() {
    if (_last) _last->sameObject = true;
    return *this;
  }
  // The field just declared must be set (see FieldInfo::required).
  RecordBuilder& Required() {
    if (_last) _last->required = true;
    return *this;
  }
  // The field just declared is shown but not editable.
  RecordBuilder& ReadOnly() {
    if (_last) _last->readOnly = true;
    return *this;
  }
  // The field just declared must be greater than `min`.
  RecordBuilder& MoreThan(float min) {
    if (_last) {
      _last->hasMoreThan = true;
      _last->moreThan = min;
    }
    return *this;
  }
  // The field just declared must be `min` or more (counts, speeds, masses, radii).
  RecordBuilder& AtLeast(float min) {
    if (_last) {
      _last->hasAtLeast = true;
      _last->atLeast = min;
    }
    return *this;
  }
  // The field just declared must be `max` or less (counts whose cost doubles with each step).
  RecordBuilder& AtMost(float max) {
    if (_last) {
      _last->hasAtMost = true;
      _last->atMost = max;
    }
    return *this;
  }
  TypeInfo& Info() { return _info; }

 protected:
  TypeInfo& _info;
  FieldInfo* _last = nullptr;
};

template <class T>
class TypeBuilder : public RecordBuilder<T> {
 public:
  using RecordBuilder<T>::RecordBuilder;
  template <class F>
  TypeBuilder& Field(const std::string& name, F T::*member) {
    RecordBuilder<T>::Field(name, member);
    return *this;
  }
  TypeBuilder& SameObject() {
    RecordBuilder<T>::SameObject();
    return *this;
  }
  TypeBuilder& ReadOnly() {
    RecordBuilder<T>::ReadOnly();
    return *this;
  }
  TypeBuilder& Required() {
    RecordBuilder<T>::Required();
    return *this;
  }
  // A component of type C must be on the same object (see TypeInfo::requiredSiblings).
  template <class C>
  TypeBuilder& Requires() {
    this->_info.requiredSiblings.push_back(typeid(C));
    return *this;
  }
  TypeBuilder& MoreThan(float min) {
    RecordBuilder<T>::MoreThan(min);
    return *this;
  }
  TypeBuilder& AtLeast(float min) {
    RecordBuilder<T>::AtLeast(min);
    return *this;
  }
  TypeBuilder& AtMost(float max) {
    RecordBuilder<T>::AtMost(max);
    return *this;
  }
  // A method hooks and buttons may call: void(), or void(arg) with float, int, bool,
  // string, or a pointer to an object or component.
  template <class R>
  TypeBuilder& Method(const std::string& name, R (T::*m)()) {
    this->_info.methods.push_back({name, [m](Component* c, const HookArg&) { (static_cast<T*>(c)->*m)(); }});
    return *this;
  }
  template <class R, class A>
  TypeBuilder& Method(const std::string& name, R (T::*m)(A)) {
    this->_info.methods.push_back({name, [m](Component* c, const HookArg& a) {
                                     using D = std::decay_t<A>;
                                     T* t = static_cast<T*>(c);
                                     if constexpr (std::is_same_v<D, bool>) {
                                       if (auto* b = std::get_if<bool>(&a))
                                         (t->*m)(*b);
                                       else if (auto* d = std::get_if<double>(&a))
                                         (t->*m)(*d != 0);
                                       else
                                         (t->*m)(false);
                                     } else if constexpr (std::is_arithmetic_v<D>) {
                                       auto* d = std::get_if<double>(&a);
                                       (t->*m)(static_cast<D>(d ? *d : 0.0));
                                     } else if constexpr (std::is_same_v<D, std::string>) {
                                       auto* s = std::get_if<std::string>(&a);
                                       (t->*m)(s ? *s : std::string());
                                     } else if constexpr (std::is_pointer_v<D>) {
                                       auto* r = std::get_if<Ref<Object>>(&a);
                                       (t->*m)(r ? dynamic_cast<D>(r->Get()) : nullptr);
                                     }
                                   }});
    return *this;
  }
  // The registered base whose fields this type inherits.
  template <class B>
  TypeBuilder& Base() {
    this->_info.baseType = typeid(B);
    return *this;
  }
};

template <class T>
const TypeInfo& RecordInfoOf() {
  static TypeInfo* info = [] {
    auto* ti = new TypeInfo();
    ti->name = Registry::DemangledName(typeid(T));
    ti->type = typeid(T);
    RecordBuilder<T> b(*ti);
    T::Reflect(b);
    return ti;
  }();
  return *info;
}

// Registers T under `name`, with its factory and what its Reflect declares.
template <class T>
void RegisterComponent(const char* name) {
  TypeInfo& ti = Registry::Get().Add(name, typeid(T));
  ti.create = [] { return std::unique_ptr<Component>(new T()); };
  TypeBuilder<T> b(ti);
  T::Reflect(b);
}
// A base registered for its fields and for lookups only: without a factory, a level file
// cannot add it bare.
template <class T>
void RegisterComponentBase(const char* name) {
  TypeBuilder<T> b(Registry::Get().Add(name, typeid(T)));
  T::Reflect(b);
}

// Calls configured in level data: a list of (target component, method name, argument).
struct HookCall {
  Ref<Component> target;
  std::string method;
  HookArg arg;
};
class EventHook {
 public:
  std::vector<HookCall> calls;
  void Invoke() const;
  void AddCall(Component* target, const std::string& method, HookArg arg = {});
  bool Empty() const { return calls.empty(); }
};

#include "platform/core/FieldCodecs.h"
