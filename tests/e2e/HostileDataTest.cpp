// The whole game on a copy of the data folder with one thing broken: every run ends, soon,
// with one line naming the file and the place, and never with a crash or a hang.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include "GameRun.h"
#include "kit/FileKit.h"
#include "kit/TempFolder.h"
#include "platform/core/Log.h"
#include "platform/data/Checker.h"

namespace fs = std::filesystem;

namespace {
using filekit::ReadAll;

// Swaps only the first occurrence of `from`. The assertion ends this function alone, not the test
// that called it: when the text is missing, the file stays as it was, the failure is recorded, and
// the caller carries on with unspoiled data.
void Replace(const fs::path& p, const std::string& from, const std::string& to) {
  std::string s = ReadAll(p);
  size_t at = s.find(from);
  ASSERT_NE(at, std::string::npos) << p << " holds no " << from;
  s.replace(at, from.size(), to);
  filekit::WriteAll(p, s);
}

// One way to break the data. `spoil` gets the root of a private copy of the data folder and may
// change or delete what it likes there. `line` is read in two ways: the first test looks for it
// inside the reason, so it may be a fragment, while the second compares it with the checker's
// whole output, so there it must be complete.
struct BrokenData {
  const char* name;
  std::function<void(const fs::path& data)> spoil;
  const char* line;  // the run's reason for stopping
};
}  // namespace

