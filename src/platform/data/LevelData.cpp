/*
 * Turns parsed scene and template files into scene objects, collecting problems as it goes instead
 * of stopping at the first. The loading and checking functions each open a Session, and a
 * FileLoader per file builds the object tree, then sets the queued references, then checks
 * required fields; that order matters because a reference may name an object further down.
 * Templates are built once into prototypes, kept in a per-run cache, and copied wherever an entry
 * names them, so building one file can recurse into others. The Session carries the shared problem
 * list and the stack of templates being built. Install connects the loaders to the engine.
 */
#include "platform/data/LevelData.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "platform/core/Assets.h"
#include "platform/core/Engine.h"
#include "platform/core/FileRead.h"
#include "platform/core/Log.h"
#include "platform/core/Registry.h"
#include "platform/core/RunScoped.h"
#include "platform/core/TemplateStore.h"
#include "platform/data/DataFile.h"
#include "platform/data/ProjectSettings.h"

namespace fs = std::filesystem;

namespace {

// One template file in the cache. `building` holds from insertion until its file is finished;
// `broken` means that problems were added meanwhile, by this file or by one it pulled in. A broken
// template may still have a prototype, so null `proto` and `broken` are separate questions.
struct TemplateEntry {
  SceneObject* proto = nullptr;
  bool building = false;
  bool broken = false;
  std::string firstProblem;                 // of a broken template, repeated where it is copied again
  std::map<std::string, SceneObject*> ids;  // the file's ids; objects inside copies as "copy/inner"
};

// Entries are keyed by normalized path and belong to one data root. The map matters: TemplateFor
// keeps a reference to its entry while nested templates insert more, and map nodes do not move.
struct TemplateCache {
  std::string root;
  std::map<std::string, TemplateEntry> entries;
};
RunScoped<TemplateCache> g_templates;

// A change of data root drops the entries, because the same relative path then names another file.
// Pointers to entries must not be kept across such a change.
TemplateCache& Cache() {
  TemplateCache& c = g_templates.Get();
  if (c.root != AssetStore::DataRoot()) {
    c.root = AssetStore::DataRoot();
    c.entries.clear();
  }
  return c;
}

// One top-level load with the template files it pulls in.
struct Session {
  bool check = false;        // build prototypes only
  bool reportBroken = true;  // copying a template that failed earlier is itself a problem
  std::vector<std::string>* problems = nullptr;
  // Pushed and popped by TemplateFor; read to spell out the chain when a template copies itself.
  std::vector<std::string> stack;  // template files being built, outermost first
  // A broken template copied by many objects of a file is one cause: its line is said once,
  // for the first copy, with the number of copies after it (file and template -> line, more).
  std::map<std::string, std::pair<size_t, int>> brokenCopies;
};

// Climbs from the component's registered type through `baseType`, where typeid(void) marks the
// top. Types are compared by TypeInfo address, and a component or base the registry does not know
// ends the climb with false.
bool IsOfType(const Component* c, const TypeInfo& want) {
  for (const TypeInfo* t = Registry::Get().TypeOf(c); t;
       t = t->baseType == typeid(void) ? nullptr : Registry::Get().Find(t->baseType))
    if (t == &want) return true;
  return false;
}

// Works on the text alone, without touching the disk: "props/../props/./crate.json" becomes
// "props/crate.json". Cache keys and the template stack use this form, so different spellings of a
// path share one prototype.
std::string Normalized(const std::string& path) { return fs::path(path).lexically_normal().generic_string(); }

using MakeRoot = std::function<SceneObject*(const std::string& name)>;

class FileLoader;
// Declared ahead because the two recurse into each other: a loader asks for templates, and
// building a template creates a loader.
TemplateEntry* TemplateFor(Session& s, const std::string& path, bool forCopy, FileLoader& from);

// Builds the objects of one file. Ids and pending references live here, so an id is known only
// within its file, while the Session is shared with nested files. Call BuildEntry for the entries,
// then ResolveAll, then CheckRequired. Field readers call back through the LoadContext methods
// during ReadBody, and messages take their place from `_path` and `_field`, which must be set
// before anything can fail.
class FileLoader final : public LoadContext {
 public:
  FileLoader(Session& s, std::string file) : _s(s), _file(std::move(file)) {}

  const std::string& File() const { return _file; }
  Session& GetSession() { return _s; }
  std::map<std::string, SceneObject*>& Ids() { return _ids; }

