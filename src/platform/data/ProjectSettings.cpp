/*
 * Reads the three optional project files into plain structures and keeps the settings in use. Each
 * reader goes through OpenProjectFile, which yields a document with an object at its root or null,
 * then checks values key by key and adds a line to the problem list for what it rejects.
 * ProjectSettings::Current runs ReadSettings on first use and caches the outcome in g_settings,
 * which SetCurrent and Reload also change. The layer methods share a 32-row bit matrix in which
 * layer numbers run from 0 to 31.
 */
#include "platform/data/ProjectSettings.h"

#include <filesystem>

#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/core/RunScoped.h"
#include "platform/data/DataFile.h"

namespace {
// `loaded` means a choice has been made, by reading or by SetCurrent; it is also true when reading
// failed and the defaults were kept.
struct SettingsState {
  bool loaded = false;
  ProjectSettings settings;
};
RunScoped<SettingsState> g_settings;

// A project file of the data folder: none when absent, a problem when unreadable.
std::unique_ptr<DataDocument> OpenProjectFile(const std::string& name, std::vector<std::string>& problems) {
  // The error_code overload reports a failed lookup without throwing. A null result covers both an
  // absent and a broken file; only the broken one adds to `problems`.
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::path(AssetStore::DataRoot()) / name, ec)) return nullptr;
  std::string error;
  std::string full = AssetStore::Resolve(name, error);
  if (full.empty()) {
    problems.push_back(FileProblem(name, "", AssetStore::WithoutPath(error, name)));
    return nullptr;
  }
  auto doc = ParseDataFile(full, error);
  if (!doc) {
    problems.push_back(FileProblem(name, "", error));
    return nullptr;
  }
  // Readers walk the root's keys without checking its kind, so a list or a bare value has to stop
  // here.
  if (!doc->Root().Is(DataNode::Kind::Object)) {
    problems.push_back(FileProblem(name, "", "expected an object"));
    return nullptr;
  }
  return doc;
}

void Problem(std::vector<std::string>& problems, const std::string& file, const std::string& field,
             const std::string& what) {
  problems.push_back(FileProblem(file, field, what));
}
}  // namespace

// The array has no initializer in the struct, so it is filled here: with every bit set, each layer
// collides with all 32, itself included.
ProjectSettings::ProjectSettings() {
  for (auto& r : collisionRows) r = 0xFFFFFFFFu;
}

// The position is the layer number, so unnamed slots such as 3 stay as empty strings to keep
// "Water" at 4 and "UI" at 5.
std::vector<std::string> ProjectSettings::DefaultLayerNames() {
  std::vector<std::string> n(32);
  n[0] = "Default";
  n[1] = "TransparentFX";
  n[2] = "Ignore Raycast";
  n[4] = "Water";
  n[5] = "UI";
  return n;
}

// Layers outside 0 to 31 collide with nothing. The test must come before the shift, since shifting
// a 32-bit value by 32 or more is undefined. With row a equal to 5 (bits 0 and 2), b = 2 gives
// true and b = 1 gives false.
bool ProjectSettings::Collides(int a, int b) const {
  if (a < 0 || a > 31 || b < 0 || b > 31) return false;
  return (collisionRows[a] >> b) & 1u;
}

// Both mirrored bits change together: clearing 2 and 5 clears bit 5 of row 2 and bit 2 of row 5.
// Out-of-range layers change nothing.
void ProjectSettings::SetCollides(int a, int b, bool collide) {
  if (a < 0 || a > 31 || b < 0 || b > 31) return;
  if (collide) {
    collisionRows[a] |= 1u << b;
    collisionRows[b] |= 1u << a;
  } else {
    collisionRows[a] &= ~(1u << b);
    collisionRows[b] &= ~(1u << a);
  }
}

uint32_t ProjectSettings::CollisionMask(int a) const { return a < 0 || a > 31 ? 0u : collisionRows[a]; }

