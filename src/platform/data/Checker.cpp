#include "platform/data/Checker.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>

#include "platform/core/Assets.h"
#include "platform/core/Engine.h"
#include "platform/core/FileRead.h"
#include "platform/data/DataFile.h"
#include "platform/data/LevelData.h"
#include "platform/data/ProjectSettings.h"

namespace fs = std::filesystem;

namespace {
// Data-relative paths of the .json files under `sub`, sorted. Folder links are not followed;
// file links are listed and the path check decides whether they stay inside.
std::vector<std::string> JsonFiles(const fs::path& root, const std::string& sub) {
  std::vector<std::string> out;
  std::error_code ec;
  fs::path dir = root / sub;
  if (!fs::is_directory(dir, ec)) return out;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const fs::path& p = it->path();
    if (p.extension() != ".json") continue;
    if (it->is_directory(ec)) continue;
    out.push_back(p.lexically_relative(root).generic_string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Folder links under `sub` that lead out of the data folder.
void CheckFolderLinks(const fs::path& root, const std::string& sub, std::vector<std::string>& problems) {
  std::error_code ec;
  fs::path dir = root / sub;
  if (!fs::is_directory(dir, ec)) return;
  std::vector<std::string> found;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_symlink(ec) || !it->is_directory(ec)) continue;
    std::string rel = it->path().lexically_relative(root).generic_string();
    std::string error;
    if (AssetStore::Resolve(rel, error).empty()) found.push_back(FileProblem(rel, "", "the path leads out of the data folder"));
  }
  std::sort(found.begin(), found.end());
  problems.insert(problems.end(), found.begin(), found.end());
}
// Every level sequence (a file under levels/ with "_sceneNames") names only scenes that the
// build list holds and whose files exist: the loader passes the names on unchecked.
struct SequenceEntry {
  std::string file, field, scene;
};
void CheckSequences(const fs::path& root, const std::vector<std::string>& build, std::vector<std::string>& problems,
                    std::vector<SequenceEntry>& entries) {
  for (const std::string& file : JsonFiles(root, "levels")) {
    std::string error;
    auto doc = ParseDataFile((root / file).string(), error);
    if (!doc) continue;  // the asset loader reports unreadable files
    const DataNode* names = doc->Root().Get("_sceneNames");
    if (!names || !names->Is(DataNode::Kind::Array)) continue;
    if (names->Size() == 0) problems.push_back(FileProblem(file, "_sceneNames", "the sequence names no level"));
    bool gapFound = false;
    for (size_t i = 0; i < names->Size(); ++i) {
      const DataNode& n = names->At(i);
      std::string field = "_sceneNames[" + std::to_string(i) + "]";
      // A null entry has no scene, and the loader wraps to the first level there: whatever
      // follows it can never be reached.
      if (n.Is(DataNode::Kind::Null) && i > 0 && !gapFound) {
        gapFound = true;
        size_t after = 0;
        for (size_t k = i + 1; k < names->Size(); ++k) after += names->At(k).Is(DataNode::Kind::String) ? 1 : 0;
        if (after > 0)
          problems.push_back(FileProblem(
              file, field,
              "null: play wraps to the first level here, so the " + std::to_string(after) +
                  (after == 1 ? " level after it is never played" : " levels after it are never played")));
      }
      if (!n.Is(DataNode::Kind::String)) continue;
      const std::string name = n.AsString();
      if (std::find(build.begin(), build.end(), name) == build.end()) {
        problems.push_back(FileProblem(file, field, "scene " + name + " is not in build.json"));
        continue;
      }
      if (AssetStore::Resolve(LevelData::SceneFile(name), error).empty())
        problems.push_back(FileProblem(file, field, "scene " + name + ": " + error));
      else
        entries.push_back({file, field, name});
    }
  }
}

// Whether the folder holds anything the checks below read. One that holds nothing (a typo's
// empty folder, or the scenes folder given for the data folder) would pass every check.
bool HoldsDataFiles(const fs::path& root) {
  std::error_code ec;
  for (const char* f : {"build.json", "project.json", "resources.json"})
    if (fs::exists(root / f, ec)) return true;
  for (const char* sub : {"levels", "templates", "scenes"})
    if (!JsonFiles(root, sub).empty()) return true;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (!it->is_directory(ec) && AssetStore::KindOf(it->path().lexically_relative(root).generic_string())) return true;
  return false;
}

bool HasComponentOf(const SceneObject* o, std::type_index type) {
  for (auto& c : o->Components())
    for (const TypeInfo* t = Registry::Get().TypeOf(c.get()); t;
         t = t->baseType == typeid(void) ? nullptr : Registry::Get().Find(t->baseType))
      if (t->type == type) return true;
  return false;
}

bool HoldsComponentOf(const SceneObject* o, std::type_index type) {
  if (HasComponentOf(o, type)) return true;
  const Transform* t = o->GetTransform();
  for (int i = 0; i < t->ChildCount(); ++i)
    if (HoldsComponentOf(t->GetChild(i)->GetObject(), type)) return true;
  return false;
}

// A scene a sequence names runs as a level: one without what a level needs (a menu scene, a
// level without enemies) would run until the time limit, never won.
void CheckLevelNeeds(const std::vector<SequenceEntry>& entries, const LevelData::CheckSession& session,
                     std::vector<std::string>& problems) {
  // Each need by its name: its components' names, joined by "or".
  const auto& requirements = Registry::Get().LevelRequirements();
  std::vector<std::string> needs;
  for (const auto& anyOf : requirements) {
    std::string name;
    for (std::type_index t : anyOf) {
      const TypeInfo* ti = Registry::Get().Find(t);
      name += (name.empty() ? "" : " or ") + (ti ? ti->name : Registry::DemangledName(t));
    }
    needs.push_back(name);
  }
  for (const SequenceEntry& e : entries) {
    auto it = session.scenes.find(LevelData::SceneFile(e.scene));
    if (it == session.scenes.end()) continue;  // its own problems are reported already
    std::vector<std::string> missing;
    for (size_t i = 0; i < needs.size(); ++i) {
      bool held = false;
      for (std::type_index t : requirements[i]) held = held || HoldsComponentOf(it->second, t);
      if (!held) missing.push_back(needs[i]);
    }
    if (missing.empty()) continue;
    std::sort(missing.begin(), missing.end());
    std::string what;
    for (auto& m : missing) what += (what.empty() ? "no " : ", no ") + m;
    problems.push_back(FileProblem(e.file, e.field, "scene " + e.scene + " has " + what + ": it is not a level that can be won"));
  }
}

struct RequiredFile {
  std::string path, use;
};
std::vector<RequiredFile>& RequiredFiles() {
  static std::vector<RequiredFile> files;
  return files;
}

// Files the game reads by their fixed paths: no scene names them, so nothing else looks for
// them. Whether one that is there loads is the asset walk's to say.
void CheckRequiredFiles(bool wholeGame, std::vector<std::string>& problems) {
  if (!wholeGame) return;
  for (const RequiredFile& f : RequiredFiles()) {
    std::string error;
    if (!AssetStore::Resolve(f.path, error).empty()) continue;
    problems.push_back(FileProblem(f.path, "", AssetStore::WithoutPath(error, f.path) + " (" + f.use + ")"));
  }
}

// Resource paths the game copies from unchecked must offer what it needs. A folder that is
// a whole game (a build list and levels to play) must list them; a folder of loose pieces
// only where it lists the path.
void CheckResourceNeeds(const std::map<std::string, std::vector<std::string>>& resources, bool wholeGame,
                        std::vector<std::string>& problems) {
  static const std::vector<std::string> kNone;
  for (auto& [path, type] : Registry::Get().ResourceRequirements()) {
    auto it = resources.find(path);
    if (it == resources.end() && !wholeGame) continue;
    // A template that does not load is reported already.
    bool found = false, broken = false;
    for (auto& t : it == resources.end() ? kNone : it->second) {
      std::string error;
      SceneObject* proto = LevelData::LoadTemplate(t, error);
      broken = broken || !proto;
      found = found || (proto && HasComponentOf(proto, type));
    }
    if (!found && !broken) {
      const TypeInfo* ti = Registry::Get().Find(type);
      problems.push_back(
          FileProblem("resources.json", path, "no template with a " + (ti ? ti->name : Registry::DemangledName(type))));
    }
  }
}
}  // namespace

