/*
 * Chooses a caption at start and again at each level change, then waits for the first touch and
 * takes the caption away after a set stay. The two preferences that decide the choice are written
 * only as the caption goes, so one cut short has not been counted as read.
 */
#include "ui/LevelCellsCaption.h"

#include "flow/Progress.h"
#include "platform/core/Time.h"
#include "platform/prefs/Prefs.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Text.h"
#include "ui/LevelProgressBar.h"

void LevelCellsCaption::Start() {
  Progress::LevelChanged->Subscribe(this, &LevelCellsCaption::Consider);
  Consider();
}

void LevelCellsCaption::OnDestroy() { Progress::LevelChanged->Unsubscribe(this, &LevelCellsCaption::Consider); }

void LevelCellsCaption::Consider() {
  if (!_bar || !_label) return;
  int32_t place = 0;
  _cells = _bar->GetPositionsCountFromlevelIndex(Progress::CurrentLevelIndex(), place);
  std::string text;
  if (Prefs::GetInt(SeenKey, 0) == 0) {
    text = _firstText;
  } else if (Prefs::GetInt(RowKey, 0) != _cells) {
    // Reached once the first caption has been counted as read and the row's length differs from
    // the stored one: with 5 stored and 8 cells, 8 replaces the placeholder.
    text = _newRowText;
    const size_t at = text.find("{0}");
    if (at != std::string::npos) text.replace(at, 3, std::to_string(_cells));
  }
  _showing = !text.empty();
  _started = false;
  _sinceStart = 0;
  _label->SetText(text);
  _label->GetObject()->SetActive(_showing);
}

void LevelCellsCaption::Update() {
  if (!_showing) return;
  // The level starts with the first touch.
  if (!_started && EventSystem::Current()->IsPointerDown()) _started = true;
  if (!_started) return;
  _sinceStart += Time::DeltaTime();
  if (_sinceStart >= _stayAfterStart) Hide();
}

void LevelCellsCaption::Hide() {
  _showing = false;
  if (_label) _label->GetObject()->SetActive(false);
  // Both keys go together, so the row shown with the first caption is not announced as new
  // afterwards.
  Prefs::SetInt(SeenKey, 1);
  Prefs::SetInt(RowKey, _cells);
  Prefs::Save();
}

void LevelCellsCaption::Reflect(TypeBuilder<LevelCellsCaption>& t) {
  t.Field("_bar", &LevelCellsCaption::_bar)
      .Field("_label", &LevelCellsCaption::_label)
      .Field("_firstText", &LevelCellsCaption::_firstText)
      .Field("_newRowText", &LevelCellsCaption::_newRowText)
      .Field("_stayAfterStart", &LevelCellsCaption::_stayAfterStart);
}