  // Records the problem and returns; the caller decides whether to skip the value or the whole
  // entry. Needs `problems` set in the Session.
  void Error(const std::string& what) override {
    // The object path is made of names read from the file: they may hold line breaks too.
    _s.problems->push_back(DataProblem(_file, OneLine(_path), _field, OneLine(what)));
  }
  // Nothing is looked up yet, since the id may belong to an object not built so far. Place and
  // component are saved with the request, so that a failure in ResolveAll is reported at the field
  // that asked.
  void ResolveObject(const std::string& id, std::function<void(SceneObject*)> set) override {
    _pending.push_back({_path, _field, _current, id, std::move(set)});
  }
  // Takes the first component, in the object's order, that is of the type or derived from it; an
  // empty type accepts the first of any kind. The queued function holds a pointer to this loader,
  // so it has to run while the loader lives, as it does from ResolveAll.
  void ResolveComponent(const std::string& id, const std::string& type, std::function<void(Component*)> set) override {
    LoadContext* self = this;
    ResolveObject(id, [self, id, type, set](SceneObject* o) {
      const TypeInfo* want = Registry::Get().Find(type);
      for (auto& c : o->Components())
        if (type.empty() || (want && IsOfType(c.get(), *want))) {
          set(c.get());
          return;
        }
      self->Error("object " + id + " has no " + (type.empty() ? "component" : type));
    });
  }
  // A reference, not a copy, hence `forCopy` false: a template still being built may be referred
  // to. A plain template whose component names its own file gets its prototype, because the root
  // is made before its components are read.
  SceneObject* LoadTemplate(const std::string& path) override {
    TemplateEntry* e = TemplateFor(_s, path, false, *this);
    return e ? e->proto : nullptr;
  }
  std::shared_ptr<Asset> LoadAsset(std::type_index type, const std::string& path) override {
    std::string error;
    auto a = AssetStore::Load(type, path, error);
    if (!a) Error(error.empty() ? path + ": could not be loaded" : error);
    return a;
  }
  Component* Current() override { return _current; }

  void At(const std::string& path, const std::string& field) {
    _path = path;
    _field = field;
  }
  void SetField(const std::string& field) { _field = field; }

  // Builds one entry (object or copy). `parent` null: a root, made by makeRoot.
  SceneObject* BuildEntry(const DataNode& n, Transform* parent, const MakeRoot& makeRoot, const std::string& parentPath,
                          const std::string& where) {
    // No name can be read from a non-object, so the message is placed at the parent with the
    // position in the list, such as "children[2]".
    if (!n.Is(DataNode::Kind::Object)) {
      At(parentPath, where);
      Error("expected an object, found " + DescribeKind(n.GetKind()));
      return nullptr;
    }
    // The key's presence alone selects a copy, whatever its value; BuildCopy reports a value that
    // is not a string.
    if (n.Get("template")) return BuildCopy(n, parent, makeRoot, parentPath, where);
    return BuildPlain(n, parent, makeRoot, parentPath, where);
  }

  // What the game uses unchecked must be there: required fields set, required components on
  // the same object. Run once references are resolved, on every object under `root`.
  void CheckRequired(SceneObject* root, const std::string& rootPath) {
    const std::string path = rootPath.empty() ? root->Name() : rootPath;
    for (auto& c : root->Components()) {
      const TypeInfo* ti = Registry::Get().TypeOf(c.get());
      if (!ti) continue;
      std::vector<const FieldInfo*> all;
      ti->AllFields(all);
      // Same-object fields were filled in ReadComponents and references in ResolveAll, so what is
      // still unset here has no source left.
      for (const FieldInfo* f : all) {
        if (!f->required || f->IsSet(c.get())) continue;
        At(path, ti->name + "." + f->name);
        Error(f->sameObject ? "required: give it, or put a component of its type on this object"
                            : "required, but nothing is set");
      }
      // Climbs the base types too, so a derived component inherits its bases' sibling
      // requirements. The message names the component's own type, not the base that asks.
      for (const TypeInfo* t = ti; t; t = t->baseType == typeid(void) ? nullptr : Registry::Get().Find(t->baseType))
        for (std::type_index need : t->requiredSiblings) {
          const TypeInfo* want = Registry::Get().Find(need);
          bool found = false;
          for (auto& other : root->Components()) found = found || (want && IsOfType(other.get(), *want));
          if (found) continue;
          At(path, ti->name);
          Error("needs a " + (want ? want->name : Registry::DemangledName(need)) + " on the same object");
        }
    }
    for (auto& child : root->Children()) CheckRequired(child.get(), path + "/" + child->Name());
  }

