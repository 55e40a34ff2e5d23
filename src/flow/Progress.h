#pragma once
// The player's place in the level sequence, kept in the preference store. Each value is read
// from the store on first use and cached; writes go to the cache and the store and are
// flushed at once.

#include <cstdint>

#include "platform/core/Event.h"
#include "platform/core/RunScoped.h"

class Progress {
 public:
  static constexpr const char* CurrentLevelIndexKey = "CurrentLevel";
  static constexpr const char* MaxLevelIndexKey = "MaxCompletedLevel";
  // While a level picked on the map is played: the place in the sequence to go back to.
  static constexpr const char* MapReturnKey = "MapReturnLevel";

  // Raised on every write of CurrentLevelIndex, before the value is stored.
  static RunScoped<Event<>> LevelChanged;

  // 0-based index into the level sequence.
  static int32_t CurrentLevelIndex();
  static void SetCurrentLevelIndex(int32_t value);
  // The level being played is won: stores the next index with every unsaved value (the
  // reward) in one save, while the level stays current until it is left
  // (the level loader's LoadNext then raises the index to the value already stored). After a
  // level picked on the map, the next is the place in the sequence.
  static void StoreLevelWon();
  // Highest completed level index, -1 when none. The setter only ever raises it.
  static int32_t MaxCompletedLevelIndex();
  static void SetMaxCompletedLevelIndex(int32_t value);
  // Sets and stores the value unconditionally, also lower.
  static void SetMaxLevelIndex(int32_t index);

  // The player's place in the fixed sequence: the current level, or while a level picked on
  // the map is played, the one to go back to.
  static int32_t SequencePosition();
  // A level may be picked on the map once it has been reached in the sequence or the one
  // before it has been won.
  static bool IsUnlocked(int32_t index);
  // Makes `index` the current level, remembering the place in the sequence to come back to.
  static void PlayFromMap(int32_t index);
  // The level after a win: back to the place in the sequence after a level picked on the
  // map, else the next one.
  static int32_t NextAfterWin();

 private:
  // Negative: not read from the store yet.
  static RunScoped<int32_t> _currentLevelIndex;
  static RunScoped<int32_t> _maxCompletedLevelIndex;
};
