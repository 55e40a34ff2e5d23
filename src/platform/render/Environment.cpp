/*
 * Loads the look of a level (sky, fog, sun, outlines, material swaps) from theme files and decides
 * which look applies at the moment. RegisterEnvironmentAssets hands the loader to the asset store
 * and has to come before the first theme is loaded, since level fields, SetTheme and the fallback
 * all load through that store. Enabled theme components sit in a shared list, and Current returns
 * the first one with settings, then the default file's look, then built-in values.
 */
#include "platform/render/Environment.h"

#include <algorithm>

#include "platform/core/ActiveList.h"
#include "platform/core/Assets.h"
#include "platform/core/Engine.h"
#include "platform/core/FieldCodecs.h"
#include "platform/core/Log.h"
#include "platform/core/RunScoped.h"
#include "platform/data/DataFile.h"
#include "platform/render/Material.h"

// Level loading and SetTheme refuse names outside this list, and the schema is built from it. A
// new theme needs its name here and a file of that name under themes/.
const std::vector<std::string>& EnvironmentThemeNames() {
  static const std::vector<std::string> names = {"meadow", "quarry", "harbor", "dusk"};
  return names;
}

const Material* EnvironmentSettings::Resolve(const Material* m) const {
  // Materials are matched by address, so m must be the very object held in the pair. The first
  // match wins, and its replacement is not looked up again, so swaps do not chain.
  for (const auto& [from, to] : materials)
    if (from.get() == m) return to.get();
  return m;
}

namespace {
// Theme files reuse the level files' value readers; only the first error is kept.
class AssetFieldContext : public LoadContext {
 public:
  std::string error;
  void Error(const std::string& what) override {
    if (error.empty()) error = what;
  }
  // A theme file has no scene behind it, so references to objects and components are ignored and
  // templates come back null.
  void ResolveObject(const std::string&, std::function<void(SceneObject*)>) override {}
  void ResolveComponent(const std::string&, const std::string&, std::function<void(Component*)>) override {}
  SceneObject* LoadTemplate(const std::string&) override { return nullptr; }
  std::shared_ptr<Asset> LoadAsset(std::type_index type, const std::string& path) override {
    std::string why;
    auto a = AssetStore::Load(type, path, why);
    if (!a) Error(why);
    return a;
  }
  Component* Current() override { return nullptr; }
};

// All or nothing: the first bad key returns null with `error` set, and the partly filled settings
// are discarded. Keys the file leaves out keep the defaults of EnvironmentSettings.
std::shared_ptr<Asset> LoadTheme(const std::string& full, const std::string& path, std::string& error) {
  auto doc = ParseAssetObject(full, path, error);
  if (!doc) return nullptr;
  const DataNode& root = doc->Root();
  auto s = std::make_shared<EnvironmentSettings>();
  // "themes/dusk.json" gives "dusk.json" and then the name "dusk". Without a slash, npos + 1 wraps
  // to 0 and the whole path is used.
  std::string stem = path.substr(path.find_last_of('/') + 1);
  s->name = stem.substr(0, stem.find('.'));
  AssetFieldContext ctx;
  struct ColorField {
    const char* key;
    Color* value;
  };
  // Each row points into the settings being filled, so another colour key needs only another row.
  const ColorField colors[] = {
      {"skyTop", &s->skyTop},     {"skyHorizon", &s->skyHorizon}, {"fog", &s->fog},
      {"sunColor", &s->sunColor}, {"ambientSky", &s->ambientSky}, {"ambientGround", &s->ambientGround},
      {"rimColor", &s->rimColor}, {"outlineColor", &s->outlineColor}};
  for (const std::string& key : root.Keys()) {
    const DataNode& v = *root.Get(key);
    // Has to be skipped by name, as any other unlisted key is an error.
    if (key == "$schema") continue;
    auto color = std::find_if(std::begin(colors), std::end(colors), [&](const ColorField& c) { return key == c.key; });
    if (color != std::end(colors)) {
      FieldCodec<Color>::Read(v, *color->value, ctx);
    } else if (key == "fogStart" || key == "fogEnd") {
      FieldCodec<float>::Read(v, key == "fogStart" ? s->fogStart : s->fogEnd, ctx);
    } else if (key == "saturation" || key == "sunSize" || key == "clouds" || key == "outlineWidth") {
      float& field = key == "saturation"     ? s->saturation
                     : key == "sunSize"      ? s->sunSize
                     : key == "outlineWidth" ? s->outlineWidth
                                             : s->clouds;
      // The range is checked only after a successful read. Only clouds has an upper limit: 1.5 is
      // refused there but accepted for saturation.
      if (FieldCodec<float>::Read(v, field, ctx) && (field < 0 || (key == "clouds" && field > 1)))
        ctx.Error(key == "clouds" ? "expected a share from 0 to 1" : "expected a number of at least 0");
    } else if (key == "sunDirection") {
      // The limit is on the squared length, so vectors shorter than 0.001 are refused as having no
      // usable direction.
      if (FieldCodec<Vector3>::Read(v, s->sunDirection, ctx) && s->sunDirection.SqrMagnitude() < 1e-6f)
        ctx.Error("the sun needs a direction");
    } else if (key == "materials") {
      if (!v.Is(DataNode::Kind::Object)) {
        ctx.Error("expected an object of material paths");
      } else {
        for (const std::string& from : v.Keys()) {
          const DataNode& to = *v.Get(from);
          if (!to.Is(DataNode::Kind::String)) {
            ctx.Error(from + ": expected a material path");
            break;
          }
          auto a = std::dynamic_pointer_cast<Material>(ctx.LoadAsset(typeid(Material), from));
          auto b = std::dynamic_pointer_cast<Material>(ctx.LoadAsset(typeid(Material), to.AsString()));
          // A failed load has already left its reason in ctx, and the check after this chain turns
          // it into the file's error.
          if (!a || !b) break;
          s->materials.emplace_back(a, b);
        }
      }
    } else {
      ctx.Error("unknown key");
    }
    // Tested after every key, so the message names the key that caused it.
    if (!ctx.error.empty()) {
      error = FileProblem(path, key, ctx.error);
      return nullptr;
    }
  }
  // Waits until all keys are read, because the two may come in either order or one may be a
  // default. Equal values are refused too, since the fog would have no depth to build up over.
  if (s->fogEnd <= s->fogStart) {
    error = FileProblem(path, "fogEnd", "must lie beyond fogStart");
    return nullptr;
  }
  return s;
}

std::string ThemePath(const std::string& name) { return "themes/" + name + ".json"; }

bool KnownTheme(const std::string& name) {
  const auto& names = EnvironmentThemeNames();
  return std::find(names.begin(), names.end(), name) != names.end();
}

ActiveList<EnvironmentTheme> s_enabled;
}  // namespace

