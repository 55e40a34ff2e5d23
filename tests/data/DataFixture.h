#pragma once
// A fresh engine with the level-data loader installed over a fixture folder.

#include "kit/TempPath.h"
#include <filesystem>
#include <fstream>
#include <string>

#include "kit/TestEngine.h"
#include "platform/core/Assets.h"
#include "platform/data/LevelData.h"

inline const std::string kGoodData = "tests/fixtures/data/good";
inline const std::string kBrokenData = "tests/fixtures/data/broken";

class DataTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Log::SetEcho(false, false);
    UseData(kGoodData);
  }
  void UseData(const std::string& root) {
    AssetStore::SetDataRoot(root);
    LevelData::Install(*engine);
  }
  // A new empty folder under the test temp dir, removed by the caller's scope.
  static std::filesystem::path TempFolder(const std::string& name) {
    auto dir = TestTempPath("data_" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
  }
};
