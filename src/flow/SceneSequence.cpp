/*
 * Reads the ordered list of level scenes from a data file and answers which scene belongs to an
 * index. The work is split in two: FromData checks only the shape of the data and builds the list,
 * and LoadSequence, the loader registered for the asset store, then checks that the list can be
 * played. A failure in either step yields no sequence and a reason in error.
 */
#include "flow/SceneSequence.h"

#include "platform/core/Assets.h"
#include "platform/data/DataFile.h"
#include "platform/data/LevelData.h"

bool SceneSequence::GetSceneNameAt(int32_t index, std::optional<std::string>& sceneName) const {
  // Cleared first, so a caller's old value never survives a failed lookup. A null entry inside the
  // list copies an empty optional and so gives false, like an index outside it.
  sceneName.reset();
  if (index >= 0 && index < ScenesCount()) sceneName = _sceneNames[static_cast<size_t>(index)];
  return sceneName.has_value();
}

std::shared_ptr<SceneSequence> SceneSequence::FromData(const DataNode& root, const std::string& path,
                                                       std::string& error) {
  if (!root.Is(DataNode::Kind::Object)) {
    error = path + ": expected an object with \"_sceneNames\"";
    return nullptr;
  }
  for (const std::string& key : root.Keys())
    if (key != "_sceneNames") {
      error = path + ": " + key + ": unknown field";
      return nullptr;
    }
  const DataNode* names = root.Get("_sceneNames");
  if (!names || !names->Is(DataNode::Kind::Array)) {
    error = path + ": _sceneNames: expected a list of scene names";
    return nullptr;
  }
  std::vector<std::optional<std::string>> list;
  for (size_t i = 0; i < names->Size(); ++i) {
    const DataNode& n = names->At(i);
    if (n.Is(DataNode::Kind::Null)) {
      // A null keeps its place as an empty entry, since dropping it would shift the index of each
      // level after it: in ["A", null, "B"], "B" stays at 2.
      list.emplace_back();
    } else if (n.Is(DataNode::Kind::String)) {
      list.emplace_back(n.AsString());
    } else {
      error = path + ": _sceneNames[" + std::to_string(i) + "]: expected a scene name or null";
      return nullptr;
    }
  }
  auto seq = std::make_shared<SceneSequence>();
  seq->_sceneNames = std::move(list);
  seq->SetAssetPath(path);
  return seq;
}

namespace {
std::shared_ptr<Asset> LoadSequence(const std::string& fullPath, const std::string& path, std::string& error) {
  std::string parseError;
  std::unique_ptr<DataDocument> doc = ParseDataFile(fullPath, parseError);
  if (!doc) {
    error = path + ": " + parseError;
    return nullptr;
  }
  auto seq = SceneSequence::FromData(doc->Root(), path, error);
  if (!seq) return nullptr;
  // The game starts and wraps at the first entry: without a scene there it has nothing to load
  // and would wait for a level that never comes.
  std::optional<std::string> first;
  // Covers both cases in one test, because GetSceneNameAt returns false for an empty list as well
  // as for a null first entry.
  if (!seq->GetSceneNameAt(0, first)) {
    error = path + ": _sceneNames: no first level to play (the list is empty or starts with null)";
    return nullptr;
  }
  // A name without a scene would be found only when its level is due, and then nothing loads.
  for (int32_t i = 0; i < seq->ScenesCount(); ++i) {
    std::optional<std::string> name;
    seq->GetSceneNameAt(i, name);
    std::string why;
    // Null entries are skipped here: they are allowed anywhere but in first place.
    if (name && AssetStore::Resolve(LevelData::SceneFile(*name), why).empty()) {
      error = path + ": _sceneNames[" + std::to_string(i) + "]: no scene " + *name + " (" + why + ")";
      return nullptr;
    }
  }
  return seq;
}
}  // namespace

void RegisterSceneSequenceAssets() { AssetStore::Register<SceneSequence>(LoadSequence); }