  // References are set once every object of the file exists.
  void ResolveAll() {
    // Indexing and moving the entry out first keep this valid if a setter queues another reference
    // and the vector grows; the size is read again each round, so the new entry is handled as
    // well.
    for (size_t i = 0; i < _pending.size(); ++i) {
      Pending p = std::move(_pending[i]);
      // Puts back the place and component saved by ResolveObject, so that errors here or inside
      // the setter name the field that asked.
      _path = p.path;
      _field = p.field;
      _current = p.current;
      auto it = _ids.find(p.id);
      if (it == _ids.end()) {
        Error("no object with id " + p.id + " in this file");
        continue;
      }
      p.set(it->second);
    }
    _pending.clear();
  }

 private:
  struct Pending {
    std::string path, field;
    Component* current;
    std::string id;
    std::function<void(SceneObject*)> set;
  };

  static std::string Join(const std::string& parentPath, const std::string& name) {
    return parentPath.empty() ? name : parentPath + "/" + name;
  }

  // Reports each unknown key, then leaves the entry to be built as usual; a misspelt key costs a
  // message, not the object.
  bool CheckKeys(const DataNode& n, std::initializer_list<const char*> allowed) {
    bool ok = true;
    for (const std::string& key : n.Keys()) {
      bool known = false;
      for (const char* a : allowed) known = known || key == a;
      if (!known) {
        SetField(key);
        Error("unknown key");
        ok = false;
      }
    }
    return ok;
  }

  // False for a missing name and for one of the wrong kind, though only the latter is reported.
  // `name` is then untouched, so the caller's default stands.
  bool ReadName(const DataNode& n, std::string& name) {
    const DataNode* v = n.Get("name");
    if (!v) return false;
    if (!v->Is(DataNode::Kind::String)) {
      SetField("name");
      Error("expected a string");
      return false;
    }
    name = v->AsString();
    return true;
  }

  void ReadId(const DataNode& n, SceneObject* o) {
    const DataNode* v = n.Get("id");
    if (!v) return;
    SetField("id");
    if (!v->Is(DataNode::Kind::String) || v->AsString().empty()) {
      Error("expected a non-empty string");
      return;
    }
    std::string id = v->AsString();
    // The slash is reserved for objects inside copies, registered by BuildCopy as "copy/inner";
    // allowing it here could make the two collide.
    if (id.find('/') != std::string::npos) {
      Error("an id may not contain /");
      return;
    }
    // The first object keeps a repeated id; later ones are reported and references go on finding
    // the first.
    if (!_ids.emplace(id, o).second) Error("id " + id + " is used twice in this file");
  }

  // A missing key changes nothing, so a plain object keeps its default and a copy keeps the state
  // it took from its template. The same holds for the transform.
  void ReadActive(const DataNode& n, SceneObject* o) {
    const DataNode* v = n.Get("active");
    if (!v) return;
    SetField("active");
    if (!v->Is(DataNode::Kind::Bool)) {
      Error("expected true or false");
      return;
    }
    o->SetActive(v->AsBool());
  }

  void ReadLayer(const DataNode& n, SceneObject* o) {
    const DataNode* v = n.Get("layer");
    if (!v) return;
    SetField("layer");
    // The number must be written as an integer: 3 passes, 3.0 is refused although its value fits.
    // The range is tested before the narrowing cast to int.
    if (!v->Is(DataNode::Kind::Number) || !v->IsInteger() || v->AsInt() < 0 || v->AsInt() > 31) {
      Error("expected a layer number from 0 to 31");
      return;
    }
    o->SetLayer(static_cast<int>(v->AsInt()));
  }

  void ReadTransform(const DataNode& n, SceneObject* o) {
    const DataNode* t = n.Get("transform");
    if (!t) return;
    SetField("transform");
    if (!t->Is(DataNode::Kind::Object)) {
      Error("expected an object with position, euler and scale");
      return;
    }
    Transform* tr = o->GetTransform();
    // Each part is set on its own: a file giving only "position" leaves rotation and scale as they
    // were, and a bad part does not stop the others.
    for (const std::string& key : t->Keys()) {
      SetField("transform." + key);
      Vector3 v;
      if (key != "position" && key != "euler" && key != "scale") {
        Error("unknown key");
        continue;
      }
      if (!FieldCodec<Vector3>::Read(*t->Get(key), v, *this)) continue;
      if (key == "position")
        tr->SetLocalPosition(v);
      else if (key == "euler")
        tr->SetLocalRotation(Quaternion::Euler(v));
      else
        tr->SetLocalScale(v);
    }
  }