void RegisterEnvironmentAssets() { AssetStore::Register<EnvironmentSettings>(LoadTheme); }

bool FieldCodec<ThemeChoice>::Read(const DataNode& n, ThemeChoice& v, LoadContext& ctx) {
  if (!n.Is(DataNode::Kind::String)) {
    ctx.Error("expected a theme name");
    return false;
  }
  std::string name = n.AsString();
  if (!KnownTheme(name)) {
    std::string known;
    // Lists the names as "meadow, quarry, harbor, dusk", so the message shows the valid choices.
    for (const auto& k : EnvironmentThemeNames()) known += (known.empty() ? "" : ", ") + k;
    ctx.Error("unknown theme \"" + name + "\" (known: " + known + ")");
    return false;
  }
  auto settings =
      std::dynamic_pointer_cast<EnvironmentSettings>(ctx.LoadAsset(typeid(EnvironmentSettings), ThemePath(name)));
  if (!settings) return false;
  // v changes only once the settings have loaded, so its name and settings always belong together.
  v.name = name;
  v.settings = settings;
  return true;
}

std::string FieldCodec<ThemeChoice>::Schema() {
  std::string s = R"({"enum":[)";
  const auto& names = EnvironmentThemeNames();
  // Gives {"enum":["meadow","quarry","harbor","dusk"]}, from the same list Read checks against, so
  // the two cannot drift apart.
  for (size_t i = 0; i < names.size(); ++i) s += (i ? ",\"" : "\"") + names[i] + "\"";
  return s + "]}";
}

void EnvironmentTheme::Reflect(TypeBuilder<EnvironmentTheme>& t) { t.Field("theme", &EnvironmentTheme::_theme); }

void EnvironmentTheme::SetTheme(const std::string& name) {
  if (!KnownTheme(name)) {
    Log::Error("EnvironmentTheme: unknown theme \"" + name + "\"");
    return;
  }
  auto settings = AssetStore::Load<EnvironmentSettings>(ThemePath(name));
  // After an unknown name or a failed load the previous theme stays in force.
  if (!settings) return;
  _theme.name = name;
  _theme.settings = std::move(settings);
}

void EnvironmentTheme::OnEnable() { s_enabled.Add(this); }
void EnvironmentTheme::OnDisable() { s_enabled.Remove(this); }

// False means that Current is answering with the default look.
bool EnvironmentTheme::AnyActive() {
  for (EnvironmentTheme* t : s_enabled.Items())
    if (t->_theme.settings) return true;
  return false;
}

// Ask again rather than keep the reference: a later SetTheme replaces the settings it points to.
const EnvironmentSettings& EnvironmentTheme::Current() {
  for (EnvironmentTheme* t : s_enabled.Items())
    if (t->_theme.settings) return *t->_theme.settings;
  // The default look comes from its file when there is one, so it is tuned like the others.
  static RunScoped<std::shared_ptr<EnvironmentSettings>> fallback;
  static RunScoped<bool> tried(false);
  if (!tried.Get()) {
    // Set before the load, so a missing or bad default file costs one attempt instead of one on
    // every call.
    tried = true;
    std::string error;
    fallback = AssetStore::Load<EnvironmentSettings>(ThemePath("meadow"), error);
  }
  // Static, so the returned reference outlives the call.
  static const EnvironmentSettings builtIn;
  return fallback.Get() ? *fallback.Get() : builtIn;
}
