/*
 * Registers the flow components by name together with the loaders of the level sequence, the star
 * rules and the shop's data, and declares the resource and data files the game cannot do without.
 * A single call of RegisterFlowComponents does all of it.
 */
#include "flow/Registration.h"

#include "flow/DebugPanel.h"
#include "flow/DebugTools.h"
#include "flow/FPSCounter.h"
#include "flow/GameSetup.h"
#include "flow/LevelGuide.h"
#include "flow/LevelLoader.h"
#include "flow/LevelStars.h"
#include "flow/RestartSceneButton.h"
#include "flow/SceneLoader.h"
#include "flow/SecondChanceTrigger.h"
#include "flow/Shop.h"
#include "flow/ServicesInitializer.h"
#include "platform/core/Registry.h"
#include "platform/data/Checker.h"

// Defined beside the level sequence reader.
void RegisterSceneSequenceAssets();

void RegisterFlowComponents() {
  // The initialiser of a function-local static runs once, even when first calls overlap, so
  // calling again registers nothing twice.
  static const bool done = [] {
    RegisterComponent<DebugPanel>("DebugPanel");
    RegisterComponent<DebugTools>("DebugTools");
    RegisterComponent<FPSCounter>("FPSCounter");
    RegisterComponent<GameSetup>("GameSetup");
    RegisterComponent<LevelGuide>("LevelGuide");
    RegisterComponent<LevelLoader>("LevelLoader");
    RegisterComponent<RestartSceneButton>("RestartSceneButton");
    RegisterComponent<SceneLoader>("SceneLoader");
    RegisterComponent<SecondChanceTrigger>("SecondChanceTrigger");
    RegisterComponent<ServicesInitializer>("ServicesInitializer");
    // The start-up copies it; without it nothing loads the user-interface scene nor the levels.
    Registry::Get().RequireInResource(ServicesInitializer::ResourcePath, typeid(ServicesInitializer));
    RegisterSceneSequenceAssets();
    RegisterLevelStarAssets();
    // Uses the same path constant that LevelStarRules::Current loads from, so the file required
    // and the file read stay the same.
    RequireDataFile(LevelStarRules::Path, "the thresholds of the stars each level's win earns");
    RegisterShopAssets();
    RequireDataFile(ShopCatalog::Path, "the shop's skins, beam colours and upgrades");
    return true;
  }();
  (void)done;
}