  // A number outside a field's declared bounds is refused: a negative mass, speed or count would
  // load and then misbehave far from its cause.
  bool InRange(const FieldInfo& f, const DataNode& v) {
    // Other kinds pass, leaving it to the field's own reader to judge them.
    if (!v.Is(DataNode::Kind::Number)) return true;
    double x = v.AsNumber();
    char buf[96];
    // The comparisons are negated so that a NaN would fail them too. With `atLeast` 0, a value of
    // -2 is refused and 0 accepted; with `moreThan` 0, the value 0 is refused as well. Only the
    // first bound broken is reported.
    if (f.hasAtLeast && !(x >= f.atLeast)) {
      std::snprintf(buf, sizeof buf, "%g is out of range: must be %g or more", x, static_cast<double>(f.atLeast));
      Error(buf);
      return false;
    }
    if (f.hasAtMost && !(x <= f.atMost)) {
      std::snprintf(buf, sizeof buf, "%g is out of range: must be %g or less", x, static_cast<double>(f.atMost));
      Error(buf);
      return false;
    }
    if (f.hasMoreThan && !(x > f.moreThan)) {
      std::snprintf(buf, sizeof buf, "%g is out of range: must be more than %g", x, static_cast<double>(f.moreThan));
      Error(buf);
      return false;
    }
    return true;
  }

  // Fields (and "enabled") of one component from `n`; `given` collects the fields set.
  void ReadBody(const DataNode& n, Component* comp, const TypeInfo& ti, std::set<const FieldInfo*>* given) {
    // Current() names this component while its body is read, which is what ResolveObject saves
    // with a reference; the previous value is put back at the end.
    Component* outer = _current;
    _current = comp;
    for (const std::string& key : n.Keys()) {
      // Already used by ReadComponents to choose the type. In an override body it has no meaning,
      // and BuildCopy reports it there.
      if (key == "type") continue;
      SetField(ti.name + "." + key);
      const DataNode& v = *n.Get(key);
      if (key == "enabled") {
        auto* b = dynamic_cast<Behaviour*>(comp);
        if (!v.Is(DataNode::Kind::Bool))
          Error("expected true or false");
        else if (!b)
          Error(ti.name + " cannot be disabled");
        else
          b->SetEnabled(v.AsBool());
        continue;
      }
      const FieldInfo* f = ti.FindField(key);
      if (!f) {
        Error("unknown field");
        continue;
      }
      if (!InRange(*f, v)) continue;
      f->Read(comp, v, *this);
      // A field counts as given once its reader has run, even if that reported a problem, so
      // ReadComponents will not replace it with a component of the object.
      if (given) given->insert(f);
    }
    _current = outer;
  }

  void ReadComponents(const DataNode& n, SceneObject* o) {
    const DataNode* list = n.Get("components");
    if (!list) return;
    if (!list->Is(DataNode::Kind::Array)) {
      SetField("components");
      Error("expected a list of components");
      return;
    }
    // Same-object fields left out of a component's body. They wait until the whole list is
    // attached, because the component they need may come later in it.
    struct Fill {
      Component* comp;
      std::vector<const FieldInfo*> fields;
    };
    std::vector<Fill> fills;
    for (size_t i = 0; i < list->Size(); ++i) {
      const DataNode& c = list->At(i);
      SetField("components[" + std::to_string(i) + "]");
      if (!c.Is(DataNode::Kind::Object)) {
        Error("expected a component object");
        continue;
      }
      const DataNode* type = c.Get("type");
      if (!type || !type->Is(DataNode::Kind::String)) {
        Error("a component needs a \"type\" naming a registered type");
        continue;
      }
      const TypeInfo* ti = Registry::Get().Find(type->AsString());
      // A type registered without `create` cannot be attached from a file and gets the same
      // message as an unregistered one.
      if (!ti || !ti->create) {
        SetField(type->AsString());
        Error("unknown component type");
        continue;
      }
      // Attached before its fields are read, so the component already sits on its object when
      // field readers ask for Current().
      Component* comp = o->AttachComponent(ti->create());
      std::set<const FieldInfo*> given;
      ReadBody(c, comp, *ti, &given);
      std::vector<const FieldInfo*> all;
      ti->AllFields(all);
      Fill fill{comp, {}};
      for (auto* f : all)
        if (f->sameObject && !given.count(f)) fill.fields.push_back(f);
      if (!fill.fields.empty()) fills.push_back(std::move(fill));
    }
    // Left-out same-object fields take the object's own components, whatever their order.
    for (auto& f : fills)
      for (auto* field : f.fields) field->FillFromSameObject(f.comp, o);
  }

