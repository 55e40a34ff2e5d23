/*
 * Hands the UI component types to the registry, each under a string equal to its class name. The
 * whole list runs once per process, however often RegisterUiComponents is called.
 */
#include "ui/Registration.h"

#include "ui/AddItemsPanel.h"
#include "ui/Confetti.h"
#include "ui/FilledProgressBar.h"
#include "ui/GunPlacement.h"
#include "ui/KillPopups.h"
#include "ui/LessonHints.h"
#include "ui/LevelCellsCaption.h"
#include "ui/LevelMap.h"
#include "ui/LevelNumberPanel.h"
#include "ui/LevelProgressBar.h"
#include "ui/MechanicCard.h"
#include "ui/ModalPanel.h"
#include "ui/MoneyPanel.h"
#include "ui/OnOffSettings.h"
#include "ui/PanelOpener.h"
#include "ui/PausePanel.h"
#include "ui/SettingSlider.h"
#include "ui/SettingsPanel.h"
#include "ui/ShopPanel.h"
#include "ui/TapToStartPanel.h"
#include "ui/ThreatIndicators.h"
#include "ui/UIManager.h"
#include "ui/UISafeArea.h"
#include "ui/YouLosePanel.h"
#include "ui/YouWinPanel.h"
#include "platform/core/Registry.h"

void RegisterUiComponents() {
  // A function-local static is initialised on the first call only, and concurrent first callers
  // wait for it, so a repeated call registers nothing twice. The lambda returns true merely to
  // give the static a value.
  static const bool done = [] {
    // The compiler cannot check the string against the type, so the two must be kept in step by
    // hand when a class is added or renamed.
    RegisterComponent<AddItemsPanel>("AddItemsPanel");
    RegisterComponent<Confetti>("Confetti");
    RegisterComponent<FilledProgressBar>("FilledProgressBar");
    RegisterComponent<GunPlacement>("GunPlacement");
    RegisterComponent<KillPopups>("KillPopups");
    RegisterComponent<LessonHints>("LessonHints");
    RegisterComponent<LevelCellsCaption>("LevelCellsCaption");
    RegisterComponent<LevelMapCell>("LevelMapCell");
    RegisterComponent<LevelMapPanel>("LevelMapPanel");
    RegisterComponent<LevelNumberPanel>("LevelNumberPanel");
    RegisterComponent<LevelProgressBar>("LevelProgressBar");
    RegisterComponent<MechanicCard>("MechanicCard");
    RegisterComponent<MechanicCardPanel>("MechanicCardPanel");
    RegisterComponent<ModalPanel>("ModalPanel");
    RegisterComponent<MoneyPanel>("MoneyPanel");
    RegisterComponent<OnOffSettings>("OnOffSettings");
    RegisterComponent<PanelOpener>("PanelOpener");
    RegisterComponent<PausePanel>("PausePanel");
    RegisterComponent<SettingSlider>("SettingSlider");
    RegisterComponent<SettingsPanel>("SettingsPanel");
    RegisterComponent<ShopPanel>("ShopPanel");
    // ShopRow is declared beside ShopPanel in ui/ShopPanel.h but has its own entry, because each
    // RegisterComponent call names a single type.
    RegisterComponent<ShopRow>("ShopRow");
    RegisterComponent<TapToStartPanel>("TapToStartPanel");
    RegisterComponent<ThreatIndicators>("ThreatIndicators");
    RegisterComponent<UIManager>("UIManager");
    RegisterComponent<UISafeArea>("UISafeArea");
    RegisterComponent<YouLosePanel>("YouLosePanel");
    RegisterComponent<YouWinPanel>("YouWinPanel");
    return true;
  }();
  (void)done;
}
