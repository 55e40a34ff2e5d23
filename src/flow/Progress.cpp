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

namespace {
// The level StoreLevelWon stored as the next, for NextAfterWin in the same run (-1: none).
RunScoped<int32_t> g_storedNext(-1);
}  // namespace

void Progress::StoreLevelWon() {
  // After a level picked on the map the next is the place in the sequence, stored with the
  // detour's end in the same save.
  int32_t back = Prefs::GetInt(MapReturnKey, -1);
  int32_t next = back >= 0 ? back : CurrentLevelIndex() + 1;
  g_storedNext = next;
  Prefs::DeleteKey(MapReturnKey);
  Prefs::SetInt(CurrentLevelIndexKey, next);
  Prefs::Save();
}

int32_t Progress::MaxCompletedLevelIndex() {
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

int32_t Progress::SequencePosition() {
  int32_t back = Prefs::GetInt(MapReturnKey, -1);
  return back >= 0 ? back : CurrentLevelIndex();
}

bool Progress::IsUnlocked(int32_t index) {
  return index >= 0 && (index <= SequencePosition() || index <= MaxCompletedLevelIndex() + 1);
}

void Progress::PlayFromMap(int32_t index) {
  const int32_t position = SequencePosition();
  if (index == position)
    Prefs::DeleteKey(MapReturnKey);
  else
    Prefs::SetInt(MapReturnKey, position);
  SetCurrentLevelIndex(index);
}

int32_t Progress::NextAfterWin() {
  if (int32_t stored = g_storedNext.Get(); stored >= 0) {
    g_storedNext = -1;
    return stored;
  }
  int32_t back = Prefs::GetInt(MapReturnKey, -1);
  if (back < 0) return CurrentLevelIndex() + 1;
  Prefs::DeleteKey(MapReturnKey);
  return back;
}
