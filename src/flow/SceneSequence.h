#pragma once
// The level scenes in play order: the position in the list is the level index. Read from a
// data file {"_sceneNames": ["Level1", "Level2", null, ...]}; a null entry names no scene.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Registry.h"

class SceneSequence : public Asset {
 public:
  int32_t ScenesCount() const { return static_cast<int32_t>(_sceneNames.size()); }
  // The entry at index, or none outside the list or for a missing entry; whether there is one.
  bool GetSceneNameAt(int32_t index, std::optional<std::string>& sceneName) const;

  void SetSceneNames(std::vector<std::optional<std::string>> names) { _sceneNames = std::move(names); }
  // Builds a sequence from parsed data; none and a one-line reason naming `path` on error.
  static std::shared_ptr<SceneSequence> FromData(const DataNode& root, const std::string& path, std::string& error);

 private:
  std::vector<std::optional<std::string>> _sceneNames;
};