  // A child that cannot be built is reported and left out, and its siblings still load. On a copy,
  // these children come on top of those copied from the template.
  void ReadChildren(const DataNode& n, SceneObject* o, const MakeRoot& makeRoot, const std::string& path) {
    const DataNode* list = n.Get("children");
    if (!list) return;
    if (!list->Is(DataNode::Kind::Array)) {
      At(path, "children");
      Error("expected a list of objects");
      return;
    }
    for (size_t i = 0; i < list->Size(); ++i)
      BuildEntry(list->At(i), o->GetTransform(), makeRoot, path, "children[" + std::to_string(i) + "]");
  }

  SceneObject* BuildPlain(const DataNode& n, Transform* parent, const MakeRoot& makeRoot, const std::string& parentPath,
                          const std::string& where) {
    std::string name = "New Object";
    // A provisional place, so that a "name" of the wrong kind is reported under the default name;
    // the real path follows once the name is known.
    At(Join(parentPath, name), "");
    ReadName(n, name);
    std::string path = Join(parentPath, name);
    At(path, "");
    // `makeRoot` is used only without a parent. It lets the same code produce scene roots,
    // template prototypes or objects under a checker's holder.
    SceneObject* o = parent ? SceneObject::Create(name, parent) : makeRoot(name);
    CheckKeys(n, {"$schema", "id", "name", "layer", "active", "transform", "components", "children"});
    ReadId(n, o);
    ReadLayer(n, o);
    ReadActive(n, o);
    ReadTransform(n, o);
    ReadComponents(n, o);
    // Comes last because building children moves the place of messages to them, and it is not
    // moved back.
    ReadChildren(n, o, makeRoot, path);
    return o;
  }

  SceneObject* BuildCopy(const DataNode& n, Transform* parent, const MakeRoot& makeRoot, const std::string& parentPath,
                         const std::string& where) {
    const DataNode* tnode = n.Get("template");
    std::string name;
    bool named = ReadName(n, name);
    std::string tpath = tnode->AsString();
    // Until the prototype is at hand, an unnamed copy is called after its file in messages:
    // "templates/crate.json" reads "crate". Once loaded, the prototype's own name takes over.
    if (!named) name = tnode->Is(DataNode::Kind::String) ? fs::path(tpath).stem().string() : std::string("New Object");
    At(Join(parentPath, name), "template");
    if (!tnode->Is(DataNode::Kind::String)) {
      Error("expected a template path");
      return nullptr;
    }
    TemplateEntry* entry = TemplateFor(_s, tpath, true, *this);
    // A template with problems may still have a prototype, and then the copy is made, so the rest
    // of this entry is read and its problems found in the same run.
    if (!entry || !entry->proto) return nullptr;
    if (!named) name = entry->proto->Name();
    std::string path = Join(parentPath, name);
    At(path, "");
    CloneContext ctx;
    std::vector<std::pair<const Component*, Component*>> pairs;
    SceneObject* o = Engine::CopyTree(entry->proto, parent, makeRoot, ctx, pairs);
    // Fields are copied once the whole tree exists, with `ctx` relating prototype objects to their
    // copies; copying them during creation would meet objects that have no copy yet.
    for (auto& [s, d] : pairs) Registry::Get().CopyFields(s, d, ctx);
    o->SetName(name);
    // No "layer" or "components" here: a copy takes both from its template, and component fields
    // are changed through "override".
    CheckKeys(n, {"$schema", "template", "id", "name", "active", "transform", "override", "children"});
    ReadId(n, o);
    // Makes inner objects reachable from this file: a copy with id "door1" of a template holding
    // "hinge" adds "door1/hinge". Ids nest, so an inner "lock/pin" becomes "door1/lock/pin".
    // Without an id on the copy, its inner objects cannot be named.
    if (const DataNode* id = n.Get("id"); id && id->Is(DataNode::Kind::String) && !id->AsString().empty())
      for (auto& [inner, protoObj] : entry->ids) _ids.emplace(id->AsString() + "/" + inner, ctx.Remap(protoObj));
    ReadActive(n, o);
    ReadTransform(n, o);
    if (const DataNode* ov = n.Get("override")) {
      SetField("override");
      if (!ov->Is(DataNode::Kind::Object)) {
        Error("expected an object of component types");
      } else {
        for (const std::string& type : ov->Keys()) {
          SetField("override." + type);
          const TypeInfo* ti = Registry::Get().Find(type);
          if (!ti) {
            Error("unknown component type");
            continue;
          }
          Component* target = nullptr;
          // Looks on the copy's root object only and takes the first component of the named type
          // or one derived from it. ReadBody then finds fields through the named type, not the
          // component's own.
          for (auto& c : o->Components())
            if (IsOfType(c.get(), *ti)) {
              target = c.get();
              break;
            }
          if (!target) {
            Error("the copy of " + Normalized(tpath) + " has no " + type);
            continue;
          }
          const DataNode& body = *ov->Get(type);
          if (!body.Is(DataNode::Kind::Object)) {
            Error("expected an object of fields");
            continue;
          }
          if (body.Get("type")) {
            SetField("override." + type + ".type");
            Error("unknown key");
          }
          // No set of given fields is collected: those not overridden keep the values copied from
          // the prototype.
          ReadBody(body, target, *ti, nullptr);
        }
      }
    }
    ReadChildren(n, o, makeRoot, path);
    return o;
  }

