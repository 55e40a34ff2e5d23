/*
 * Turns a set of cells into a level picker with two modes, playing a level or watching a kept run.
 * The panel owns the mode and a cell asks it both when drawing itself and when pressed, so a
 * change of mode has to be followed by a refresh of the cells. Opening the panel goes back to play
 * mode. A successful pick closes it, while a run that cannot be watched leaves it open with the
 * reason.
 */
#include "ui/LevelMap.h"

#include <string>

#include "flow/BestRuns.h"
#include "flow/LevelLoader.h"
#include "flow/LevelStars.h"
#include "flow/Progress.h"
#include "platform/ui/RectTransform.h"
#include "ui/GameFlowLinks.h"

namespace {
const Color StarEarned(1.0f, 0.82f, 0.2f, 1.0f);
const Color StarMissed(0.35f, 0.35f, 0.42f, 0.6f);
const Color CellOpen(0.27f, 0.78f, 0.42f, 1.0f);
const Color CellCurrent(0.25f, 0.55f, 0.95f, 1.0f);
const Color CellLocked(0.3f, 0.3f, 0.36f, 1.0f);

// Zero without a loader or a sequence, which makes RefreshCells hide the cells.
int SequenceCount() {
  LevelLoader* loader = GameFlowLinks::FindLevelLoader("LevelMapPanel");
  return loader && loader->Sequence() ? loader->Sequence()->ScenesCount() : 0;
}
}  // namespace

void LevelMapCell::Refresh() {
  const bool watching = _panel && _panel->Watching();
  // In watch mode a kept run alone unlocks the cell, whatever the progress.
  const bool unlocked = watching ? BestRuns::Has(_index) : Progress::IsUnlocked(_index);
  if (_button) _button->SetInteractable(unlocked);
  if (_background)
    _background->SetColor(!unlocked                                 ? CellLocked
                          : _index == Progress::SequencePosition() ? CellCurrent
                                                                    : CellOpen);
  if (_label) _label->SetText(std::to_string(_index + 1));
  const int best = LevelStars::Best(_index);
  int i = 0;
  // A best of 2 lights the first two stars. The count goes on past a star that is not set, so the
  // others keep their places.
  for (Image* star : {_star1.Get(), _star2.Get(), _star3.Get()}) {
    if (star) star->SetColor(i < best ? StarEarned : StarMissed);
    ++i;
  }
}

void LevelMapCell::Play() {
  if (_panel && _panel->Watching()) {
    std::string why;
    // Has is enough to enable the cell, but the run can still be refused here.
    if (!BestRuns::CanWatch(_index, why)) {
      _panel->ShowMessage(why);
      return;
    }
    BestRuns::RequestWatch(_index);
    _panel->Close();
    return;
  }
  if (!Progress::IsUnlocked(_index)) return;
  // Progress gets the index first, since RestartLevel is not told which level to load.
  Progress::PlayFromMap(_index);
  if (_panel) _panel->Close();
  if (LevelLoader* loader = GameFlowLinks::FindLevelLoader("LevelMapCell")) loader->RestartLevel();
}

void LevelMapCell::Reflect(TypeBuilder<LevelMapCell>& t) {
  t.Field("_index", &LevelMapCell::_index)
      .Field("_button", &LevelMapCell::_button)
      .Field("_background", &LevelMapCell::_background)
      .Field("_label", &LevelMapCell::_label)
      .Field("_star1", &LevelMapCell::_star1)
      .Field("_star2", &LevelMapCell::_star2)
      .Field("_star3", &LevelMapCell::_star3)
      .Field("_panel", &LevelMapCell::_panel)
      .Method("Play", &LevelMapCell::Play);
}

void LevelMapPanel::OnEnable() {
  _watching = false;
  // Where no runs are kept (a browser, a store kept in memory) there is nothing to watch.
  const bool canWatch = !BestRuns::Folder().empty();
  if (_watchButton) _watchButton->SetActive(canWatch);
  if (RectTransform* close = _closeButton ? _closeButton->GetComponent<RectTransform>() : nullptr) {
    // The x is read once and kept: on a later opening it may be the 0 set below, and the laid-out
    // place would be lost.
    if (!_closeXKept) _closeX = close->AnchoredPosition().x, _closeXKept = true;
    close->SetAnchoredPosition({canWatch ? _closeX : 0.0f, close->AnchoredPosition().y});
  }
  ShowMessage("");
  RefreshCells();
}

void LevelMapPanel::ToggleWatch() {
  _watching = !_watching;
  ShowMessage(_watching ? "Pick a level to watch its best run" : "");
  RefreshCells();
}

void LevelMapPanel::ShowMessage(const std::string& text) {
  if (_message) _message->SetText(text);
}

void LevelMapPanel::RefreshCells() {
  if (_watchLabel) _watchLabel->SetText(_watching ? "Play" : "Watch");
  const int count = SequenceCount();
  for (const Ref<LevelMapCell>& cell : _cells) {
    if (!cell) continue;
    // Indices start at 0, so a sequence of 10 shows cells 0 to 9.
    const bool inSequence = cell->Index() < count;
    cell->GetObject()->SetActive(inSequence);
    if (inSequence) cell->Refresh();
  }
}

void LevelMapPanel::Close() { GetObject()->SetActive(false); }

void LevelMapPanel::Reflect(TypeBuilder<LevelMapPanel>& t) {
  t.Field("_cells", &LevelMapPanel::_cells)
      .Field("_watchButton", &LevelMapPanel::_watchButton)
      .Field("_watchLabel", &LevelMapPanel::_watchLabel)
      .Field("_closeButton", &LevelMapPanel::_closeButton)
      .Field("_message", &LevelMapPanel::_message)
      .Method("Close", &LevelMapPanel::Close)
      .Method("ToggleWatch", &LevelMapPanel::ToggleWatch);
}
