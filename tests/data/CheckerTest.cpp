#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "DataKit.h"
#include "kit/FileKit.h"
#include "kit/TempFolder.h"
#include "platform/data/Checker.h"

namespace fs = std::filesystem;

namespace {
// One row of the table. Most faults need a single file; a row lists two where the fault lies
// between them, as with an override of a template or templates that copy each other. The first
// file also labels the row in failure messages.
struct BrokenCase {
  std::vector<std::string> files;  // copied from the broken fixtures into a fresh data folder
  std::string line;                // the checker's one line about it
};

const BrokenCase kBroken[] = {
    {{"scenes/unknown_type.json"}, "scenes/unknown_type.json: Crate: NoSuchType: unknown component type"},
    {{"scenes/unknown_field.json"}, "scenes/unknown_field.json: Label: Text.txt: unknown field"},
    {{"scenes/wrong_value.json"}, "scenes/wrong_value.json: Label: Text.fontSize: expected a number"},
    {{"scenes/unknown_key.json"}, "scenes/unknown_key.json: Box: colour: unknown key"},
    {{"scenes/bad_layer.json"}, "scenes/bad_layer.json: Box: layer: expected a layer number from 0 to 31"},
    {{"scenes/duplicate_id.json"}, "scenes/duplicate_id.json: B: id: id a is used twice in this file"},
    {{"scenes/no_objects.json"},
     "scenes/no_objects.json: -: objects: a scene file is an object with a list of \"objects\""},
    {{"templates/list.json"}, "templates/list.json: -: -: a template file holds one object, found a list"},
    {{"scenes/syntax.json"},
     "scenes/syntax.json: -: -: line 3, column 1: syntax error while parsing array - unexpected end of input; "
     "expected ']'"},
    {{"scenes/broken_ref.json"},
     "scenes/broken_ref.json: Menu/Play: Button.onClick: no object with id nobody in this file"},
    {{"scenes/hook_method.json"},
     "scenes/hook_method.json: Play: Button.onClick: hook method Click is not callable on Text"},
    {{"scenes/wrong_ref_type.json"}, "scenes/wrong_ref_type.json: A: Tests.Probe._other: Text is not a Tests.Probe"},
    {{"scenes/no_component.json"}, "scenes/no_component.json: A: Tests.Probe._other: object x has no Tests.Probe"},
    {{"scenes/missing_asset.json"},
     "scenes/missing_asset.json: Crate: Tests.Probe._mesh: meshes/none.obj: file not found"},
    {{"scenes/missing_template.json"},
     "scenes/missing_template.json: Ghost: template: templates/none.json: file not found"},
    {{"scenes/bad_override.json", "templates/panel.json"},
     "scenes/bad_override.json: Panel: override.Button: the copy of templates/panel.json has no Button"},
    {{"templates/self.json"},
     "templates/self.json: Self/self: template: template templates/self.json copies itself "
     "(templates/self.json -> templates/self.json)"},
    {{"templates/chain_a.json", "templates/chain_b.json"},
     "templates/chain_b.json: B/chain_a: template: template templates/chain_a.json copies itself "
     "(templates/chain_a.json -> templates/chain_b.json -> templates/chain_a.json)"},
    {{"scenes/escape.json"},
     "scenes/escape.json: Crate: Tests.Probe._mesh: ../outside.obj: a path may not leave the data folder"},
    {{"scenes/absolute.json"},
     "scenes/absolute.json: Thing: template: /etc/beamgame.json: absolute paths are not allowed, paths are relative "
     "to the data folder"},
    {{"build.json"}, "build.json: -: scenes[0]: scene Missing: scenes/Missing.json: file not found"},
    {{"resources.json"}, "resources.json: -: Services: templates/none.json: file not found"},
    // Every file of a known kind is read, whether or not a scene names it.
    {{"meshes/bad.obj"}, "meshes/bad.obj: -: -: a face refers to a vertex that does not exist"},
    // The first pages of a sound decode, so only its missing last page shows that it was cut.
    {{"sounds/cut.ogg"},
     "sounds/cut.ogg: -: -: the Ogg stream stops inside a page at byte 9000: the file is cut short"},
    {{"sounds/cut_at_page.ogg"},
     "sounds/cut_at_page.ogg: -: -: the Ogg stream has no last page (its end-of-stream mark): the file is cut short"},
    {{"project.json"}, "project.json: -: fixedStep: expected a number of seconds from 0.001 to 1"},
    // Hostile files: each is refused with its line, and nothing the game uses unchecked
    // is left to be discovered in play.
    {{"scenes/huge_number.json"}, "scenes/huge_number.json: -: -: line 1, column 57: number overflow parsing '1e400'"},
    // The parser would stop at the NUL and load only what came before it.
    {{"scenes/nul_byte.json"}, "scenes/nul_byte.json: -: -: line 2, column 1: a NUL byte: not a text file"},
    {{"animations/huge.clip.json"},
     "animations/huge.clip.json: -: -: line 1, column 12: number overflow parsing '1e400'"},
    {{"templates/beam_no_line.json"},
     "templates/beam_no_line.json: Beam: WeaponBeam._lineRenderer: required: give it, or put a component of its "
     "type on this object"},
    {{"templates/services_alone.json"},
     "templates/services_alone.json: Services: ServicesInitializer: needs a SceneLoader on the same object"},
    {{"fonts/truncated.ttf"},
     "fonts/truncated.ttf: -: -: not a usable TrueType font: the head or hhea table runs past the end"},
    {{"sprites/text.png"}, "sprites/text.png: -: -: not a PNG image"},
    {{"sprites/huge.png"}, "sprites/huge.png: -: -: the image is 14600 x 14600 pixels, beyond 4096 on a side"},
    {{"sounds/short.wav"}, "sounds/short.wav: -: -: no format chunk"},
    {{"scenes/negative_mass.json"},
     "scenes/negative_mass.json: Crate: RigidBody.mass: -2 is out of range: must be more than 0"},
    {{"scenes/zero_mass.json"}, "scenes/zero_mass.json: Ball: RigidBody.mass: 0 is out of range: must be more than 0"},
    {{"scenes/negative_radius.json"},
     "scenes/negative_radius.json: Runner: CapsuleCollider.radius: -0.3 is out of range: must be 0 or more"},
    {{"scenes/negative_count.json"},
     "scenes/negative_count.json: Heap: SimpleGenerator._count: -3 is out of range: must be 0 or more"},
    {{"scenes/huge_count.json"},
     "scenes/huge_count.json: Heap: SimpleGenerator._count: 2e+09 is out of range: must be 1000 or less"},
    // Beyond a float, a number would load as the largest float and overflow in play.
    {{"scenes/float_overflow.json"},
     "scenes/float_overflow.json: Ball: RigidBody.mass: the number is beyond a float's range"},
    {{"scenes/float_overflow_vector.json"},
     "scenes/float_overflow_vector.json: Box: transform.position: the number is beyond a float's range"},
    {{"levels/sequence.json"}, "levels/sequence.json: -: _sceneNames[0]: scene Nowhere is not in build.json"},
    // Named for Ogg, so told as not Ogg (rather than as not a WAV file).
    {{"sounds/not_a_sound.ogg"}, "sounds/not_a_sound.ogg: -: -: not an Ogg Vorbis file (no Ogg page at its start)"},
};

// getline drops the line ends, so a final newline adds no empty entry: "a\nb\n" gives a and b, and
// empty text gives an empty list.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}
}  // namespace

