/*
 * Drives the pause menu by switching its own object on and off. Each way out hides the menu first,
 * then restarts the level or shows another panel if one is assigned.
 */
#include "ui/PausePanel.h"

#include "flow/LevelLoader.h"
#include "flow/LevelManager.h"
#include "services/analytics/AnalyticsService.h"
#include "ui/GameFlowLinks.h"
#include "ui/SettingsPanel.h"

void PausePanel::Open() {
  if (SettingsPanel::CanOpen()) GetObject()->SetActive(true);
}

void PausePanel::Resume() { GetObject()->SetActive(false); }

void PausePanel::Restart() {
  GetObject()->SetActive(false);
  LevelLoader* loader = GameFlowLinks::FindLevelLoader("PausePanel");
  if (!loader) return;
  LevelManager* level = loader->Level();
  // The order of the tests matters: Lose is called only on a started level, and the event is
  // logged only when Lose returns true. This precedes RestartLevel, so the report concerns the
  // attempt being given up.
  if (level && level->Started() && level->Lose()) Services::Analytics::AnalyticsService::Instance()->LogEvent("Level_Failed");
  loader->RestartLevel();
}

void PausePanel::OpenMap() {
  GetObject()->SetActive(false);
  if (_map) _map->SetActive(true);
}

void PausePanel::OpenShop() {
  GetObject()->SetActive(false);
  if (_shop) _shop->SetActive(true);
}

void PausePanel::Reflect(TypeBuilder<PausePanel>& t) {
  t.Field("_map", &PausePanel::_map)
      .Field("_shop", &PausePanel::_shop)
      .Method("Open", &PausePanel::Open)
      .Method("Resume", &PausePanel::Resume)
      .Method("Restart", &PausePanel::Restart)
      .Method("OpenMap", &PausePanel::OpenMap)
      .Method("OpenShop", &PausePanel::OpenShop);
}
