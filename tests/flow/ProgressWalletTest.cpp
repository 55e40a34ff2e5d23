/*
 * Checks how level progress and money pass between their in-memory caches and the preferences
 * store: when the store is read, what a change writes, whether it is flushed and which events
 * fire. The tests seed raw values before the first read, make a change through Progress or Wallet,
 * then compare the cached value with the stored one. Values stay cached once read, so each table
 * case begins with a new engine, which empties the caches and drops the subscribers.
 */
#include <gtest/gtest.h>

#include <optional>
#include <variant>

#include "flow/Progress.h"
#include "flow/Wallet.h"
#include "kit/TestEngine.h"
#include "platform/core/Log.h"
#include "platform/prefs/Prefs.h"

namespace {

class Persistence : public EngineTest {
 protected:
  void NewRun() {
    engine.reset();
    engine = std::make_unique<Engine>();
    AddTestSystems(*engine);
    Prefs::SetMemoryOnly();
  }
  static int Warnings() {
    // Adds up the entries' counts rather than the entries, so one entry with a count of 2 gives
    // two warnings.
    int n = 0;
    for (auto& e : Log::Entries()) n += e.level == Log::Level::Warning ? e.count : 0;
    return n;
  }
};

}  // namespace

TEST_F(Persistence, AFreshInstallReadsTheDefaultsAndStoresNothing) {
  EXPECT_EQ(Progress::CurrentLevelIndex(), 0);
  EXPECT_EQ(Progress::MaxCompletedLevelIndex(), -1);
  EXPECT_EQ(Wallet::Money(), 0);
  // The keys are spelled out here, so a renamed key, which would orphan values already stored,
  // fails the test. Reading a default must not create the key either.
  EXPECT_FALSE(Prefs::HasKey("CurrentLevel"));
  EXPECT_FALSE(Prefs::HasKey("MaxCompletedLevel"));
  EXPECT_FALSE(Prefs::HasKey("Money"));
  EXPECT_EQ(Warnings(), 0);
}

TEST_F(Persistence, MoneyChangesAreRefusedBelowZeroAndStoredUnflushed) {
  struct Case {
    const char* name;
    std::optional<std::string> stored;  // "Money" before the change, not read yet
    std::variant<int64_t, float> quantity;
    bool save;
    bool accepted;
    int64_t balance;
    std::string storedAfter;  // "" when the key stays absent
    int warnings;
  };
  // Fractions are cut before adding: 2.9 adds 2 to 3 and gives 5, while -2.9 takes 2 and gives 1.
  // A sum or float that does not fit in 64 bits is refused and leaves the balance alone. Unusable
  // stored text counts as 0 with one warning, so adding 5 to "12abc" gives 5, not 17.
  const std::vector<Case> cases = {
      {"take more than there is", "5", int64_t{-10}, true, false, 5, "5", 0},
      {"take all", "5", int64_t{-5}, true, true, 0, "0", 0},
      {"add before the first read", "120", int64_t{50}, true, true, 170, "170", 0},
      {"float truncates up", "3", 2.9f, true, true, 5, "5", 0},
      {"float truncates to zero", "3", -0.5f, true, true, 3, "3", 0},
      {"negative float truncates towards zero", "3", -2.9f, true, true, 1, "1", 0},
      {"unsaved change", "7", int64_t{4}, false, true, 11, "7", 0},
      {"fresh install", std::nullopt, int64_t{25}, true, true, 25, "25", 0},
      {"sum past the 64-bit range", "9223372036854775807", int64_t{1}, true, false, INT64_MAX, "9223372036854775807",
       0},
      {"float past the 64-bit range", "1", 1e19f, true, false, 1, "1", 0},
      {"stored text is not a number", "12abc", int64_t{5}, true, true, 5, "5", 1},
      {"stored text is negative", "-40", int64_t{5}, true, true, 5, "5", 1},
      {"stored text is empty", "", int64_t{0}, true, true, 0, "0", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewRun();
    if (c.stored) Prefs::SetString("Money", *c.stored);
    // Seeding leaves unsaved changes of its own; flushing them makes the later check speak for the
    // wallet's write alone.
    Prefs::Save();
    std::vector<int64_t> events;
    std::string storedInHandler;
    Wallet::MoneyChangedEvent->Subscribe([&](int64_t q) {
      events.push_back(q);
      storedInHandler = Prefs::GetString("Money", "");
    });

    bool ok = std::visit([&](auto q) { return Wallet::TryToAddMoney(q, c.save); }, c.quantity);
    EXPECT_EQ(ok, c.accepted);
    EXPECT_EQ(Wallet::Money(), c.balance);
    EXPECT_EQ(Prefs::GetString("Money", ""), c.storedAfter);
    EXPECT_EQ(Prefs::HasUnsavedChanges(), c.accepted && c.save);
    EXPECT_EQ(Warnings(), c.warnings);
    if (c.accepted) {
      // The event carries the amount added, not the balance: 5 - 3 = 2 for 2.9f, and 0 for -0.5f,
      // which is still announced. Damaged text has to skip stoll, which would read "12abc" as 12
      // and throw on an empty string.
      int64_t added = c.balance - (c.warnings || !c.stored ? 0 : std::stoll(*c.stored));
      EXPECT_EQ(events, std::vector<int64_t>{added});
      // Saved changes are in the store when the handlers run.
      EXPECT_EQ(storedInHandler, c.storedAfter);
    } else {
      EXPECT_TRUE(events.empty());
    }
  }
}

TEST_F(Persistence, TheBalanceIsReadOnceAndAnUnsavedChangeReachesTheStoreWithTheNextSavedOne) {
  Prefs::SetString("Money", "10");
  EXPECT_EQ(Wallet::Money(), 10);
  Prefs::SetString("Money", "999");  // the cache is not re-read
  EXPECT_EQ(Wallet::Money(), 10);
  EXPECT_TRUE(Wallet::TryToAddMoney(5, false));
  EXPECT_EQ(Prefs::GetString("Money"), "999");
  EXPECT_TRUE(Wallet::TryToAddMoney(1));
  // 10 + 5 + 1: the whole cached balance is written, replacing the 999 instead of adding to it.
  EXPECT_EQ(Prefs::GetString("Money"), "16");
  EXPECT_EQ(Wallet::Money(), 16);
}

TEST_F(Persistence, EveryLevelWriteRaisesTheEventThenStoresAndFlushes) {
  Prefs::SetInt("CurrentLevel", 2);
  Prefs::Save();
  std::vector<std::pair<int, int>> seen;  // (cached value, stored value) inside the handler
  Progress::LevelChanged->Subscribe(
      [&] { seen.emplace_back(Progress::CurrentLevelIndex(), Prefs::GetInt("CurrentLevel")); });
  EXPECT_EQ(Progress::CurrentLevelIndex(), 2);

  Progress::SetCurrentLevelIndex(2);
  Progress::SetCurrentLevelIndex(3);
  // Writing the same index again still raises the event. The second pair shows the order: the
  // cache already holds 3 while the store still has 2.
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{2, 2}, {3, 2}}));
  EXPECT_EQ(Prefs::GetInt("CurrentLevel"), 3);
  EXPECT_FALSE(Prefs::HasUnsavedChanges());

  // A negative value counts as unread, so the next read takes it from the store again
  // (the handler, which would read it back early, is gone).
  Progress::LevelChanged->Clear();
  Progress::SetCurrentLevelIndex(-3);
  EXPECT_EQ(Prefs::GetInt("CurrentLevel"), -3);
  Prefs::SetInt("CurrentLevel", 6);
  EXPECT_EQ(Progress::CurrentLevelIndex(), 6);
  // A positive cache is not re-read.
  Prefs::SetInt("CurrentLevel", 8);
  EXPECT_EQ(Progress::CurrentLevelIndex(), 6);
}