TEST_F(DataTest, EachBrokenFileGivesItsOneLineAndFailsTheCheck) {
  for (const BrokenCase& c : kBroken) {
    // Made anew for each row, so that files of an earlier row cannot add lines to this one.
    TempFolder dir("broken_case");
    for (auto& f : c.files) {
      // copy_file does not create missing folders, and the fixtures sit in subfolders such as
      // scenes.
      fs::create_directories((dir / f).parent_path());
      fs::copy_file(fs::path(kBrokenData) / f, dir / f);
    }
    std::ostringstream out;
    EXPECT_EQ(CheckDataFolder(dir.string(), out), 1) << c.files[0];
    // Comparing the complete list also catches follow-on messages: one fault must not be reported
    // a second time through another file or field.
    EXPECT_EQ(Lines(out.str()), std::vector<std::string>{c.line}) << c.files[0];
  }
}

TEST_F(DataTest, CheckerRefusesLinksOutOfTheDataFolder) {
  TempFolder dir("links");
  TempFolder outside("links_outside");
  // The scene is well formed, so a complaint about it can only concern where it lies.
  std::ofstream(outside / "scene.json") << R"({"objects": []})";
  fs::create_directories(dir / "scenes");
  fs::create_directories(dir / "templates");
  fs::create_symlink(outside / "scene.json", dir / "scenes" / "linked.json");
  // A linked folder is refused as a whole: the expected output has one line for the link and none
  // for the scene.json that could be reached through it.
  fs::create_directory_symlink(outside, dir / "templates" / "outdir");
  std::ostringstream out;
  EXPECT_EQ(CheckDataFolder(dir.string(), out), 1);
  // The order is part of the check: the templates line comes before the scenes line, although the
  // scenes link was made first.
  EXPECT_EQ(Lines(out.str()), (std::vector<std::string>{
                                  "templates/outdir: -: -: the path leads out of the data folder",
                                  "scenes/linked.json: -: -: the path leads out of the data folder",
                              }));
}