// An empty name gives -1; without that test it would match the first unnamed layer, which is 3 in
// the defaults.
int ProjectSettings::LayerIndex(const std::string& name) const {
  for (size_t i = 0; i < layerNames.size(); ++i)
    if (!name.empty() && layerNames[i] == name) return static_cast<int>(i);
  return -1;
}

const ProjectSettings& ProjectSettings::Current() {
  SettingsState& s = g_settings.Get();
  if (!s.loaded) {
    // Set before reading, so a broken file is read and logged once, not on every call, until
    // Reload asks again.
    s.loaded = true;
    std::vector<std::string> problems;
    ProjectSettings read;
    ProjectFiles::ReadSettings(read, problems);
    for (auto& p : problems) Log::Error(p);
    // A broken file keeps the defaults whole rather than half of its values.
    s.settings = problems.empty() ? read : ProjectSettings();
  }
  return s.settings;
}

// Marking the state as loaded keeps a later Current from replacing these settings with the file's.
void ProjectSettings::SetCurrent(const ProjectSettings& settings) {
  g_settings.Get().loaded = true;
  g_settings.Get().settings = settings;
}

// Reads at once, so problems are logged here and not at the next use. Settings given through
// SetCurrent are dropped.
void ProjectSettings::Reload() {
  g_settings.Get().loaded = false;
  Current();
}

