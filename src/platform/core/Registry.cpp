/*
 * Looks up registered component types by name or C++ type and uses their field and method lists to
 * copy components, call methods by name and read level data. The codec functions turn a DataNode
 * into floats, references, records and hooks, and report problems through the LoadContext. A
 * reference by id is only handed to the context, which sets it later, so a true result there means
 * well formed, not found. Hooks filled by ReadHook run through EventHook::Invoke, which calls
 * Registry::Invoke for each live target.
 */
#include "platform/core/Registry.h"

#include <cxxabi.h>

#include <cstdlib>

#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"

// Base fields come first in the list, so when a base and a derived type share a field name, the
// base's one is found.
const FieldInfo* TypeInfo::FindField(const std::string& n) const {
  std::vector<const FieldInfo*> all;
  AllFields(all);
  for (auto* f : all)
    if (f->name == n) return f;
  return nullptr;
}

// The type's own methods are tried before its base's, so a derived type's method hides a base
// method of the same name. An unregistered base ends the search with null.
const MethodInfo* TypeInfo::FindMethod(const std::string& n) const {
  for (auto& m : methods)
    if (m.name == n) return &m;
  if (baseType != typeid(void))
    if (const TypeInfo* b = Registry::Get().Find(baseType)) return b->FindMethod(n);
  return nullptr;
}

// Appends to `out` without clearing it, which lets the recursion up the bases collect into one
// list. The pointers stay owned by the TypeInfos.
void TypeInfo::AllFields(std::vector<const FieldInfo*>& out) const {
  if (baseType != typeid(void))
    if (const TypeInfo* b = Registry::Get().Find(baseType)) b->AllFields(out);
  for (auto& f : fields) out.push_back(f.get());
}

Registry& Registry::Get() {
  static Registry r;
  return r;
}

TypeInfo& Registry::Add(const std::string& name, std::type_index t) {
  auto info = std::make_unique<TypeInfo>();
  info->name = name;
  info->type = t;
  TypeInfo* raw = info.get();
  // _byName owns the TypeInfo and _byType only points at it. It lives on the heap, so the returned
  // reference stays good while other names are added.
  _byName[name] = std::move(info);
  _byType[t] = raw;
  return *raw;
}

const TypeInfo* Registry::Find(const std::string& name) const {
  auto it = _byName.find(name);
  return it == _byName.end() ? nullptr : it->second.get();
}

const TypeInfo* Registry::Find(std::type_index t) const {
  auto it = _byType.find(t);
  return it == _byType.end() ? nullptr : it->second;
}

// typeid of the dereferenced pointer gives the object's actual class, matched exactly: a class
// that isn't registered itself gives null even when its base is.
const TypeInfo* Registry::TypeOf(const Component* c) const { return c ? Find(typeid(*c)) : nullptr; }

