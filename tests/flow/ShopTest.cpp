// The shop: which catalogues are refused and where, what buying and putting on do to the
// money and the store, that a purchase reaches the file whole or not at all, and that old and
// newer saves are treated as the store treats them.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "flow/Shop.h"
#include "flow/Wallet.h"
#include "grab/Loadout.h"
#include "kit/FileKit.h"
#include "kit/TempFolder.h"
#include "kit/TestEngine.h"
#include "platform/core/Assets.h"
#include "platform/data/DataFile.h"
#include "platform/prefs/Prefs.h"

namespace {

// Two looks of each kind and one upgrade of two levels: enough to buy, refuse and top out.
const char* const SmallCatalog = R"({
  "skins": [
    {"id": "plain", "name": "Plain", "price": 0, "body": "materials/gun_body.json", "accent": "materials/gun_accent.json",
     "glow": {"idle": [0, 0, 1], "taking": [0, 1, 1], "holding": [1, 1, 0]}},
    {"id": "red", "name": "Red", "price": 100, "body": "materials/gun_crimson_body.json",
     "accent": "materials/gun_crimson_accent.json", "glow": {"idle": [1, 0, 0], "taking": [1, 0.5, 0], "holding": [1, 1, 0]}}],
  "beams": [
    {"id": "blue", "name": "Blue", "price": 0, "core": [[0, 0, 1, 1], [0, 0, 1, 0.5]], "glow": [[0, 0, 1, 0.3], [0, 0, 1, 0.1]],
     "sparks": [[0, 0, 1], [0, 0, 0.5]], "halo": [0, 0, 1, 0.3]},
    {"id": "pink", "name": "Pink", "price": 50, "core": [[1, 0.5, 1, 1], [1, 0, 1, 0.5]], "glow": [[1, 0, 1, 0.3], [1, 0, 1, 0.1]],
     "sparks": [[1, 0.5, 1], [1, 0, 1]], "halo": [1, 0, 1, 0.3]}],
  "upgrades": [
    {"id": "grip", "name": "Grip", "effect": "takeTime", "levels": [{"price": 80, "factor": 0.8}, {"price": 120, "factor": 0.6}]}]
})";

// The tests hand this small catalogue to Shop explicitly, so their prices and ids don't depend on
// the shipped one. The catalogue belongs to the fixture and not to the engine, so it outlives
// NewRun and the same look pointers stay comparable across a restart.
class ShopTest : public EngineTest {
 protected:
  // The data root has to be set before the catalogue is parsed, because parsing checks that the
  // materials it names are there. A failed ASSERT here keeps the test body from running, so the
  // tests dereference catalog without checking it.
  void SetUp() override {
    EngineTest::SetUp();
    AssetStore::SetDataRoot("data");
    Prefs::SetMemoryOnly();
    catalog = Parse(SmallCatalog, error);
    ASSERT_TRUE(catalog) << error;
  }
  // Two stages share one error string: text that isn't valid data stops at ParseDataText with a
  // null result, and otherwise FromData judges the content. The path passed in is only a label
  // that opens the messages; no such file is read.
  static std::shared_ptr<ShopCatalog> Parse(const std::string& text, std::string& error) {
    auto doc = ParseDataText(text, error);
    return doc ? ShopCatalog::FromData(doc->Root(), "shop/test.shop.json", error) : nullptr;
  }
  // A negative amount takes money away, as Give(-70) does below. A failed ASSERT leaves only this
  // helper; the test goes on, marked as failed.
  void Give(int64_t money) { ASSERT_TRUE(Wallet::TryToAddMoney(money)); }
  // A new run of the game with its store in memory, or on a file as after a restart.
  void NewRun(const std::string& file = "") {
    // The old engine is gone before the next one is built. Assigning make_unique straight away
    // would construct the new engine while the old one still existed.
    engine.reset();
    engine = std::make_unique<Engine>();
    AddTestSystems(*engine);
    AssetStore::SetDataRoot("data");
    // An empty name chooses the store in memory, so a test that wants a file has to pass a real
    // path.
    if (file.empty())
      Prefs::SetMemoryOnly();
    else
      Prefs::SetPath(file);
  }
  void Restart(const std::string& file) { NewRun(file); }
  std::string error;
  std::shared_ptr<ShopCatalog> catalog;
};

}  // namespace

