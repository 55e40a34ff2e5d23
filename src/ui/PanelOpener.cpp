#include "ui/PanelOpener.h"

void PanelOpener::Open() {
  if (_panel) _panel->SetActive(true);
}

void PanelOpener::Close() {
  if (_panel) _panel->SetActive(false);
}

void PanelOpener::Toggle() {
  if (_panel) _panel->SetActive(!_panel->ActiveSelf());
}

void PanelOpener::Reflect(TypeBuilder<PanelOpener>& t) {
  t.Field("_panel", &PanelOpener::_panel)
      .Method("Open", &PanelOpener::Open)
      .Method("Close", &PanelOpener::Close)
      .Method("Toggle", &PanelOpener::Toggle);
}
REGISTER_COMPONENT(PanelOpener, "PanelOpener");
