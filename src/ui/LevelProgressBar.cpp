/*
 * Splits the run of level indices into groups and draws the current group as a row of cells. A
 * level change redraws the row with the levels before the current one done; a win marks the
 * current one too and pays when that fills the row. The win handler therefore needs the current
 * index to be still that of the level just won.
 */
#include "ui/LevelProgressBar.h"

#include "flow/Progress.h"
#include "flow/Wallet.h"
#include "platform/render/Texture.h"
#include "ui/YouWinPanel.h"

int32_t LevelProgressBar::SizeAt(int64_t group) const {
  int64_t last = static_cast<int64_t>(_desiredProgressSizes.size()) - 1;
  // Groups past the list take its last entry, 15.
  int64_t i = group < 0 ? 0 : (group > last ? last : group);
  return _desiredProgressSizes[static_cast<size_t>(i)];
}

// Index 4 walks through the groups of 3 and 5, so sum is 8, the size is 5 and the place is 4 - (8
// - 5) = 1.
int32_t LevelProgressBar::GetPositionsCountFromlevelIndex(int32_t index, int32_t& barLevelIndex) const {
  // Walk the listed groups; past them every group has the last size, so jump there in one
  // step (a walk to a large index would take millions of steps). The sum is 64-bit so an
  // index near the top of the range cannot overflow it.
  int64_t sum = 0;
  int64_t i = -1;
  int64_t listed = static_cast<int64_t>(_desiredProgressSizes.size());
  while (index >= sum && i + 1 < listed) {
    ++i;
    sum += SizeAt(i);
  }
  if (index >= sum) {
    // Index 60 gets here with sum 55: one more group of 15 makes it 70, and the place is 60 - 55 =
    // 5.
    int64_t size = SizeAt(listed);
    int64_t more = (index - sum) / size + 1;
    i += more;
    sum += more * size;
  }
  int32_t size = SizeAt(i);
  barLevelIndex = static_cast<int32_t>(index - (sum - size));
  return size;
}

void LevelProgressBar::Start() {
  Progress::LevelChanged->Subscribe(this, &LevelProgressBar::UpdateProgressBar);
  YouWinPanel::Showing->Subscribe(this, &LevelProgressBar::OnLevelCompleted);
  UpdateProgressBar();
}

void LevelProgressBar::OnDestroy() {
  Progress::LevelChanged->Unsubscribe(this, &LevelProgressBar::UpdateProgressBar);
  YouWinPanel::Showing->Unsubscribe(this, &LevelProgressBar::OnLevelCompleted);
}

void LevelProgressBar::ShowCells(int32_t cells, int32_t done) {
  for (size_t i = 0; i < _positions.size(); ++i) {
    Image* cell = _positions[i].Get();
    if (!cell) continue;
    int64_t n = static_cast<int64_t>(i);
    cell->GetObject()->SetActive(n < cells);
    cell->SetSprite(n < done ? _done : _undone);
  }
}

void LevelProgressBar::UpdateProgressBar() {
  int32_t place = 0;
  int32_t cells = GetPositionsCountFromlevelIndex(Progress::CurrentLevelIndex(), place);
  Vector2 size = _backgroundRect->SizeDelta();
  // One cell size more than the cells take: 5 cells give 6 sizes.
  _backgroundRect->SetSizeDelta({_cellSize * static_cast<float>(cells + 1), size.y});
  ShowCells(cells, place);
}

void LevelProgressBar::OnLevelCompleted() {
  int32_t place = 0;
  int32_t cells = GetPositionsCountFromlevelIndex(Progress::CurrentLevelIndex(), place);
  ShowCells(cells, place + 1);
  // Pays on each call at a group's last level, so it must run once per win.
  if (place + 1 == cells) Wallet::TryToAddMoney(static_cast<int64_t>(MONEY_REWARD), true);
}

void LevelProgressBar::Reflect(TypeBuilder<LevelProgressBar>& t) {
  t.Field("_done", &LevelProgressBar::_done)
      .Field("_undone", &LevelProgressBar::_undone)
      .Field("_positions", &LevelProgressBar::_positions)
      .Field("_backgroundRect", &LevelProgressBar::_backgroundRect)
      .Required()
      .Field("_cellSize", &LevelProgressBar::_cellSize);
}
