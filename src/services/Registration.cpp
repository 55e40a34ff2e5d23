/*
 * Registers the service components with the component registry under fixed names, once per run
 * however often the function is called.
 */
#include "services/Registration.h"

#include "services/ApplicationPauseListener.h"
#include "services/AudioService.h"
#include "services/ButtonClickSound.h"
#include "services/CameraService.h"
#include "services/GameFeel.h"
#include "services/LayerCamera.h"
#include "services/MusicPlayer.h"
#include "services/RandomSoundPlayer.h"
#include "services/VibrationService.h"
#include "services/analytics/AnalyticsService.h"
#include "platform/core/Registry.h"

void RegisterServicesComponents() {
  // A function-local static is initialised on the first call only, even if threads race to it, so
  // later calls register nothing again.
  static const bool done = [] {
    RegisterComponent<ApplicationPauseListener>("ApplicationPauseListener");
    RegisterComponent<AudioService>("AudioService");
    RegisterComponent<ButtonClickSound>("ButtonClickSound");
    RegisterComponent<CameraService>("CameraService");
    RegisterComponent<GameFeel>("GameFeel");
    RegisterComponent<LayerCamera>("LayerCamera");
    RegisterComponent<MusicPlayer>("MusicPlayer");
    RegisterComponent<RandomSoundPlayer>("RandomSoundPlayer");
    RegisterComponent<VibrationService>("VibrationService");
    // The name is a plain string, independent of the C++ type: renaming a class leaves it as it
    // is.
    RegisterComponent<Services::Analytics::AnalyticsService>("Services.Analytics.AnalyticsService");
    return true;
  }();
  (void)done;
}