TEST_F(ShopTest, ABrokenCatalogueIsNamedWithItsPlace) {
  // Each case changes one thing of a valid catalogue.
  auto with = [](const std::string& from, const std::string& to) {
    std::string text = SmallCatalog;
    // Only the first occurrence is replaced, so the text searched for must be specific enough to
    // hit the intended entry: "price": 100 is found only in the red skin.
    size_t at = text.find(from);
    // EXPECT and not ASSERT, since ASSERT returns without a value and this lambda returns a
    // string. If the text isn't found, the catalogue comes back unchanged and this check has
    // already marked the failure.
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  // The rows give a whole catalogue and a part of the message it must cause. Place matters as well
  // as value: the factor 0.9 is tried at the second level, where it would be weaker than the 0.8
  // before it, and the refusal must point at levels[1].
  struct Case {
    std::string text;
    const char* error;
  } cases[] = {
      {"[]", "shop/test.shop.json: expected an object"},
      {with("\"upgrades\": [", "\"extra\": 1, \"upgrades\": ["), "shop/test.shop.json: extra: unknown field"},
      {R"({"skins": [], "beams": [], "upgrades": []})", "skins: expected a list of at least one entry"},
      {with("\"price\": 100", "\"price\": -5"), "skins[1].price: expected a whole number"},
      {with("\"price\": 100", "\"price\": 1.5"), "skins[1].price: expected a whole number"},
      {with("\"id\": \"plain\", \"name\": \"Plain\", \"price\": 0", "\"id\": \"plain\", \"name\": \"Plain\", \"price\": 10"),
       "skins[0].price: the first is every player's"},
      {with("\"price\": 50", "\"price\": 0"), "beams[1].price: only the first is free"},
      {with("\"id\": \"pink\"", "\"id\": \"red\""), "beams[1].id: \"red\" is used twice"},
      {with("\"id\": \"red\"", "\"id\": \"r,ed\""), "skins[1].id: expected letters"},
      {with("materials/gun_crimson_body.json", "materials/nothing.json"), "skins[1].body: no material materials/nothing.json"},
      {with("\"idle\": [1, 0, 0]", "\"idle\": [2, 0, 0]"), "skins[1].glow.idle: expected a colour"},
      {with(", \"taking\": [1, 0.5, 0]", ""), "skins[1].glow.taking: missing"},
      {with("\"halo\": [1, 0, 1, 0.3]", "\"halo\": [1, 0, 1, 0.3], \"trail\": 1"), "beams[1].trail: unknown field"},
      {with("\"core\": [[1, 0.5, 1, 1], [1, 0, 1, 0.5]]", "\"core\": [[1, 0.5, 1, 1]]"),
       "beams[1].core: expected [start colour, end colour]"},
      {with("\"effect\": \"takeTime\"", "\"effect\": \"reach\""), "upgrades[0].effect: expected \"takeTime\" or \"throwSpeed\""},
      {with("\"factor\": 0.6", "\"factor\": 0.9"), "upgrades[0].levels[1].factor: expected a take-time factor"},
      {with("\"factor\": 0.8", "\"factor\": 0.1"), "upgrades[0].levels[0].factor: expected a take-time factor"},
      {with("\"price\": 80", "\"price\": 0"), "upgrades[0].levels[0].price: an upgrade is never free"},
      {with("\"levels\": [{\"price\": 80, \"factor\": 0.8}, {\"price\": 120, \"factor\": 0.6}]", "\"levels\": []"),
       "upgrades[0].levels: expected a list of 1 to 5 levels"},
      {with("\"effect\": \"takeTime\", \"levels\": [{\"price\": 80, \"factor\": 0.8}, {\"price\": 120, \"factor\": 0.6}]}",
            "\"effect\": \"takeTime\", \"levels\": [{\"price\": 80, \"factor\": 0.8}]}, "
            "{\"id\": \"grip2\", \"name\": \"Grip 2\", \"effect\": \"takeTime\", \"levels\": [{\"price\": 80, \"factor\": 0.8}]}"),
       "upgrades[1].effect: another upgrade has this effect already"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    // A fresh string for each case, so a message left by the one before can't satisfy the search.
    std::string why;
    EXPECT_FALSE(Parse(c.text, why));
    EXPECT_NE(why.find(c.error), std::string::npos) << why;
  }
}

TEST_F(ShopTest, TheShippedCatalogueLoadsWithAFreeFirstLookOfEachKind) {
  // This is the catalogue under the data root set in SetUp, not SmallCatalog.
  std::shared_ptr<ShopCatalog> shipped = ShopCatalog::Current();
  ASSERT_TRUE(shipped);
  // The sizes are asserted and not merely expected, because front() on an empty list below would
  // be undefined.
  ASSERT_GE(shipped->Skins().size(), 3u);
  ASSERT_GE(shipped->Beams().size(), 3u);
  EXPECT_EQ(shipped->Skins().front().price, 0);
  EXPECT_EQ(shipped->Beams().front().price, 0);
  EXPECT_FALSE(shipped->Upgrades().empty());
}

TEST_F(ShopTest, BuyingTakesThePriceAndHandsOverOnlyWhenTheMoneyIsThere) {
  struct Case {
    const char* name;
    int64_t money;
    // Ids joined by commas, in the order they were bought; the free first looks are not listed, so
    // "plain" counts as owned with an empty list.
    const char* owned;  // stored before
    const char* id;
    Shop::Result result;
    int64_t moneyAfter;
    const char* ownedAfter;
  } cases[] = {
      {"enough", 130, "", "red", Shop::Result::Done, 30, "red"},
      {"exactly the price", 100, "", "red", Shop::Result::Done, 0, "red"},
      {"short by one", 99, "", "red", Shop::Result::NotEnoughMoney, 99, ""},
      {"bought before", 500, "red", "red", Shop::Result::AlreadyOwned, 500, "red"},
      {"every player's", 500, "", "plain", Shop::Result::AlreadyOwned, 500, ""},
      {"a second look", 60, "red", "pink", Shop::Result::Done, 10, "red,pink"},
      {"unknown", 500, "", "gold", Shop::Result::Unknown, 500, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new run, otherwise money and looks from the case before would add to its
    // own.
    NewRun();
    Give(c.money);
    // With nothing owned the key is left out altogether, so those cases start from a store that
    // has never seen a purchase.
    if (*c.owned) Prefs::SetString(Shop::OwnedKey, c.owned);
    // Taken after the money and the owned list are in place, so the comparison below sees only
    // what TryToBuy did.
    const auto before = Prefs::Entries();
    EXPECT_EQ(Shop::TryToBuy(*catalog, c.id), c.result);
    EXPECT_EQ(Wallet::Money(), c.moneyAfter);
    EXPECT_EQ(Prefs::GetString(Shop::OwnedKey), c.ownedAfter);
    if (c.result == Shop::Result::Done) {
      // Bought is put on.
      const ShopCatalog::Look* look = catalog->FindLook(c.id);
      EXPECT_EQ(Shop::Equipped(*catalog, look->kind), look);
      // The balance is stored as decimal text, not as an integer entry: 130 less 100 is kept as
      // "30".
      EXPECT_EQ(Prefs::GetString(Wallet::MoneyKey), std::to_string(c.moneyAfter));
    } else {
      EXPECT_EQ(Prefs::Entries(), before) << "a refused purchase changes nothing";
    }
  }
}

TEST_F(ShopTest, UpgradesRiseALevelAPurchaseToTheirTopAndReachThePlayer) {
  Give(250);
  // The price is that of the next level, so it moves from 80 to 120 once the first level is
  // bought.
  EXPECT_EQ(Shop::PriceOf(*catalog, "grip"), 80);
  EXPECT_EQ(Shop::TryToBuy(*catalog, "grip"), Shop::Result::Done);
  EXPECT_EQ(Shop::UpgradeLevel(*catalog, "grip"), 1);
  EXPECT_FLOAT_EQ(Loadout::TakeTimeFactor(), 0.8f);
  EXPECT_EQ(Shop::PriceOf(*catalog, "grip"), 120);
  EXPECT_EQ(Shop::TryToBuy(*catalog, "grip"), Shop::Result::Done);
  // 250 less 80 leaves 170, and less 120 leaves 50.
  EXPECT_EQ(Wallet::Money(), 50);
  // A level's factor replaces the one before it; multiplied together the two would give 0.48.
  EXPECT_FLOAT_EQ(Loadout::TakeTimeFactor(), 0.6f);
  EXPECT_EQ(Prefs::GetInt("Upgrade.grip"), 2);
  Give(1000);
  // At the top there is no next level to price, and -1 says so, where 0 could be taken for free.
  EXPECT_EQ(Shop::PriceOf(*catalog, "grip"), -1);
  EXPECT_EQ(Shop::TryToBuy(*catalog, "grip"), Shop::Result::MaxLevel);
  EXPECT_EQ(Wallet::Money(), 1050);
  // A stored level past the catalogue's top (a later catalogue with fewer levels) counts as
  // the top and stays stored as it was.
  Prefs::SetInt("Upgrade.grip", 7);
  // The stored 7 is cut to 2 on reading, the number of levels grip has here.
  EXPECT_EQ(Shop::UpgradeLevel(*catalog, "grip"), 2);
  EXPECT_EQ(Prefs::GetInt("Upgrade.grip"), 7);
}

TEST_F(ShopTest, OnlyOwnedLooksArePutOnAndAnUnknownStoredOneFallsToTheFirst) {
  EXPECT_EQ(Shop::Equipped(*catalog, ShopCatalog::Kind::Skin)->id, "plain");
  EXPECT_EQ(Shop::TryToEquip(*catalog, "red"), Shop::Result::NotOwned);
  // The catalogue does know grip, but as an upgrade, and only looks can be put on.
  EXPECT_EQ(Shop::TryToEquip(*catalog, "grip"), Shop::Result::Unknown);
  EXPECT_FALSE(Prefs::HasKey(Shop::SkinKey));

  // Ownership is written directly, because buying would also put the skin on and hide what
  // TryToEquip does.
  Prefs::SetString(Shop::OwnedKey, "red");
  EXPECT_EQ(Shop::TryToEquip(*catalog, "red"), Shop::Result::Done);
  EXPECT_EQ(Shop::Equipped(*catalog, ShopCatalog::Kind::Skin)->id, "red");
  EXPECT_EQ(Loadout::Gun(), catalog->FindLook("red")->gun);
  // The beam is its own choice: still the first.
  EXPECT_EQ(Shop::Equipped(*catalog, ShopCatalog::Kind::Beam)->id, "blue");
  EXPECT_EQ(Shop::TryToEquip(*catalog, "plain"), Shop::Result::Done);
  EXPECT_EQ(Loadout::Gun(), catalog->FindLook("plain")->gun);

  // A skin a later catalogue no longer sells, or one never bought, reads as the first; what was
  // stored stays (an older build's ids are not dropped).
  for (const char* stored : {"retired", "pink", ""}) {
    SCOPED_TRACE(stored);
    // Only red is in the owned list here. "retired" is in no catalogue list, and "pink" is a beam,
    // so it could not serve as a skin even if bought.
    Prefs::SetString(Shop::SkinKey, stored);
    EXPECT_EQ(Shop::Equipped(*catalog, ShopCatalog::Kind::Skin)->id, "plain");
    EXPECT_EQ(Prefs::GetString(Shop::SkinKey), stored);
  }
  Prefs::SetString(Shop::OwnedKey, "retired,red");
  EXPECT_TRUE(Shop::Owns(*catalog, "red"));
  Give(50);
  EXPECT_EQ(Shop::TryToBuy(*catalog, "pink"), Shop::Result::Done);
  // The new id is appended to the stored text, and "retired" is kept although this catalogue
  // doesn't have it.
  EXPECT_EQ(Prefs::GetString(Shop::OwnedKey), "retired,red,pink");
}

TEST_F(ShopTest, APurchaseReachesTheFileWithItsMoneyInOneSaveAndLoadsAfterARestart) {
  TempFolder dir("shop-save");
  const std::string file = dir.File("prefs.json");
  Restart(file);
  Give(180);
  // Gives the file a known content to compare with; the purchases below must write it without a
  // call to Save.
  ASSERT_TRUE(Prefs::Save());
  const std::string saved = filekit::ReadAll(file);

  // Refused: the file stays byte for byte.
  EXPECT_EQ(Shop::TryToBuy(*catalog, "grip"), Shop::Result::Done);
  // The upgrade cost 80 of the 180, so 100 is left, and the purchase has saved itself.
  const std::string afterUpgrade = filekit::ReadAll(file);
  EXPECT_NE(afterUpgrade, saved);
  Give(-70);  // 30 left, unsaved
  EXPECT_EQ(Shop::TryToBuy(*catalog, "red"), Shop::Result::NotEnoughMoney);
  // The refusal doesn't write the pending change either: the file still holds 100 while the wallet
  // holds 30.
  EXPECT_EQ(filekit::ReadAll(file), afterUpgrade);

  // Bought: the money taken and the look handed over are in the file together, nothing left
  // unsaved (the unsaved change before it went with it).
  Give(90);  // 120
  EXPECT_EQ(Shop::TryToBuy(*catalog, "red"), Shop::Result::Done);
  EXPECT_FALSE(Prefs::HasUnsavedChanges());
  std::map<std::string, PrefsValue> onDisk;
  std::string why;
  std::vector<std::string> skipped;
  // The file is parsed separately, since asking Prefs would give the values in memory whether or
  // not they had been written.
  ASSERT_TRUE(ParsePrefsText(filekit::ReadAll(file), onDisk, why, skipped)) << why;
  // 120 less 100. The type counts as well as the value: money is text, while an upgrade level is a
  // 32-bit integer.
  EXPECT_EQ(onDisk[Wallet::MoneyKey], PrefsValue(std::string("20")));
  EXPECT_EQ(onDisk[Shop::OwnedKey], PrefsValue(std::string("red")));
  EXPECT_EQ(onDisk[Shop::SkinKey], PrefsValue(std::string("red")));
  EXPECT_EQ(onDisk["Upgrade.grip"], PrefsValue(int32_t(1)));

  Restart(file);
  EXPECT_EQ(Wallet::Money(), 20);
  EXPECT_TRUE(Shop::Owns(*catalog, "red"));
  EXPECT_EQ(Shop::Equipped(*catalog, ShopCatalog::Kind::Skin)->id, "red");
  EXPECT_EQ(Shop::UpgradeLevel(*catalog, "grip"), 1);
}

TEST_F(ShopTest, AnOldSaveLoadsWithNothingBoughtAndANewerOneIsRefusedUntouched) {
  TempFolder dir("shop-versions");
  struct Case {
    const char* name;
    const char* text;
    bool refused;
    // Compared only for saves that are accepted: 2350 less 100 is 2250, and 900 less 100 is 800.
    int64_t moneyAfter;  // after buying the red skin
  } cases[] = {
      {"first builds (no version)", R"({"ints": {"CurrentLevel": 12}, "strings": {"Money": "2350"}})", false, 2250},
      {"version 1 before the shop", R"({"version": 1, "ints": {"CurrentLevel": 4}, "strings": {"Money": "900"}})", false,
       800},
      {"a newer build's", R"({"version": 99, "ints": {}, "strings": {"Money": "900", "ShopOwned": "red"}})", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first five characters of the names differ, which gives each case its own file.
    const std::string file = dir.File(std::string(c.name).substr(0, 5) + ".json");
    // The file must be there before Restart, which is what points the store at it.
    filekit::WriteAll(file, c.text);
    Restart(file);
    EXPECT_EQ(!Prefs::Refused().empty(), c.refused);
    // This holds for the newer save too, although its text lists red as owned: a refused file
    // contributes none of its entries.
    EXPECT_FALSE(Shop::Owns(*catalog, "red"));
    EXPECT_EQ(Shop::Equipped(*catalog, ShopCatalog::Kind::Skin)->id, "plain");
    EXPECT_EQ(Shop::UpgradeLevel(*catalog, "grip"), 0);
    const Shop::Result r = Shop::TryToBuy(*catalog, "red");
    if (c.refused) {
      // Nothing read, so nothing to pay with, and the file left as it was.
      EXPECT_EQ(r, Shop::Result::NotEnoughMoney);
      EXPECT_EQ(filekit::ReadAll(file), c.text);
    } else {
      EXPECT_EQ(r, Shop::Result::Done);
      // No Save comes before this restart, so what is read back is what the purchase itself wrote.
      Restart(file);
      EXPECT_TRUE(Shop::Owns(*catalog, "red"));
      EXPECT_EQ(Wallet::Money(), c.moneyAfter);
      // After the purchase the file carries version 1, also where it began with no version at all.
      EXPECT_NE(filekit::ReadAll(file).find("\"version\": 1"), std::string::npos);
    }
  }
}

TEST_F(ShopTest, UpgradeSpecsOfTheReportAreReadOrRefusedWithTheIdsThereAre) {
  struct Case {
    const char* list;
    int grip;         // the level read; -1: refused
    const char* why;  // part of the refusal
  } cases[] = {
      {"max", 2, ""},
      {"none", 0, ""},
      {"grip=1", 1, ""},
      {"grip=0", 0, ""},
      {"grip=3", -1, "expected grip=N with N from 0 to 2"},
      {"grip", -1, "expected grip=N"},
      {"reach=1", -1, "no upgrade 'reach' (there are: grip)"},
      {"grip=1,", -1, "no upgrade ''"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    std::map<std::string, int> levels;
    std::string why;
    const bool ok = Shop::ParseUpgrades(*catalog, c.list, levels, why);
    EXPECT_EQ(ok, c.grip >= 0);
    if (ok) {
      // If the spec leaves grip out of the map, operator[] reads it as 0, so "none" passes whether
      // it lists a zero or nothing.
      EXPECT_EQ(levels["grip"], c.grip);
    } else {
      EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
  }
  // Granted levels are stored like bought ones, without money, and reach the player.
  ASSERT_TRUE(Shop::GrantUpgrades(*catalog, "max", error)) << error;
  EXPECT_EQ(Shop::UpgradeLevel(*catalog, "grip"), 2);
  EXPECT_FLOAT_EQ(Loadout::TakeTimeFactor(), 0.6f);
  // This test never gave any money, so levels worth 80 and 120 could not have come through a
  // purchase.
  EXPECT_EQ(Wallet::Money(), 0);
}
