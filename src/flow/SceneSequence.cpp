#include "flow/SceneSequence.h"

#include "platform/core/Assets.h"
#include "platform/data/DataFile.h"

bool SceneSequence::GetSceneNameAt(int32_t index, std::optional<std::string>& sceneName) const {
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
  return SceneSequence::FromData(doc->Root(), path, error);
}
}  // namespace

REGISTER_ASSET_LOADER(SceneSequence, LoadSequence);