std::vector<std::string> CheckDataProblems(const std::string& dir) {
  std::unique_ptr<Engine> own;
  if (!Engine::HasCurrent()) own = std::make_unique<Engine>();
  std::vector<std::string> problems;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    problems.push_back(FileProblem(dir, "", "not a data folder"));
    return problems;
  }
  if (!HoldsDataFiles(dir)) {
    problems.push_back(FileProblem(dir, "",
                                   "not a data folder: it holds no build.json, project.json, resources.json, nor "
                                   "any level, scene, template or asset file"));
    return problems;
  }
  std::string oldRoot = AssetStore::DataRoot();
  AssetStore::SetDataRoot(dir);
  fs::path root(dir);

  ProjectSettings settings;
  ProjectFiles::ReadSettings(settings, problems);
  std::vector<std::string> build;
  ProjectFiles::ReadBuildList(build, problems);
  for (size_t i = 0; i < build.size(); ++i) {
    std::string error, file = LevelData::SceneFile(build[i]);
    if (AssetStore::Resolve(file, error).empty())
      problems.push_back(FileProblem("build.json", "scenes[" + std::to_string(i) + "]", "scene " + build[i] + ": " + error));
  }
  std::vector<SequenceEntry> sequence;
  CheckSequences(root, build, problems, sequence);
  std::map<std::string, std::vector<std::string>> resources;
  const size_t beforeResources = problems.size();
  ProjectFiles::ReadResources(resources, problems);
  const bool resourcesRead = problems.size() == beforeResources;

  LevelData::CheckSession session;
  const size_t beforeTemplates = session.problems.size();
  for (auto& [path, templates] : resources)
    for (auto& t : templates) {
      std::string error;
      if (AssetStore::Resolve(t, error).empty())
        problems.push_back(FileProblem("resources.json", path, error));
      else
        LevelData::CheckTemplateFile(t, session);
    }
  const bool wholeGame = !build.empty() && !sequence.empty();
  // A broken resource list is named itself; what it then seems to lack only follows from it.
  if (resourcesRead) CheckResourceNeeds(resources, wholeGame, problems);
  CheckRequiredFiles(wholeGame, problems);
  CheckFolderLinks(root, "templates", session.problems);
  for (auto& t : JsonFiles(root, "templates")) LevelData::CheckTemplateFile(t, session);
  const bool templatesLoad = session.problems.size() == beforeTemplates;
  CheckFolderLinks(root, "scenes", session.problems);
  for (auto& s : JsonFiles(root, "scenes")) LevelData::CheckSceneFile(s, session);
  // Every file of a known asset kind, loaded as the game would load it, whether or not a
  // scene names it.
  for (const AssetStore::FileProblem& f : AssetStore::LoadEveryFile())
    session.problems.push_back(FileProblem(f.path, "", f.what));
  // A scene's copy of a broken template is left out (the template's own line says why), so
  // what the scene seems to lack may be in it: one line per level blaming the level would
  // bury the cause. The needs are checked once every template loads.
  if (templatesLoad) CheckLevelNeeds(sequence, session, session.problems);

  std::set<std::string> seen(problems.begin(), problems.end());
  for (auto& p : session.problems)
    if (seen.insert(p).second) problems.push_back(p);
  AssetStore::SetDataRoot(oldRoot);
  return problems;
}

void RequireDataFile(const std::string& path, const std::string& use) { RequiredFiles().push_back({path, use}); }

int CheckDataFolder(const std::string& dir, std::ostream& out) {
  std::vector<std::string> problems = CheckDataProblems(dir);
  for (auto& p : problems) out << OneLine(p) << "\n";
  return problems.empty() ? 0 : 1;
}