  Session& _s;
  std::string _file;
  // Where the loader is now: object path and field. Error reads them, so a stale value would blame
  // the wrong place.
  std::string _path, _field;
  Component* _current = nullptr;
  std::map<std::string, SceneObject*> _ids;
  std::vector<Pending> _pending;
};

// The prototype of a template file for `from`, built on first use. A copy of a template that
// is still being built is a template copying itself.
TemplateEntry* TemplateFor(Session& s, const std::string& path, bool forCopy, FileLoader& from) {
  std::string error;
  std::string full = AssetStore::Resolve(path, error);
  if (full.empty()) {
    from.Error(error);
    return nullptr;
  }
  std::string key = Normalized(path);
  TemplateCache& cache = Cache();
  auto it = cache.entries.find(key);
  if (it != cache.entries.end()) {
    TemplateEntry& e = it->second;
    // Copying needs a finished tree, so only a copy is refused here; a plain reference goes on to
    // the prototype if its root exists.
    if (e.building && forCopy) {
      std::string chain;
      bool on = false;
      // The chain starts at the first occurrence of this template. With a, b and c being built and
      // c copying b, it reads "b -> c -> b", leaving out a, which is not part of the loop.
      for (auto& f : s.stack) {
        on = on || f == key;
        if (on) chain += f + " -> ";
      }
      from.Error("template " + key + " copies itself (" + chain + key + ")");
      return nullptr;
    }
    if (!e.building && e.broken && s.reportBroken) {
      // Remembers the index of the line about to be added, so Error must add exactly one line and
      // earlier lines must keep their positions in the list.
      auto [seen, first] = s.brokenCopies.try_emplace(from.File() + '\n' + key, s.problems->size(), 0);
      if (first) {
        from.Error("template " + key + " has problems, the first: " + e.firstProblem);
      } else {
        auto more = [](int n) {
          return " (" + std::to_string(n) + (n == 1 ? " more copy" : " more copies") + " in this file)";
        };
        std::string& line = (*s.problems)[seen->second.first];
        // Cuts the old count by rebuilding its exact text, then adds the new one. The second use
        // appends " (1 more copy in this file)" and the third replaces it with " (2 more copies in
        // this file)".
        if (seen->second.second > 0) line.resize(line.size() - more(seen->second.second).size());
        line += more(++seen->second.second);
      }
    }
    return e.proto ? &e : nullptr;
  }
  // Entered and marked before the file is read, so that templates nested in it see it as being
  // built instead of starting it again without end. A failed file stays cached too and is not read
  // a second time.
  TemplateEntry& e = cache.entries[key];
  e.building = true;
  size_t before = s.problems->size();
  s.stack.push_back(key);
  {
    std::string perr;
    auto doc = ParseDataFile(full, perr);
    FileLoader loader(s, key);
    if (!doc) {
      loader.Error(perr);
    } else if (!doc->Root().Is(DataNode::Kind::Object)) {
      loader.Error("a template file holds one object, found " + DescribeKind(doc->Root().GetKind()));
    } else {
      TemplateEntry* self = &e;
      // The first root made becomes the prototype at once, not after the build, so that references
      // met while reading its components can already get it.
      MakeRoot makeRoot = [self](const std::string& name) {
        SceneObject* p = Engine::Current().Templates().CreatePrototype(name);
        if (!self->proto) self->proto = p;
        return p;
      };
      loader.BuildEntry(doc->Root(), nullptr, makeRoot, "", "");
      loader.ResolveAll();
      if (e.proto) loader.CheckRequired(e.proto, "");
      e.ids = loader.Ids();
    }
  }
  s.stack.pop_back();
  e.building = false;
  // Any line added since `before` counts, including those from templates built along the way, so
  // `firstProblem` may name another file.
  e.broken = s.problems->size() > before;
  if (e.broken) e.firstProblem = (*s.problems)[before];
  if (e.proto) Engine::Current().Templates().SetKey(key, e.proto);
  return e.proto ? &e : nullptr;
}

// A scene document into roots made by makeRoot.
void BuildScene(Session& s, const std::string& file, const DataNode& root, const MakeRoot& makeRoot) {
  FileLoader loader(s, file);
  if (!root.Is(DataNode::Kind::Object)) {
    loader.Error("a scene file is an object with a list of \"objects\"");
    return;
  }
  // Unknown keys are reported without stopping the load; a missing or wrong "objects" list ends
  // it, as there is nothing to build.
  for (const std::string& key : root.Keys())
    if (key != "$schema" && key != "objects") {
      loader.At("", key);
      loader.Error("unknown key");
    }
  const DataNode* objects = root.Get("objects");
  if (!objects || !objects->Is(DataNode::Kind::Array)) {
    loader.At("", "objects");
    loader.Error("a scene file is an object with a list of \"objects\"");
    return;
  }
  std::vector<SceneObject*> roots;
  // Wraps the caller's maker to remember the roots, because required fields can be checked only
  // after ResolveAll has run for the whole file.
  MakeRoot recordRoot = [&](const std::string& name) {
    SceneObject* r = makeRoot(name);
    roots.push_back(r);
    return r;
  };
  for (size_t i = 0; i < objects->Size(); ++i)
    loader.BuildEntry(objects->At(i), nullptr, recordRoot, "", "objects[" + std::to_string(i) + "]");
  loader.ResolveAll();
  for (SceneObject* r : roots) loader.CheckRequired(r, "");
}

void CheckSceneDoc(const std::string& file, const std::unique_ptr<DataDocument>& doc, const std::string& parseError,
                   LevelData::CheckSession& session) {
  Session s;
  s.check = true;
  // Copies of a template that failed earlier add no line here; its problems were listed when it
  // was built.
  s.reportBroken = false;
  s.problems = &session.problems;
  if (!doc) {
    session.problems.push_back(FileProblem(file, "", parseError));
    return;
  }
  Engine& e = Engine::Current();
  // The scene's roots become children of this prototype instead of entering a scene. Paths in
  // messages start at the scene's own roots, so the holder's name does not show in them.
  SceneObject* holder = e.Templates().CreatePrototype("check " + file);
  // The session gathers problems from many files, so this scene is judged by what was added since.
  // Only a scene that added none is recorded in `session.scenes`.
  const size_t before = session.problems.size();
  e.BeginConstruction();
  BuildScene(s, file, doc->Root(),
             [holder](const std::string& name) { return SceneObject::Create(name, holder->GetTransform()); });
  // Ends the construction with no roots to hand over, since the objects were built for checking.
  e.EndConstruction({});
  if (session.problems.size() == before) session.scenes[file] = holder;
}
}  // namespace

