#include "flow/GameSetup.h"

#include "flow/ServicesInitializer.h"
#include "platform/core/Application.h"

void GameSetup::OnCreate() {
  Application::SetRunInBackground(false);
  SetupFrameRate();
  ServicesInitializer::Setup();
}

void GameSetup::SetupFrameRate() {
  Application::SetVSyncCount(0);
  Application::SetTargetFrameRate(60);
}

void GameSetup::Reflect(TypeBuilder<GameSetup>&) {}