namespace ProjectFiles {

// Keys missing from the file leave their fields as they were, so `out` should arrive holding the
// defaults. Its layerNames must have 32 entries, because names are written by index.
void ReadSettings(ProjectSettings& out, std::vector<std::string>& problems) {
  const std::string file = "project.json";
  auto doc = OpenProjectFile(file, problems);
  if (!doc) return;
  const DataNode& root = doc->Root();
  for (const std::string& key : root.Keys()) {
    const DataNode& v = *root.Get(key);
    if (key == "$schema") continue;
    if (key == "layers") {
      if (!v.Is(DataNode::Kind::Array) || v.Size() > 32) {
        Problem(problems, file, key, "expected a list of at most 32 layer names");
        continue;
      }
      for (size_t i = 0; i < v.Size(); ++i) {
        if (!v.At(i).Is(DataNode::Kind::String)) {
          Problem(problems, file, key + "[" + std::to_string(i) + "]", "expected a string");
          continue;
        }
        out.layerNames[i] = v.At(i).AsString();
      }
      // Names must be unique so layers can be found by name.
      for (size_t i = 0; i < out.layerNames.size(); ++i)
        for (size_t j = 0; j < i; ++j)
          if (!out.layerNames[i].empty() && out.layerNames[i] == out.layerNames[j])
            Problem(problems, file, key + "[" + std::to_string(i) + "]",
                    "layer name " + out.layerNames[i] + " is used twice");
    } else if (key == "collisionMatrix") {
      if (!v.Is(DataNode::Kind::Array) || v.Size() != 32) {
        Problem(problems, file, key, "expected 32 rows");
        continue;
      }
      // Rows are stored as they are parsed, and reading stops at the first malformed one.
      bool ok = true;
      for (size_t a = 0; a < 32 && ok; ++a) {
        const DataNode& row = v.At(a);
        std::string s = row.AsString();
        if (!row.Is(DataNode::Kind::String) || s.size() != 32 || s.find_first_not_of("01") != std::string::npos) {
          Problem(problems, file, key + "[" + std::to_string(a) + "]", "expected 32 characters 0 or 1");
          ok = false;
          break;
        }
        // Character b sets bit b, so the leftmost character is layer 0: "11" followed by thirty
        // zeros gives 3.
        uint32_t bits = 0;
        for (size_t b = 0; b < 32; ++b)
          if (s[b] == '1') bits |= 1u << b;
        out.collisionRows[a] = bits;
      }
      // The mirror check needs all rows from the file; after a bad row it would compare new rows
      // with old ones.
      if (!ok) continue;
      for (int a = 0; a < 32; ++a)
        for (int b = 0; b < a; ++b)
          if (out.Collides(a, b) != out.Collides(b, a)) {
            Problem(problems, file, key + "[" + std::to_string(a) + "]",
                    "layers " + std::to_string(a) + " and " + std::to_string(b) + " differ from the mirrored entry");
            // The break leaves only the inner loop; this ends the outer one too, so just the first
            // mismatch is reported.
            a = 32;
            break;
          }
    } else if (key == "queriesHitTriggers") {
      if (!v.Is(DataNode::Kind::Bool))
        Problem(problems, file, key, "expected true or false");
      else
        out.queriesHitTriggers = v.AsBool();
    } else if (key == "closedFormContacts") {
      if (!v.Is(DataNode::Kind::Bool))
        Problem(problems, file, key, "expected true or false");
      else
        out.closedFormContacts = v.AsBool();
    } else if (key == "fixedStep") {
      // Below a millisecond a frame would need thousands of physics steps.
      if (!v.Is(DataNode::Kind::Number) || !(v.AsNumber() >= 0.001) || v.AsNumber() > 1.0)
        Problem(problems, file, key, "expected a number of seconds from 0.001 to 1");
      else
        out.fixedStep = static_cast<float>(v.AsNumber());
    } else {
      // Any problem makes Current fall back to the defaults, so one misspelled key sets aside the
      // whole file's values.
      Problem(problems, file, key, "unknown key");
    }
  }
}

void ReadBuildList(std::vector<std::string>& out, std::vector<std::string>& problems) {
  const std::string file = "build.json";
  auto doc = OpenProjectFile(file, problems);
  if (!doc) return;
  const DataNode& root = doc->Root();
  // This pass only looks for unknown keys; the list itself is read afterwards, so both kinds of
  // problem can be reported together.
  for (const std::string& key : root.Keys()) {
    if (key == "$schema" || key == "scenes") continue;
    Problem(problems, file, key, "unknown key");
  }
  const DataNode* scenes = root.Get("scenes");
  if (!scenes || !scenes->Is(DataNode::Kind::Array)) {
    Problem(problems, file, "scenes", "expected a list of scene names (the build index is the position)");
    return;
  }
  for (size_t i = 0; i < scenes->Size(); ++i) {
    const DataNode& s = scenes->At(i);
    std::string field = "scenes[" + std::to_string(i) + "]";
    if (!s.Is(DataNode::Kind::String) || s.AsString().empty()) {
      Problem(problems, file, field, "expected a scene name");
      continue;
    }
    bool twice = false;
    // Compares with the names accepted so far. Rejected entries are skipped, so after a problem
    // the positions in `out` may differ from those in the file.
    for (auto& n : out) twice = twice || n == s.AsString();
    if (twice) {
      Problem(problems, file, field, "scene " + s.AsString() + " is listed twice");
      continue;
    }
    out.push_back(s.AsString());
  }
}

void ReadResources(std::map<std::string, std::vector<std::string>>& out, std::vector<std::string>& problems) {
  const std::string file = "resources.json";
  auto doc = OpenProjectFile(file, problems);
  if (!doc) return;
  const DataNode& root = doc->Root();
  for (const std::string& key : root.Keys()) {
    if (key == "$schema") continue;
    const DataNode& v = *root.Get(key);
    // The key is created before its value is checked, so a rejected value still leaves the key,
    // with nothing added to its list.
    auto& list = out[key];
    if (v.Is(DataNode::Kind::String)) {
      list.push_back(v.AsString());
      continue;
    }
    bool ok = v.Is(DataNode::Kind::Array);
    // Checks every element before any is added, so a list is taken whole or not at all. An empty
    // list passes and adds nothing.
    for (size_t i = 0; ok && i < v.Size(); ++i) ok = v.At(i).Is(DataNode::Kind::String);
    if (!ok) {
      Problem(problems, file, key, "expected a template path or a list of them");
      continue;
    }
    for (size_t i = 0; i < v.Size(); ++i) list.push_back(v.At(i).AsString());
  }
}

}  // namespace ProjectFiles
