/*
 * Runs the level loader in a test engine and checks which scene ends up loaded, which index is
 * stored, how often a change is announced and when the level state is replaced. Most tests build a
 * world from a list of scene names, start the loader and let frames pass, because a requested load
 * does not finish within the call. Table cases that need a clean store replace the engine, seed
 * the index and only then start the loader.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/GameSystems.h"
#include "flow/DebugPanel.h"
#include "flow/LevelManager.h"
#include "flow/SceneSequence.h"
#include "kit/LevelWorld.h"
#include "kit/TempFolder.h"
#include "platform/core/Assets.h"
#include "platform/prefs/Prefs.h"

namespace {
using Names = std::vector<std::optional<std::string>>;

class LevelLoaderTest : public EngineTest {
 protected:
  void Make(const Names& names) { world.Build(*engine, names); }
  // Starts the loader (or runs what was asked) and lets the loads complete.
  void Settle() { engine->Frames(3); }
  // A new run for the next case of a table.
  void Fresh() {
    // The old engine has to be gone before the next is built; assigning over it directly would
    // construct the second while the first was still alive.
    engine.reset();
    engine = std::make_unique<Engine>();
    AddGameSystems(*engine);
    Prefs::SetMemoryOnly();
  }
  // No case stores -99, so an absent key cannot pass for a stored 0 or -1.
  int Stored() { return Prefs::GetInt(Progress::CurrentLevelIndexKey, -99); }
  LevelWorld world;
};
}  // namespace

TEST_F(LevelLoaderTest, SequenceEntries) {
  SceneSequence seq;
  seq.SetSceneNames({std::string("A"), std::nullopt, std::string("")});
  EXPECT_EQ(seq.ScenesCount(), 3);
  struct Case {
    int index;
    bool found;
    const char* name;
  };
  for (Case c : {Case{0, true, "A"}, Case{1, false, ""}, Case{2, true, ""}, Case{3, false, ""}, Case{-1, false, ""}}) {
    SCOPED_TRACE(c.index);
    // Starts with a value so that a failed lookup has to clear it: for index 1, the null entry,
    // the call returns false and the optional must end up without a value.
    std::optional<std::string> name = std::string("stale");
    EXPECT_EQ(seq.GetSceneNameAt(c.index, name), c.found);
    EXPECT_EQ(name.has_value(), c.found);
    if (c.found) {
      EXPECT_EQ(*name, c.name);
    }
  }
}

TEST_F(LevelLoaderTest, SequenceFileLoadsAndBadFilesAreNamed) {
  TempFolder root("sequence");
  std::filesystem::create_directories(root / "levels");
  // The stream is a temporary, so the file is flushed and closed when the statement ends, before a
  // load can read it.
  auto write = [&](const char* file, const char* text) { std::ofstream(root / "levels" / file) << text; };
  write("good.json", R"({"_sceneNames": ["Level1", null, "Level3"]})");
  write("broken.json", R"({"_sceneNames": ["Level1", )");
  write("wrong.json", R"({"_sceneNames": ["Level1", 7]})");
  // A name with no scene file is refused when the sequence loads, not when its level is due.
  write("unknown.json", R"({"_sceneNames": ["Level1", "Nowhere"]})");
  std::filesystem::create_directories(root / "scenes");
  std::ofstream(root / "scenes" / "Level1.json") << "{}";
  std::ofstream(root / "scenes" / "Level3.json") << "{}";
  AssetStore::SetDataRoot(root.string());

  std::string error;
  auto seq = AssetStore::Load<SceneSequence>("levels/good.json", error);
  ASSERT_TRUE(seq) << error;
  EXPECT_EQ(seq->ScenesCount(), 3);
  std::optional<std::string> name;
  EXPECT_FALSE(seq->GetSceneNameAt(1, name));
  EXPECT_TRUE(seq->GetSceneNameAt(2, name));
  EXPECT_EQ(*name, "Level3");

  for (const char* bad : {"levels/broken.json", "levels/wrong.json", "levels/unknown.json"}) {
    SCOPED_TRACE(bad);
    error.clear();
    EXPECT_FALSE(AssetStore::Load<SceneSequence>(bad, error));
    EXPECT_NE(error.find(bad), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
  // The error still holds the message for the last path in the loop, unknown.json, whose entry 1
  // is Nowhere. Reordering the list would make this check another file's message.
  EXPECT_NE(error.find("_sceneNames[1]"), std::string::npos) << error;
}

TEST_F(LevelLoaderTest, FreshInstallLoadsTheFirstLevelAndRunsInit) {
  Make({std::string("L0"), std::string("L1"), std::string("L2")});
  world.StartLoader();
  EXPECT_TRUE(world.LoadedLevel(*engine).empty());  // requested, not yet loaded
  Settle();
  EXPECT_EQ(world.LoadedLevel(*engine), "L0");
  EXPECT_TRUE(world.InitRan());
  EXPECT_EQ(engine->Scenes().ActiveScene()->Name(), "L0");
  EXPECT_EQ(world.announced, 0);
}

TEST_F(LevelLoaderTest, EachLoadHandsANewLevelStateToTheControllerAndDropsTheLast) {
  Make({std::string("L0"), std::string("L1")});
  world.StartLoader();
  EXPECT_EQ(world.loader->Level(), nullptr);
  Settle();
  LevelManager* first = world.loader->Level();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Controller(), world.taker);
  // A weak handle does not keep the state alive, so it can show that the last owner has let go.
  std::weak_ptr<LevelManager> firstHandle = first->weak_from_this();

  for (bool next : {false, true}) {
    SCOPED_TRACE(next ? "next" : "restart");
    std::weak_ptr<LevelManager> last = world.loader->Level()->weak_from_this();
    world.HideHint();
    next ? world.loader->LoadNext() : world.loader->RestartLevel();
    Settle();
    EXPECT_TRUE(world.InitRan());
    EXPECT_TRUE(last.expired());
    ASSERT_NE(world.loader->Level(), nullptr);
    EXPECT_EQ(world.loader->Level()->Controller(), world.taker);
  }
  EXPECT_TRUE(firstHandle.expired());

  // The level's first press starts the state handed last.
  EXPECT_FALSE(world.loader->Level()->Started());
  world.taker->StartLevel();
  EXPECT_TRUE(world.loader->Level()->Started());
}

TEST_F(LevelLoaderTest, StoredIndexBeyondTheSequenceWrapsToTheFirst) {
  // Three levels allow 0 to 2: 5 lies well beyond, 3 is the first index past the end and -2 lies
  // below.
  for (int stored : {5, 3, -2}) {
    SCOPED_TRACE(stored);
    Fresh();
    Prefs::SetInt(Progress::CurrentLevelIndexKey, stored);
    world = LevelWorld();
    Make({std::string("L0"), std::string("L1"), std::string("L2")});
    world.StartLoader();
    Settle();
    EXPECT_EQ(world.LoadedLevel(*engine), "L0");
    EXPECT_EQ(Progress::CurrentLevelIndex(), 0);
    EXPECT_EQ(Stored(), 0);
    // Correcting the index to 0 counts as one change, whatever was stored.
    EXPECT_EQ(world.announced, 1);
  }
}

TEST_F(LevelLoaderTest, RestartAdvanceAndWrap) {
  Make({std::string("L0"), std::string("L1")});
  world.StartLoader();
  Settle();
  world.HideHint();

  world.loader->RestartLevel();
  Settle();
  EXPECT_EQ(world.LoadedLevel(*engine), "L0");
  EXPECT_EQ(world.builds["L0"], 2);
  EXPECT_TRUE(world.InitRan());
  EXPECT_EQ(engine->Scenes().SceneCount(), 2);  // the old copy went

  world.loader->LoadNext();
  Settle();
  EXPECT_EQ(world.LoadedLevel(*engine), "L1");
  EXPECT_EQ(Stored(), 1);
  EXPECT_EQ(engine->Scenes().SceneCount(), 2);

  // The move to L1 was announced too, so the count restarts here. With two levels the next index
  // is 2, already past the end, which sends the loader back to 0.
  world.announced = 0;
  world.loader->LoadNext();
  Settle();
  EXPECT_EQ(world.LoadedLevel(*engine), "L0");
  EXPECT_EQ(world.announced, 2);  // to 2, then to 0
  EXPECT_EQ(Stored(), 0);
  EXPECT_EQ(engine->Scenes().SceneCount(), 2);
}

TEST_F(LevelLoaderTest, NoFirstEntryStopsWithOneError) {
  struct Case {
    Names names;
    int stored;
    int announced;
  };
  // A null first entry is not skipped in favour of L1. In the last case index 4 is past the two
  // entries, so it is first corrected to 0, which gives the one announcement, and then entry 0
  // turns out to be null.
  for (const Case& c :
       {Case{{}, 0, 0}, Case{{std::nullopt, std::string("L1")}, 0, 0}, Case{{std::nullopt, std::string("L1")}, 4, 1}}) {
    SCOPED_TRACE(c.stored);
    Fresh();
    Prefs::SetInt(Progress::CurrentLevelIndexKey, c.stored);
    world = LevelWorld();
    Make(c.names);
    // Cleared after the setup, so the single error counted below comes from the loader's run.
    Log::Clear();
    world.StartLoader();
    Settle();
    EXPECT_EQ(Log::ErrorCount(), 1);
    EXPECT_TRUE(Log::Contains("levels/sequence.json")) << (Log::Entries().empty() ? "" : Log::Entries().back().text);
    EXPECT_TRUE(world.LoadedLevel(*engine).empty());
    EXPECT_EQ(world.announced, c.announced);
  }
}

TEST_F(LevelLoaderTest, DebugPanelButtons) {
  Make({std::string("L0"), std::string("L1"), std::string("L2")});
  // The panel sits in the user-interface scene, which outlives the level scenes it switches.
  auto* panel = SceneObject::Create("Debug")->AddComponent<DebugPanel>();
  world.StartLoader();
  Settle();

  panel->Next();
  Settle();
  EXPECT_EQ(world.LoadedLevel(*engine), "L1");
  panel->Prev();
  Settle();
  EXPECT_EQ(world.LoadedLevel(*engine), "L0");
  EXPECT_EQ(Stored(), 0);

  // On the first level Prev stores -1 for a moment, then the first level loads again.
  world.announced = 0;
  world.HideHint();
  panel->Prev();
  Settle();
  EXPECT_EQ(world.LoadedLevel(*engine), "L0");
  EXPECT_EQ(world.announced, 2);  // to -1, then to 0
  EXPECT_EQ(Stored(), 0);
  EXPECT_TRUE(world.InitRan());
  // L0 was built at the start, on the way back from L1 and again by Prev on the first level; the
  // restart below makes it four.
  EXPECT_EQ(world.builds["L0"], 3);

  world.HideHint();
  panel->Restart();
  Settle();
  EXPECT_EQ(world.builds["L0"], 4);
  EXPECT_TRUE(world.InitRan());
  panel->Restore();  // a level manager is in place: nothing to report
  EXPECT_EQ(Log::ErrorCount(), 0);
}
