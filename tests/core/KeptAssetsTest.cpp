#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/FileKit.h"
#include "kit/TempFolder.h"
#include "kit/TestEngine.h"
#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/render/Mesh.h"

// Assets kept for later runs (the level report loads them once before it forks its plays).
namespace {
constexpr const char* Triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";

class KeptAssets : public ::testing::Test {
 protected:
  void SetUp() override {
    filekit::WriteAll(_data / "a.obj", Triangle);
    filekit::WriteAll(_data / "b.obj", Triangle);
    filekit::WriteAll(_data / "broken.obj", "v 0 0 nonsense\n");
    filekit::WriteAll(_other / "a.obj", Triangle);
    NewRun(_data);
  }
  void TearDown() override {
    AssetStore::DropKept();
    _engine.reset();
    AssetStore::SetDataRoot("data");
  }
  // A new engine is a new run: what it loads is its own unless it was kept.
  void NewRun(const TempFolder& root) {
    _engine.reset();
    _engine = std::make_unique<Engine>();
    AssetStore::SetDataRoot(root.string());
  }
  static std::shared_ptr<Mesh> Load(const std::string& path) {
    std::string error;
    return AssetStore::Load<Mesh>(path, error);
  }

  TempFolder _data{"kept-data"}, _other{"kept-other"};
  std::unique_ptr<Engine> _engine;
};
}  // namespace

TEST_F(KeptAssets, KeptAssetsAreTheSameObjectsInLaterRunsOfTheSameFolder) {
  auto a = Load("a.obj");
  ASSERT_TRUE(a);
  NewRun(_data);
  EXPECT_NE(Load("a.obj"), a) << "without keeping, every run loads its own";

  auto kept = Load("a.obj");
  AssetStore::KeepLoaded();
  for (int run = 0; run < 2; ++run) {
    NewRun(_data);
    EXPECT_EQ(Load("a.obj"), kept);
  }
  // What was not loaded when they were kept still loads, per run.
  auto b = Load("b.obj");
  ASSERT_TRUE(b);
  NewRun(_data);
  EXPECT_NE(Load("b.obj"), b);
  EXPECT_EQ(Load("a.obj"), kept);

  // Another data folder has files of its own.
  NewRun(_other);
  auto otherA = Load("a.obj");
  ASSERT_TRUE(otherA);
  EXPECT_NE(otherA, kept);

  // Once dropped, runs load their own again.
  AssetStore::DropKept();
  NewRun(_data);
  EXPECT_NE(Load("a.obj"), kept);
}

TEST_F(KeptAssets, EveryFileOfAKnownKindLoadsAndFailuresAreReportedByTheRunThatNeedsThem) {
  // The walk names what failed (the level checker reports it) and logs nothing itself.
  Log::Clear();
  const std::vector<AssetStore::FileProblem> problems = AssetStore::LoadEveryFile();
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].path, "broken.obj");
  EXPECT_EQ(problems[0].what.find("broken.obj"), std::string::npos) << problems[0].what;
  EXPECT_EQ(Log::ErrorCount(), 0);
  auto a = Load("a.obj");
  AssetStore::KeepLoaded();
  NewRun(_data);
  EXPECT_EQ(Load("a.obj"), a);
  std::string error;
  EXPECT_FALSE(AssetStore::Load<Mesh>("broken.obj", error));
  EXPECT_NE(error.find("broken.obj"), std::string::npos) << error;
}