// A folder the checker finds nothing to read in (a typo's empty folder, or the scenes folder
// given for the data folder) is not passed as free of problems: the game cannot start from it.
TEST_F(DataTest, AFolderWithNoDataFilesIsNotADataFolder) {
  const std::vector<std::string> cases[] = {
      {},
      {"Level01.json", "notes.txt"},
  };
  for (const auto& files : cases) {
    TempFolder dir("no_data");
    // These files hold well-formed scene text but lie at the top of the folder. Neither their
    // contents nor the .json ending makes them data files there, so both cases expect the same
    // single line.
    for (const std::string& f : files) std::ofstream(dir / f) << R"({"objects": []})";
    std::ostringstream out;
    EXPECT_EQ(CheckDataFolder(dir.string(), out), 1) << files.size();
    EXPECT_EQ(
        Lines(out.str()),
        std::vector<std::string>{dir.string() + ": -: -: not a data folder: it holds no build.json, project.json, "
                                                "resources.json, nor any level, scene, template or asset file"})
        << files.size();
  }
}

TEST_F(DataTest, GoodFoldersPassWithoutRunningGameCode) {
  // The recorder's list is shared by the whole program, so events left by earlier tests must go
  // before the check that none were added.
  tests::Recorder::Events().clear();
  // The game's own data folder is checked along with the fixtures, so a mistake in the real data
  // fails this test as well.
  for (const std::string& dir : {kGoodData, std::string("data")}) {
    std::ostringstream out;
    EXPECT_EQ(CheckDataFolder(dir, out), 0) << out.str();
    EXPECT_EQ(out.str(), "");
  }
  // No recorded events and no loaded scenes mean that the files were examined without bringing
  // their components to life.
  EXPECT_TRUE(tests::Recorder::Events().empty());
  EXPECT_EQ(engine->Scenes().SceneCount(), 0);
  // The whole broken folder: every problem at once.
  std::ostringstream out;
  // The result stays 1 however many problems there are; it is a pass or fail status, not a count.
  EXPECT_EQ(CheckDataFolder(kBrokenData, out), 1);
  // Together the fixtures must give as many lines as there are rows, so one broken file neither
  // hides another's line nor adds to it, and the checker goes on after the first problem.
  EXPECT_EQ(Lines(out.str()).size(), std::size(kBroken));
}