TEST(HostileData, EveryBrokenFolderEndsTheRunWithItsLine) {
  const BrokenData cases[] = {
      {"services without their initializer",
       [](const fs::path& d) { Replace(d / "templates/services.json", R"({ "type": "ServicesInitializer" },)", ""); },
       "resources.json: -: Services: no template with a ServicesInitializer"},
      {"services without their scene loader",
       [](const fs::path& d) {
         // The trailing comma is part of the text cut out. Left behind, it would make the template
         // fail as malformed JSON instead of for the component it lacks.
         Replace(d / "templates/services.json", R"({ "type": "SceneLoader", "_uiSceneName": "UIScene" },)", "");
       },
       "resources.json: -: Services: no template with a ServicesInitializer"},
      {"a beam without its line renderer",
       [](const fs::path& d) {
         // Replace needs the exact text of an entry; here only the openings of two entries are
         // known. Everything from the first up to the second goes, separating comma included, so
         // the list stays well formed. Both must be present, with LineRenderer before WeaponBeam.
         std::string s = ReadAll(d / "templates/beam.json");
         size_t a = s.find(R"({ "type": "LineRenderer")"), b = s.find(R"({ "type": "WeaponBeam")");
         s.erase(a, b - a);
         filekit::WriteAll(d / "templates/beam.json", s);
       },
       "the start scene \"Start\" could not be loaded"},
      {"a crosshair without its scope",
       [](const fs::path& d) { Replace(d / "templates/crosshair.json", R"("_scope": { "ref": "scope" },)", ""); },
       "scenes/UIScene.json: Crosshair/Crosshair: GunScope._scope: required, but nothing is set"},
      {"an enemy without its body",
       [](const fs::path& d) {
         Replace(d / "templates/enemy.json", R"({ "type": "RigidBody", "mass": 10, "angularDrag": 0.05 },)", "");
       },
       "scenes/Level01.json: Enemy (1): Enemy._rigidbody: required: give it, or put a component of its type on this "
       "object"},
      {"an enemy without its collider",
       [](const fs::path& d) {
         // The entry is matched character for character, so retuning the enemy's capsule in the
         // template means changing this text too; otherwise Replace reports that the file does not
         // hold it.
         Replace(
             d / "templates/enemy.json",
             R"({ "type": "CapsuleCollider", "radius": 0.3, "height": 1.8, "direction": 1, "center": [0, 0.9, 0] },)",
             "");
       },
       "scenes/Level01.json: Enemy (1): Enemy._collider: required: give it, or put a component of its type on this "
       "object"},
      {"an unreadable crosshair sprite",
       [](const fs::path& d) { filekit::WriteAll(d / "sprites/crosshair.png", "garbage"); },
       "templates/crosshair.json: CrosshairCanvas/Crosshair: GunScope._notTaken: sprites/crosshair.png: not a PNG "
       "image"},
      {"a sequence naming no scene",
       [](const fs::path& d) { Replace(d / "levels/sequence.json", "\"Level01\"", "\"Nowhere\""); },
       "scenes/UIScene.json: LevelFlow: LevelLoader._sceneSeqence: levels/sequence.json: _sceneNames[0]: no scene "
       "Nowhere (scenes/Nowhere.json: file not found)"},
      {"an empty level sequence",
       [](const fs::path& d) { filekit::WriteAll(d / "levels/sequence.json", R"({"_sceneNames": []})"); },
       "levels/sequence.json: _sceneNames: no first level to play"},
      {"a level sequence that starts with no scene",
       [](const fs::path& d) { Replace(d / "levels/sequence.json", "\"Level01\"", "null"); },
       "levels/sequence.json: _sceneNames: no first level to play"},
      {"a level scene gone", [](const fs::path& d) { fs::remove(d / "scenes/Level01.json"); },
       "scenes/UIScene.json: LevelFlow: LevelLoader._sceneSeqence: levels/sequence.json: _sceneNames[0]: no scene "
       "Level01 (scenes/Level01.json: file not found)"},
      {"a tiny physics step",
       [](const fs::path& d) { Replace(d / "project.json", R"("fixedStep": 0.02)", R"("fixedStep": 1e-9)"); },
       "project.json: -: fixedStep: expected a number of seconds from 0.001 to 1"},
      {"an object whose name breaks the line and colours the terminal",
       [](const fs::path& d) {
         // In the raw string the backslashes reach the file as JSON escapes, so the scene still
         // parses, and the line break and escape character exist only in the name once it is read.
         Replace(d / "scenes/Level01.json", R"("name": "Ground")", R"("name": "Gro\nund\u001b[31m")");
         // A strange name alone stops nothing. The mesh that cannot be found provokes a message
         // that has to quote the name, which is expected with both control characters spelled out
         // as visible text.
         Replace(d / "scenes/Level01.json", R"("mesh": "builtin:cube")", R"("mesh": "builtin:cubez")");
       },
       "scenes/Level01.json: Gro\\nund\\x1b[31m: MeshFilter.mesh: builtin:cubez: file not found"},
      {"an interface scene cut short",
       [](const fs::path& d) {
         // Half of the file leaves its outermost JSON object unclosed. The expected text stops at
         // the word "line" because the position that follows depends on how long the scene file
         // happens to be.
         std::string s = ReadAll(d / "scenes/UIScene.json");
         filekit::WriteAll(d / "scenes/UIScene.json", s.substr(0, s.size() / 2));
       },
       "scenes/UIScene.json: -: -: line"},
      {"a resource list that is no object",
       [](const fs::path& d) { filekit::WriteAll(d / "resources.json", R"(["templates/services.json"])"); },
       "resources.json: -: -: expected an object"},
      {"a number beyond a double in a clip",
       [](const fs::path& d) { Replace(d / "animations/enemy_run.clip.json", "\"loop\": true", "\"loop\": 1e400"); },
       "animations/enemy_run.clip.json: line"},
  };
  for (const BrokenData& c : cases) {
    // Names the case in each failure recorded below, including one raised by Replace inside
    // `spoil`.
    SCOPED_TRACE(c.name);
    TempFolder dir("hostile");
    const fs::path data = dir.Path() / "data";
    // The source path is relative, so the test has to run from the directory that holds `data`.
    // Copying afresh for each case keeps one case's damage out of the next.
    fs::copy("data", data, fs::copy_options::recursive);
    c.spoil(data);
    GameOptions o;
    o.bot = GameOptions::BotMode::Play;
    o.levels = 1;
    o.frames = 20000;  // far more than any of these runs may take
    // Settings and player data go into the temporary folder as well, so no run starts from what an
    // earlier one saved.
    o.prefs = (dir.Path() / "prefs.json").string();
    o.persistentDataPath = (dir.Path() / "player").string();
    o.data = data.string();
    Log::SetEcho(false, false);
    // The log is shared by all the cases. It is emptied before GameRun is built, so the scans
    // below see this run's entries from its construction on and none from the case before.
    Log::Clear();
    GameRun run(o);
    std::string error;
    std::string reason;
    // Broken data may show itself at the start or only later in play. Either way the explanation
    // ends up in `reason`: from `error` when Start refuses, from Problem once the run has ended
    // and been finished.
    if (run.Start(error)) {
      run.RunToEnd();
      run.Finish();
      reason = run.Problem();
      // The same number as `o.frames`: a run that reaches it was stopped by the limit and not by
      // the broken data.
      EXPECT_LT(run.FrameCount(), 20000);
    } else {
      reason = error;
    }
    EXPECT_NE(reason.find(c.line), std::string::npos) << reason;
    // Text taken from the data may carry control characters, as the renamed Ground object does.
    // Neither the reason nor a log entry may hold a raw line break or escape character.
    EXPECT_EQ(reason.find('\n'), std::string::npos) << reason;
    EXPECT_EQ(reason.find('\x1b'), std::string::npos) << reason;
    for (const Log::Entry& e : Log::Entries()) EXPECT_EQ(e.text.find_first_of("\n\x1b"), std::string::npos) << e.text;
    // The reason stands alone: what only follows from it (a gun without the crosshair of the
    // scene that did not load) would send the reader to the wrong file.
    bool failed = false;
    // Errors logged before the reason are let through; from the entry equal to the reason onwards,
    // each further error fails. With errors X, reason, Y, only Y is reported. A second copy of the
    // reason fails too, because the check comes before the flag is updated.
    for (const Log::Entry& e : Log::Entries()) {
      if (e.level != Log::Level::Error) continue;
      EXPECT_FALSE(failed) << "after the reason: " << e.text;
      failed = failed || e.text == reason;
    }
  }
}

// Data that passes every file's own checks but can never be played or won: a sequence naming
// a menu scene, or a level without enemies or items, would run until the time limit; without the
// services' resource the game cannot start, nor in a window without its text font, which no
// scene names. The checker refuses each with one line, and only that line: not with others
// that merely follow from it.
TEST(HostileData, CheckerRefusesLevelsThatCannotBeWon) {
  auto replaceAll = [](const fs::path& p, const std::string& from, const std::string& to) {
    std::string s = ReadAll(p);
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
      s.replace(at, from.size(), to);
    filekit::WriteAll(p, s);
  };
  const BrokenData cases[] = {
      {"a level without enemies",
       [&](const fs::path& d) {
         // Level 1's enemy takes the template as it is (later levels tune its speed).
         replaceAll(d / "scenes/Level01.json", "templates/enemy.json", "templates/items/ball.json");
       },
       "levels/sequence.json: -: _sceneNames[0]: scene Level01 has no Enemy: it is not a level that can be won"},
      {"a level without items",
       [&](const fs::path& d) {
         for (const char* item : {"ball", "brick", "crate"})
           replaceAll(d / "scenes/Level02.json", std::string("templates/items/") + item + ".json",
                      "templates/scenery/destroyable_crate.json");
       },
       "levels/sequence.json: -: _sceneNames[1]: scene Level02 has no TakeableObject or SimpleGenerator: it is not "
       "a level that can be won"},
      {"the start scene as a level",
       [](const fs::path& d) { Replace(d / "levels/sequence.json", "\"Level03\"", "\"Start\""); },
       "levels/sequence.json: -: _sceneNames[2]: scene Start has no Enemy, no Player, no TakeableObject or "
       "SimpleGenerator: it is not a level that can be won"},
      {"a gap in the level sequence",
       [](const fs::path& d) { Replace(d / "levels/sequence.json", "\"Level02\"", "null"); },
       "levels/sequence.json: -: _sceneNames[1]: null: play wraps to the first level here, so the 28 levels after "
       "it are never played"},
      {"no resource list", [](const fs::path& d) { fs::remove(d / "resources.json"); },
       "resources.json: -: Services: no template with a ServicesInitializer"},
      {"a resource list without the services",
       [](const fs::path& d) { filekit::WriteAll(d / "resources.json", R"({"Other": "templates/player.json"})"); },
       "resources.json: -: Services: no template with a ServicesInitializer"},
      {"the interface scene as a level",
       [](const fs::path& d) { Replace(d / "levels/sequence.json", "\"Level01\"", "\"UIScene\""); },
       "levels/sequence.json: -: _sceneNames[0]: scene UIScene has no Enemy, no Player, no TakeableObject or "
       "SimpleGenerator: it is not a level that can be won"},
      // What a level lacks may be in a template that does not load: only the template is named.
      {"an enemy template that is no object",
       [](const fs::path& d) { filekit::WriteAll(d / "templates/enemy.json", "42"); },
       "templates/enemy.json: -: -: a template file holds one object, found a number"},
      {"a resource list that is no object",
       [](const fs::path& d) { filekit::WriteAll(d / "resources.json", R"(["templates/services.json"])"); },
       "resources.json: -: -: expected an object"},
      {"no text font", [](const fs::path& d) { fs::remove(d / "fonts/DejaVuSans.ttf"); },
       "fonts/DejaVuSans.ttf: -: -: file not found (the font of all the game's text)"},
      {"a folder for the text font",
       [](const fs::path& d) {
         fs::remove(d / "fonts/DejaVuSans.ttf");
         fs::create_directory(d / "fonts/DejaVuSans.ttf");
       },
       "fonts/DejaVuSans.ttf: -: -: not a regular file (the font of all the game's text)"},
  };
  for (const BrokenData& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir("unwinnable");
    const fs::path data = dir.Path() / "data";
    fs::copy("data", data, fs::copy_options::recursive);
    c.spoil(data);
    std::ostringstream out;
    EXPECT_EQ(CheckDataFolder(data.string(), out), 1);
    EXPECT_EQ(out.str(), std::string(c.line) + "\n");
  }
}