TEST_F(Persistence, TheMaxCompletedLevelOnlyRisesThroughItsSetter) {
  struct Case {
    const char* name;
    std::optional<int> stored;
    std::optional<int> readFirst;  // SetMaxLevelIndex before the change
    bool direct;                   // SetMaxLevelIndex instead of the property
    int value;
    int expected;
  };
  // The property's setter compares with the store even before a first read, so 4 does not replace
  // a stored 10. On a fresh install the current value is -1, so 0 counts as a rise and is stored.
  const std::vector<Case> cases = {
      {"lower than the current value", std::nullopt, 5, false, 3, 5},
      {"higher than the current value", std::nullopt, 5, false, 7, 7},
      {"equal to the current value", std::nullopt, 5, false, 5, 5},
      {"SetMaxLevelIndex lowers it", std::nullopt, 5, true, 2, 2},
      {"stored and not read yet", 10, std::nullopt, false, 4, 10},
      {"fresh install", std::nullopt, std::nullopt, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewRun();
    if (c.stored) Prefs::SetInt("MaxCompletedLevel", *c.stored);
    if (c.readFirst) Progress::SetMaxLevelIndex(*c.readFirst);
    Prefs::Save();
    int events = 0;
    Progress::LevelChanged->Subscribe([&] { ++events; });
    if (c.direct)
      Progress::SetMaxLevelIndex(c.value);
    else
      Progress::SetMaxCompletedLevelIndex(c.value);
    EXPECT_EQ(Progress::MaxCompletedLevelIndex(), c.expected);
    // The fallback of -100 matches no expected value, so a key that was not written fails the
    // check.
    EXPECT_EQ(Prefs::GetInt("MaxCompletedLevel", -100), c.expected);
    EXPECT_FALSE(Prefs::HasUnsavedChanges());
    EXPECT_EQ(events, 0);
  }
}

TEST_F(Persistence, EachRunStartsWithEmptyCachesAndNoSubscribers) {
  int events = 0;
  Progress::LevelChanged->Subscribe([&] { ++events; });
  Progress::SetCurrentLevelIndex(4);
  EXPECT_TRUE(Wallet::TryToAddMoney(9));
  NewRun();
  Prefs::SetInt("CurrentLevel", 1);
  Prefs::SetString("Money", "2");
  EXPECT_EQ(Progress::CurrentLevelIndex(), 1);
  EXPECT_EQ(Wallet::Money(), 2);
  Progress::SetCurrentLevelIndex(5);
  // Only the write of 4 in the first run was heard; the write of 5 after NewRun must not reach the
  // old handler.
  EXPECT_EQ(events, 1);
  EXPECT_FALSE(Progress::LevelChanged->HasSubscribers());
  EXPECT_FALSE(Wallet::MoneyChangedEvent->HasSubscribers());
}