// A reference the game follows without looking (a panel's label, the throw arc's ends, the
// level flow's panels) is required: a level or template that leaves one out is refused by the
// checker with the file, the object and the field, instead of passing and ending the game.
TEST_F(DataTest, AReferenceTheGameFollowsIsRequired) {
  struct Case {
    const char* file;
    const char* type;
    const char* field;
    const char* object;
  };
  const Case cases[] = {
      {"scenes/Level01.json", "FingerRoot", "_trajectory", "FirstSteps/Guide/Finger"},
      {"scenes/Level01.json", "ThrowTrajectory", "_middle", "AimingAids/ThrowArc"},
      {"scenes/Level03.json", "ThrowTrajectory", "_end", "AimingAids/ThrowArc"},
      {"scenes/Start.json", "LayerCamera", "_camera", "MainCameraRegistration"},
      {"scenes/UIScene.json", "UIManager", "_winPanel", "LevelFlow"},
      {"scenes/UIScene.json", "UIManager", "_losePanel", "LevelFlow"},
      {"scenes/UIScene.json", "Taker", "_text", "TouchCanvas/TouchSurface"},
      {"scenes/UIScene.json", "TapToStartPanel", "_canvasGroup", "HudCanvas/TapToStart"},
      {"scenes/UIScene.json", "LevelNumberPanel", "_label", "HudCanvas/SafeTop/LevelNumber"},
      {"scenes/UIScene.json", "LevelProgressBar", "_backgroundRect", "HudCanvas/SafeTop/LevelProgress"},
      {"scenes/UIScene.json", "MoneyPanel", "_label", "HudCanvas/SafeTop/Money/Amount"},
      {"scenes/UIScene.json", "YouWinPanel", "_animation", "PanelsCanvas/WinPanel"},
      {"scenes/UIScene.json", "YouWinPanel", "_skipUI", "PanelsCanvas/WinPanel"},
      {"scenes/UIScene.json", "YouWinPanel", "_rewardLabel", "PanelsCanvas/WinPanel"},
      {"scenes/UIScene.json", "YouWinPanel", "_videoRewardLabel", "PanelsCanvas/WinPanel"},
      {"scenes/UIScene.json", "YouWinPanel", "_rewardButton", "PanelsCanvas/WinPanel"},
      {"scenes/UIScene.json", "YouLosePanel", "_animation", "PanelsCanvas/LosePanel"},
      {"scenes/UIScene.json", "AddItemsPanel", "_skipUI", "PanelsCanvas/AddItemsPanel"},
      {"templates/touch_surface.json", "Taker", "_text", "TouchCanvas/TouchSurface"},
      {"scenes/UIScene.json", "ShopRow", "_panel", "PanelsCanvas/ShopPanel/Window/Row1"},
      {"scenes/UIScene.json", "ShopRow", "_buttonLabel", "PanelsCanvas/ShopPanel/Window/Row1"},
  };
  TempFolder dir("required_refs");
  fs::copy("data", dir.Path(), fs::copy_options::recursive);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.type + "." + c.field);
    const fs::path path = dir / c.file;
    const std::string original = filekit::ReadAll(path);
    // The field goes from the first component of the type that has it.
    nlohmann::json doc = nlohmann::json::parse(original);
    bool dropped = false;
    std::function<void(nlohmann::json&)> drop = [&](nlohmann::json& node) {
      if (dropped) return;
      if (node.is_object()) {
        if (node.value("type", "") == c.type && node.contains(c.field)) {
          node.erase(c.field);
          dropped = true;
          return;
        }
        for (auto& [key, value] : node.items()) drop(value);
      } else if (node.is_array()) {
        for (auto& value : node) drop(value);
      }
    };
    drop(doc);
    ASSERT_TRUE(dropped);
    filekit::WriteAll(path, doc.dump(1));
    // A check of its own, as each --check is: nothing read by the one before.
    engine.reset();
    SetUp();
    std::ostringstream out;
    EXPECT_EQ(CheckDataFolder(dir.string(), out), 1);
    const std::string line = std::string(c.file) + ": " + c.object + ": " + c.type + "." + c.field + ": required";
    EXPECT_NE(out.str().find(line), std::string::npos) << out.str();
    filekit::WriteAll(path, original);
  }
}

// The shop's catalogue is level data like the rest: a broken entry fails the check with one
// line naming the file and the entry's place, and a data folder without one is refused.
TEST_F(DataTest, TheShopCatalogueIsCheckedEntryByEntry) {
  struct Case {
    const char* from;
    const char* to;
    const char* line;
  } cases[] = {
      {"\"price\": 150", "\"price\": -150", "shop/catalog.shop.json: -: -: skins[1].price: expected a whole number"},
      {"materials/gun_gold_body.json", "materials/gun_tin_body.json",
       "shop/catalog.shop.json: -: -: skins[4].body: no material materials/gun_tin_body.json"},
      {"\"effect\": \"throwSpeed\"", "\"effect\": \"takeTime\"",
       "shop/catalog.shop.json: -: -: upgrades[1].levels[0].factor: expected a take-time factor"},
  };
  TempFolder dir("shop_check");
  fs::copy("data", dir.Path(), fs::copy_options::recursive);
  const fs::path path = dir / "shop/catalog.shop.json";
  const std::string original = filekit::ReadAll(path);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    std::string text = original;
    const size_t at = text.find(c.from);
    ASSERT_NE(at, std::string::npos);
    filekit::WriteAll(path, text.replace(at, std::string(c.from).size(), c.to));
    engine.reset();
    SetUp();
    std::ostringstream out;
    EXPECT_EQ(CheckDataFolder(dir.string(), out), 1);
    EXPECT_NE(out.str().find(c.line), std::string::npos) << out.str();
    EXPECT_EQ(Lines(out.str()).size(), 1u) << out.str();
  }
  fs::remove(path);
  engine.reset();
  SetUp();
  std::ostringstream out;
  EXPECT_EQ(CheckDataFolder(dir.string(), out), 1);
  EXPECT_NE(out.str().find("shop/catalog.shop.json"), std::string::npos) << out.str();
}
