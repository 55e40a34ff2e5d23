/*
 * Reads and writes two level indices of the preference store through run-scoped caches, in which a
 * negative value makes the next getter call read the store.
 */
#include "flow/Progress.h"

#include "platform/prefs/Prefs.h"

RunScoped<Event<>> Progress::LevelChanged;
RunScoped<int32_t> Progress::_currentLevelIndex(-1);
RunScoped<int32_t> Progress::_maxCompletedLevelIndex(-1);

int32_t Progress::CurrentLevelIndex() {
  if (_currentLevelIndex.Get() < 0) _currentLevelIndex = Prefs::GetInt(CurrentLevelIndexKey, 0);
  return _currentLevelIndex.Get();
}

void Progress::SetCurrentLevelIndex(int32_t value) {
  _currentLevelIndex = value;
  LevelChanged->Invoke();
  Prefs::SetInt(CurrentLevelIndexKey, value);
  Prefs::Save();
}

void Progress::StoreLevelWon() {
  // Only the store moves on: while level 4 is played it then holds 5, and CurrentLevelIndex()
  // still returns 4.
  Prefs::SetInt(CurrentLevelIndexKey, CurrentLevelIndex() + 1);
  Prefs::Save();
}

int32_t Progress::MaxCompletedLevelIndex() {
  // With no level completed the store gives -1 too, so it is asked again on each call.
  if (_maxCompletedLevelIndex.Get() < 0) _maxCompletedLevelIndex = Prefs::GetInt(MaxLevelIndexKey, -1);
  return _maxCompletedLevelIndex.Get();
}

void Progress::SetMaxCompletedLevelIndex(int32_t value) {
  if (value > MaxCompletedLevelIndex()) SetMaxLevelIndex(value);
}

void Progress::SetMaxLevelIndex(int32_t index) {
  _maxCompletedLevelIndex = index;
  Prefs::SetInt(MaxLevelIndexKey, index);
  Prefs::Save();
}