std::string Registry::DemangledName(std::type_index t) {
  int status = 0;
  char* d = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
  std::string s = (status == 0 && d) ? d : t.name();
  std::free(d);
  // C++ namespaces read as dotted names, like the registered ones.
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == ':' && i + 1 < s.size() && s[i + 1] == ':') {
      out += '.';
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

void Registry::CopyFields(const Component* src, Component* dst, const CloneContext& c) const {
  const TypeInfo* t = TypeOf(src);
  if (!t) return;
  std::vector<const FieldInfo*> all;
  t->AllFields(all);
  // Fields take untyped pointers and cast them back to their owner class, so `dst` must be of the
  // same type as `src`, and the Component part must sit at the object's own address.
  for (auto* f : all) f->Copy(src, dst, c);
}

bool Registry::Invoke(Component* target, const std::string& method, const HookArg& arg) const {
  const TypeInfo* t = TypeOf(target);
  const MethodInfo* m = t ? t->FindMethod(method) : nullptr;
  if (!m) return false;
  m->call(target, arg);
  return true;
}

void EventHook::Invoke() const {
  // Works on a copy because a called method may add or remove calls of this very hook. Each target
  // is looked up just before its call, so one destroyed by an earlier call is skipped.
  auto snapshot = calls;
  for (auto& c : snapshot) {
    Component* target = c.target.Get();
    if (!target) continue;
    if (!Registry::Get().Invoke(target, c.method, c.arg)) {
      const TypeInfo* ti = Registry::Get().TypeOf(target);
      Log::Error("hook: " + (ti ? ti->name : Registry::DemangledName(typeid(*target))) + " has no method " + c.method);
    }
  }
}

void EventHook::AddCall(Component* target, const std::string& method, HookArg arg) {
  calls.push_back({Ref<Component>(target), method, std::move(arg)});
}

namespace codec {
// Accepts a list, or an object keyed by the letters of `names`. With minCount 3 and count 4,
// [1,2,3] fills out[0] to out[2] and leaves out[3] as the caller set it. On failure the numbers
// before the bad one are already written.
bool ReadFloats(const DataNode& n, float* out, int count, int minCount, const char* names, LoadContext& ctx) {
  if (n.Is(DataNode::Kind::Array)) {
    int size = static_cast<int>(n.Size());
    if (size < minCount || size > count) {
      ctx.Error("expected " + std::to_string(minCount) + (minCount == count ? "" : " or " + std::to_string(count)) +
                " numbers");
      return false;
    }
    for (int i = 0; i < size; ++i) {
      if (!n.At(static_cast<size_t>(i)).Is(DataNode::Kind::Number)) {
        ctx.Error("expected numbers");
        return false;
      }
      const double d = n.At(static_cast<size_t>(i)).AsNumber();
      if (!FitsFloat(d, ctx)) return false;
      out[i] = static_cast<float>(d);
    }
    return true;
  }
  if (n.Is(DataNode::Kind::Object)) {
    for (int i = 0; i < count; ++i) {
      const DataNode* c = n.Get(std::string(1, names[i]));
      if (!c) {
        if (i < minCount) {
          ctx.Error(std::string("missing ") + names[i]);
          return false;
        }
        continue;
      }
      if (!c->Is(DataNode::Kind::Number)) {
        ctx.Error("expected numbers");
        return false;
      }
      if (!FitsFloat(c->AsNumber(), ctx)) return false;
      out[i] = static_cast<float>(c->AsNumber());
    }
    return true;
  }
  ctx.Error("expected a list of " + std::to_string(count) + " numbers");
  return false;
}

// A null node or a template calls `set` at once; an id waits for the context, so `set` must stay
// callable after this returns.
bool ReadObjectRef(const DataNode& n, LoadContext& ctx, std::function<void(SceneObject*)> set) {
  if (n.Is(DataNode::Kind::Null)) {
    set(nullptr);
    return true;
  }
  if (n.Is(DataNode::Kind::Object)) {
    if (const DataNode* id = n.Get("ref"); id && id->Is(DataNode::Kind::String)) {
      ctx.ResolveObject(id->AsString(), std::move(set));
      return true;
    }
    if (const DataNode* t = n.Get("template"); t && t->Is(DataNode::Kind::String)) {
      SceneObject* proto = ctx.LoadTemplate(t->AsString());
      set(proto);
      return proto != nullptr;
    }
  }
  ctx.Error("expected a reference {\"ref\": id} or {\"template\": path}");
  return false;
}

// Whether `c` is of the registered type `want` or of a registered type derived from it.
static bool IsOfRegisteredType(const Component* c, const TypeInfo& want) {
  for (const TypeInfo* t = Registry::Get().TypeOf(c); t;
       t = t->baseType == typeid(void) ? nullptr : Registry::Get().Find(t->baseType))
    if (t == &want) return true;
  return false;
}

// `typeName` names what the field holds; when it is empty, the data's type isn't checked against
// it. `pick` chooses the component when an id comes without a type.
bool ReadComponentRef(const DataNode& n, LoadContext& ctx, const std::string& typeName,
                      std::function<void(Component*)> set, std::function<Component*(SceneObject*)> pick) {
  if (n.Is(DataNode::Kind::Null)) {
    set(nullptr);
    return true;
  }
  if (n.Is(DataNode::Kind::Object)) {
    std::string type;
    if (const DataNode* t = n.Get("type")) {
      if (!t->Is(DataNode::Kind::String)) {
        ctx.Error("a reference's type is a type name");
        return false;
      }
      type = t->AsString();
      const TypeInfo* want = Registry::Get().Find(type);
      if (!want) {
        ctx.Error("unknown component type " + type);
        return false;
      }
      // The named type must be what the field holds, when the field's type is registered.
      const TypeInfo* held = typeName.empty() ? nullptr : Registry::Get().Find(typeName);
      if (held && held != want) {
        bool derived = false;
        // Climbs from the named type through its bases until it meets the field's type; a type
        // above or beside that one never meets it and is refused.
        for (const TypeInfo* t2 = want; t2 && !derived;
             t2 = t2->baseType == typeid(void) ? nullptr : Registry::Get().Find(t2->baseType))
          derived = t2 == held;
        if (!derived) {
          ctx.Error(type + " is not a " + typeName);
          return false;
        }
      }
    }
    if (const DataNode* id = n.Get("ref"); id && id->Is(DataNode::Kind::String)) {
      std::string idText = id->AsString();
      std::string shown = type.empty() ? typeName : type;
      // The callback below may run after this function has returned, so it takes copies of
      // everything but the context, which must outlive it.
      LoadContext* pctx = &ctx;
      // Found once every object of the file exists; the loader reports unknown ids.
      ctx.ResolveObject(idText, [pctx, set, pick, type, shown, idText](SceneObject* o) {
        if (!o) return;
        Component* c = nullptr;
        if (!type.empty()) {
          const TypeInfo* want = Registry::Get().Find(type);
          for (auto& comp : o->Components())
            if (want && IsOfRegisteredType(comp.get(), *want)) {
              c = comp.get();
              break;
            }
        } else {
          c = pick(o);
        }
        if (!c) {
          pctx->Error("object " + idText + " has no " + (shown.empty() ? "component" : shown));
          return;
        }
        set(c);
      });
      return true;
    }
    if (const DataNode* t = n.Get("template"); t && t->Is(DataNode::Kind::String)) {
      SceneObject* proto = ctx.LoadTemplate(t->AsString());
      if (!proto) return false;
      Component* c = pick(proto);
      if (!c) {
        ctx.Error("template " + t->AsString() + " has no " + (typeName.empty() ? "component" : typeName));
        return false;
      }
      set(c);
      return true;
    }
  }
  ctx.Error("expected a reference {\"ref\": id} or {\"template\": path}");
  return false;
}

std::string RefSchema() { return R"({"$ref":"#/$defs/reference"})"; }

// Forbids extra properties, as ReadRecord refuses unknown keys. The last two braces close the
// property list and then the object.
std::string RecordSchema(const TypeInfo& info) {
  std::string s = R"({"type":"object","additionalProperties":false,"properties":{)";
  bool first = true;
  for (auto& f : info.fields) {
    if (!first) s += ",";
    first = false;
    s += "\"" + f->name + "\":" + f->Schema();
  }
  return s + "}}";
}

// Keys the data leaves out keep the value `obj` already has. A bad key doesn't stop the loop, so
// one pass can report several faults.
bool ReadRecord(const TypeInfo& info, void* obj, const DataNode& n, LoadContext& ctx) {
  if (!n.Is(DataNode::Kind::Object)) {
    ctx.Error("expected a record of " + info.name);
    return false;
  }
  bool ok = true;
  for (const std::string& key : n.Keys()) {
    const FieldInfo* f = info.FindField(key);
    if (!f) {
      ctx.Error("unknown field " + key);
      ok = false;
      continue;
    }
    ctx.EnterField(key);
    // Read stands before `&& ok`, since the other way round one failure would skip reading the
    // fields after it.
    ok = f->Read(obj, *n.Get(key), ctx) && ok;
    ctx.Leave();
  }
  return ok;
}

bool ReadHook(const DataNode& n, EventHook& hook, LoadContext& ctx) {
  if (!n.Is(DataNode::Kind::Array)) {
    ctx.Error("expected a list of hook calls");
    return false;
  }
  hook.calls.clear();
  // The list gets its full size before pointers to its items are taken, because growing it later
  // could move them. The callbacks keep those pointers, so the list must stay put until references
  // are resolved.
  hook.calls.resize(n.Size());
  bool ok = true;
  for (size_t i = 0; i < n.Size(); ++i) {
    const DataNode& c = n.At(i);
    const DataNode* target = c.Is(DataNode::Kind::Object) ? c.Get("target") : nullptr;
    const DataNode* method = c.Is(DataNode::Kind::Object) ? c.Get("method") : nullptr;
    if (!target || !method || !method->Is(DataNode::Kind::String)) {
      ctx.Error("a hook call needs a target and a method");
      ok = false;
      continue;
    }
    HookCall* call = &hook.calls[i];
    call->method = method->AsString();
    if (const DataNode* a = c.Get("arg")) {
      switch (a->GetKind()) {
        case DataNode::Kind::Number:
          call->arg = a->AsNumber();
          break;
        case DataNode::Kind::Bool:
          call->arg = a->AsBool();
          break;
        case DataNode::Kind::String:
          call->arg = a->AsString();
          break;
        default:
          ctx.Error("a hook argument is a number, a bool or a string");
          ok = false;
      }
    }
    std::string type;
    if (const DataNode* t = target->Is(DataNode::Kind::Object) ? target->Get("type") : nullptr)
      if (t->Is(DataNode::Kind::String)) type = t->AsString();
    std::string methodName = call->method;
    LoadContext* pctx = &ctx;
    // The method can only be checked once the target is known, so the check sits in the callback.
    // Without a type, the object's first component is taken.
    ok = ReadComponentRef(
             *target, ctx, type,
             [call, methodName, pctx](Component* comp) {
               call->target.Reset(comp);
               const TypeInfo* ti = Registry::Get().TypeOf(comp);
               if (comp && (!ti || !ti->FindMethod(methodName)))
                 pctx->Error("hook method " + methodName + " is not callable on " +
                             (ti ? ti->name : Registry::DemangledName(typeid(*comp))));
             },
             [](SceneObject* o) -> Component* {
               return o && !o->Components().empty() ? o->Components().front().get() : nullptr;
             }) &&
         ok;
  }
  return ok;
}
}  // namespace codec

// Each call adds one group, and a single type of a group is enough to satisfy it.
void Registry::RequireInLevels(std::vector<std::type_index> anyOf) { _levelNeeds.push_back(std::move(anyOf)); }

void Registry::RequireInResource(const std::string& resourcePath, std::type_index type) {
  _resourceNeeds.emplace_back(resourcePath, type);
}