namespace LevelData {

std::string SceneFile(const std::string& sceneName) { return "scenes/" + sceneName + ".json"; }

// Loads into `scene`; false means at least one problem, even if most objects were built. The roots
// are created without a parent and then read from `scene.Roots()`, so this relies on new objects
// going to that scene.
bool LoadScene(const std::string& sceneName, Scene& scene, std::string& error) {
  std::string file = SceneFile(sceneName);
  std::string full = AssetStore::Resolve(file, error);
  if (full.empty()) {
    error = "scene " + sceneName + ": " + error;
    return false;
  }
  std::string perr;
  auto doc = ParseDataFile(full, perr);
  if (!doc) {
    error = FileProblem(file, "", perr);
    return false;
  }
  std::vector<std::string> problems;
  Session s;
  s.problems = &problems;
  Engine& e = Engine::Current();
  // Inside a construction begun by someone else, neither begins nor ends one: whoever opened it
  // closes it. When it is ours, problems make it end with an empty list instead of the scene's
  // roots.
  bool own = !e.Constructing();
  if (own) e.BeginConstruction();
  BuildScene(s, file, doc->Root(), [](const std::string& name) { return SceneObject::Create(name, nullptr); });
  if (own) {
    std::vector<SceneObject*> roots;
    for (auto& r : scene.Roots()) roots.push_back(r.get());
    e.EndConstruction(problems.empty() ? roots : std::vector<SceneObject*>());
  }
  if (problems.empty()) return true;
  // The last problem goes back to the caller and the others to the log, so none is said twice: of
  // three, two are logged and the third returned.
  for (size_t i = 0; i + 1 < problems.size(); ++i) Log::Error(problems[i]);
  error = problems.back();
  return false;
}

// Gives null if any problem came up, even when a prototype exists. A template that failed earlier
// fails again here, through the line TemplateFor adds for broken entries. Unlike LoadScene, the
// first problem is returned and the rest are logged.
SceneObject* LoadTemplate(const std::string& path, std::string& error) {
  if (AssetStore::Resolve(path, error).empty()) return nullptr;
  std::vector<std::string> problems;
  Session s;
  s.problems = &problems;
  // TemplateFor needs a loader to report through; this one builds nothing and only lends its file
  // name to messages.
  FileLoader caller(s, Normalized(path));
  TemplateEntry* e = TemplateFor(s, path, false, caller);
  for (size_t i = 1; i < problems.size(); ++i) Log::Error(problems[i]);
  if (!problems.empty()) {
    error = problems.front();
    return nullptr;
  }
  return e ? e->proto : nullptr;
}

void CheckSceneFile(const std::string& path, CheckSession& session) {
  std::string error;
  std::string full = AssetStore::Resolve(path, error);
  if (full.empty()) {
    // FileProblem puts the path in front, so it is taken out of the reason to avoid saying it
    // twice.
    session.problems.push_back(FileProblem(path, "", AssetStore::WithoutPath(error, path)));
    return;
  }
  auto doc = ParseDataFile(full, error);
  CheckSceneDoc(Normalized(path), doc, error, session);
}

void CheckSceneText(const std::string& label, const std::string& text, CheckSession& session) {
  std::string error;
  auto doc = ParseDataText(text, error);
  CheckSceneDoc(label, doc, error, session);
}

// Building the prototype is the check. The result is not needed, as problems land in the session;
// a template already in the cache adds no further lines.
void CheckTemplateFile(const std::string& path, CheckSession& session) {
  Session s;
  s.check = true;
  s.reportBroken = false;
  s.problems = &session.problems;
  std::string error;
  if (AssetStore::Resolve(path, error).empty()) {
    session.problems.push_back(FileProblem(path, "", AssetStore::WithoutPath(error, path)));
    return;
  }
  FileLoader caller(s, Normalized(path));
  TemplateFor(s, path, false, caller);
}

void Install(Engine& engine) {
  engine.Scenes().SetSource(
      [](const std::string& name, Scene& scene, std::string& error) { return LoadScene(name, scene, error); });
  // Reads the resource list anew at each call, while the prototypes come from the cache. An
  // unlisted path gives an empty result, and a template that fails is logged and left out, so the
  // result can be shorter than the list.
  engine.Templates().resourceSource = [](const std::string& resourcePath) {
    std::vector<SceneObject*> out;
    std::map<std::string, std::vector<std::string>> resources;
    std::vector<std::string> problems;
    ProjectFiles::ReadResources(resources, problems);
    for (auto& p : problems) Log::Error(p);
    auto it = resources.find(resourcePath);
    if (it == resources.end()) return out;
    for (auto& path : it->second) {
      std::string error;
      if (SceneObject* proto = LoadTemplate(path, error))
        out.push_back(proto);
      else
        Log::Error(FileProblem("resources.json", resourcePath, error));
    }
    return out;
  };
  std::vector<std::string> build, problems;
  ProjectFiles::ReadBuildList(build, problems);
  for (auto& p : problems) Log::Error(p);
  // Names from the file come first and keep their order; scenes the engine already listed follow
  // if missing. A file with a, b and an engine list of b, c give a, b, c.
  for (auto& name : engine.Scenes().BuildList())
    if (std::find(build.begin(), build.end(), name) == build.end()) build.push_back(name);
  engine.Scenes().SetBuildList(build);
  // Reloaded before the next line reads the fixed step, so that the engine's step comes from the
  // current settings.
  ProjectSettings::Reload();
  engine.TimeData().fixedDelta = ProjectSettings::Current().fixedStep;
}

}  // namespace LevelData
