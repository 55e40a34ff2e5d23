#include "flow/GameSetup.h"

#include "flow/ServicesInitializer.h"
#include "flow/Shop.h"
#include "platform/core/Application.h"

void GameSetup::OnCreate() {
  Application::SetRunInBackground(false);
  SetupFrameRate();
  ServicesInitializer::Setup();
  // The player's gun, beam and upgrades as bought, before the first level's gun appears.
  Shop::ApplyToPlayer();
}

void GameSetup::SetupFrameRate() {
  Application::SetVSyncCount(0);
  Application::SetTargetFrameRate(60);
}

void GameSetup::Reflect(TypeBuilder<GameSetup>&) {}
