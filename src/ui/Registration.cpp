#include "ui/Registration.h"

#include "ui/AddItemsPanel.h"
#include "ui/Confetti.h"
#include "ui/FilledProgressBar.h"
#include "ui/KillPopups.h"
#include "ui/LevelNumberPanel.h"
#include "ui/LevelProgressBar.h"
#include "ui/MoneyPanel.h"
#include "ui/OnOffSettings.h"
#include "ui/PanelOpener.h"
#include "ui/SettingsPanel.h"
#include "ui/TapToStartPanel.h"
#include "ui/UIManager.h"
#include "ui/UISafeArea.h"
#include "ui/YouLosePanel.h"
#include "ui/YouWinPanel.h"
#include "platform/core/Registry.h"

void RegisterUiComponents() {
  static const bool done = [] {
    RegisterComponent<AddItemsPanel>("AddItemsPanel");
    RegisterComponent<Confetti>("Confetti");
    RegisterComponent<FilledProgressBar>("FilledProgressBar");
    RegisterComponent<KillPopups>("KillPopups");
    RegisterComponent<LevelNumberPanel>("LevelNumberPanel");
    RegisterComponent<LevelProgressBar>("LevelProgressBar");
    RegisterComponent<MoneyPanel>("MoneyPanel");
    RegisterComponent<OnOffSettings>("OnOffSettings");
    RegisterComponent<PanelOpener>("PanelOpener");
    RegisterComponent<SettingsPanel>("SettingsPanel");
    RegisterComponent<TapToStartPanel>("TapToStartPanel");
    RegisterComponent<UIManager>("UIManager");
    RegisterComponent<UISafeArea>("UISafeArea");
    RegisterComponent<YouLosePanel>("YouLosePanel");
    RegisterComponent<YouWinPanel>("YouWinPanel");
    return true;
  }();
  (void)done;
}
