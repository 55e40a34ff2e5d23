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

  // Raised on every write of CurrentLevelIndex, before the value is stored.
  static RunScoped<Event<>> LevelChanged;

  // 0-based index into the level sequence.
  static int32_t CurrentLevelIndex();
  static void SetCurrentLevelIndex(int32_t value);
  // The level being played is won: stores the next index with every unsaved value (the
  // reward) in one save, while the level stays current until it is left
  // (the level loader's LoadNext then raises the index to the value already stored).
  static void StoreLevelWon();
  // Highest completed level index, -1 when none. The setter only ever raises it.
  static int32_t MaxCompletedLevelIndex();
  static void SetMaxCompletedLevelIndex(int32_t value);
  // Sets and stores the value unconditionally, also lower.
  static void SetMaxLevelIndex(int32_t index);

 private:
  // Negative: not read from the store yet.
  static RunScoped<int32_t> _currentLevelIndex;
  static RunScoped<int32_t> _maxCompletedLevelIndex;
};
