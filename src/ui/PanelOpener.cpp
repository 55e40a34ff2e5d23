/*
 * Shows and hides one scene object on request. An object that carries a SettingsPanel is shown
 * only if SettingsPanel::CanOpen agrees; hiding is never subject to that check.
 */
#include "ui/PanelOpener.h"

#include "ui/SettingsPanel.h"

namespace {
// The settings panel stays shut while a game-over panel is up.
bool MayOpen(SceneObject* panel) { return !panel->GetComponent<SettingsPanel>() || SettingsPanel::CanOpen(); }
}  // namespace

void PanelOpener::Open() {
  if (_panel && MayOpen(_panel.Get())) _panel->SetActive(true);
}

void PanelOpener::Close() {
  if (_panel) _panel->SetActive(false);
}

void PanelOpener::Toggle() {
  if (!_panel) return;
  // Hiding is tried before MayOpen is asked, so a settings panel that is already shown can still
  // be toggled shut.
  if (_panel->ActiveSelf())
    _panel->SetActive(false);
  else if (MayOpen(_panel.Get()))
    _panel->SetActive(true);
}

void PanelOpener::Reflect(TypeBuilder<PanelOpener>& t) {
  t.Field("_panel", &PanelOpener::_panel)
      .Method("Open", &PanelOpener::Open)
      .Method("Close", &PanelOpener::Close)
      .Method("Toggle", &PanelOpener::Toggle);
}
