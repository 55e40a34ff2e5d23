/*
 * Counts the open panels, and for each covered canvas the panels over it, in state the panels
 * share, so that closing one leaves time stopped and canvases off while another still needs them.
 */
#include "ui/ModalPanel.h"

#include "platform/core/RunScoped.h"
#include "platform/core/Time.h"

namespace {
struct ModalState {
  int open = 0;
  float timeScaleBefore = 1;
  // How many open panels cover each canvas.
  std::vector<std::pair<Ref<Canvas>, int>> covered;
};
RunScoped<ModalState> g_modal;

void Cover(Canvas* canvas, int change) {
  auto& list = g_modal.Get().covered;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->first.Get() != canvas) continue;
    it->second += change;
    // Two panels over one canvas count 2, so it is drawn again only after the second closes.
    if (it->second <= 0) {
      canvas->SetEnabled(true);
      list.erase(it);
    }
    return;
  }
  if (change > 0) {
    list.emplace_back(Ref<Canvas>(canvas), change);
    canvas->SetEnabled(false);
  }
}
}  // namespace

bool ModalPanel::AnyOpen() { return g_modal.Get().open > 0; }

void ModalPanel::OnEnable() {
  if (_open) return;
  _open = true;
  ModalState& s = g_modal.Get();
  if (s.open++ == 0) {
    // Only the first panel reads the time scale; a second would store the 0 set here.
    s.timeScaleBefore = Time::TimeScale();
    Time::SetTimeScale(0);
  }
  for (const Ref<Canvas>& c : _covers)
    if (c) Cover(c.Get(), 1);
}

void ModalPanel::OnDisable() {
  if (!_open) return;
  _open = false;
  ModalState& s = g_modal.Get();
  for (const Ref<Canvas>& c : _covers)
    if (c) Cover(c.Get(), -1);
  if (--s.open == 0) Time::SetTimeScale(s.timeScaleBefore);
}

void ModalPanel::Reflect(TypeBuilder<ModalPanel>& t) { t.Field("_covers", &ModalPanel::_covers); }
