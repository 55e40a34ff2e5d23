/*
 * Fits the engine set-up of a test program to the libraries it links, by preprocessor switches
 * alone. An undefined TEST_LINKS_ name counts as 0 in #if, so a library that is not linked leaves
 * behind neither an include nor a call. Component types are registered once, during static
 * initialisation, while the two functions run again for each EngineTest: PrepareTestRun after the
 * engine is made, then AddTestSystems through the fixture's AddSystems.
 */
#include "kit/TestLayers.h"

#include "platform/core/Engine.h"
// TEST_LINKS_<library> is set for each library the program links (tests/CMakeLists.txt).
#if TEST_LINKS_game_app
#include "app/GameSystems.h"
#include "app/Registration.h"
#endif
#if TEST_LINKS_platform_render
#include "platform/render/Registration.h"
#endif
#if TEST_LINKS_platform_physics
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Registration.h"
#endif
#if TEST_LINKS_platform_animation
#include "platform/animation/Registration.h"
#endif
#if TEST_LINKS_platform_audio
#include "platform/audio/AudioMixer.h"
#include "platform/audio/Registration.h"
#endif
#if TEST_LINKS_platform_ui
#include "platform/ui/EventSystem.h"
#include "platform/ui/Registration.h"
#endif
#if TEST_LINKS_platform_prefs
#include "platform/prefs/Prefs.h"
#endif
#if TEST_LINKS_platform_device
#include "platform/device/SocialSdk.h"
#include "platform/device/Vibration.h"
#endif
#if TEST_LINKS_game_foundation
#include "foundation/Registration.h"
#endif
#if TEST_LINKS_game_slicing
#include "slicing/Registration.h"
#endif
#if TEST_LINKS_game_curves
#include "curves/Registration.h"
#endif
#if TEST_LINKS_game_services
#include "services/Registration.h"
#endif
#if TEST_LINKS_game_grab
#include "grab/Registration.h"
#endif
#if TEST_LINKS_game_enemies
#include "enemies/Registration.h"
#endif
#if TEST_LINKS_game_flow
#include "flow/Registration.h"
#endif
#if TEST_LINKS_game_ui
#include "ui/Registration.h"
#endif

void PrepareTestRun() {
#if TEST_LINKS_platform_prefs
  Prefs::SetMemoryOnly();
#endif
}

// System order differs from registration order below: a program with only physics and ui adds
// EventSystem before PhysicsWorld, but registers physics types before ui types.
void AddTestSystems(Engine& engine) {
#if TEST_LINKS_game_app
  // Stands in for the whole per-library list, which sits in the #else, so no system is added by
  // both routes.
  AddGameSystems(engine);
#else
#if TEST_LINKS_platform_ui
  engine.AddSystem<EventSystem>();
#endif
#if TEST_LINKS_platform_physics
  engine.AddSystem<PhysicsWorld>();
#endif
#if TEST_LINKS_platform_audio
  engine.AddSystem<AudioMixer>();
#endif
#if TEST_LINKS_platform_device
  Vibration::Install(engine);
  SocialSdk::Install(engine);
#endif
#if TEST_LINKS_platform_prefs
  Prefs::Install(engine);
#endif
#endif
  (void)engine;
}

namespace {
// Before main, in layer order as the game does, so a test sees every type of what it links.
const bool s_registered = [] {
#if TEST_LINKS_game_app
  // The per-library calls are skipped here, as with the systems.
  RegisterAllComponents();
#else
#if TEST_LINKS_platform_render
  RegisterRenderComponents();
#endif
#if TEST_LINKS_platform_physics
  RegisterPhysicsComponents();
#endif
#if TEST_LINKS_platform_animation
  RegisterAnimationComponents();
#endif
#if TEST_LINKS_platform_audio
  RegisterAudioComponents();
#endif
#if TEST_LINKS_platform_ui
  RegisterPlatformUiComponents();
#endif
#if TEST_LINKS_game_foundation
  RegisterFoundationComponents();
#endif
#if TEST_LINKS_game_slicing
  RegisterSlicingComponents();
#endif
#if TEST_LINKS_game_curves
  RegisterCurvesComponents();
#endif
#if TEST_LINKS_game_services
  RegisterServicesComponents();
#endif
#if TEST_LINKS_game_grab
  RegisterGrabComponents();
#endif
#if TEST_LINKS_game_enemies
  RegisterEnemiesComponents();
#endif
#if TEST_LINKS_game_flow
  RegisterFlowComponents();
#endif
#if TEST_LINKS_game_ui
  RegisterUiComponents();
#endif
#endif
  // The value carries nothing; initialising the constant is what makes the lambda run. C++ sets no
  // order between static initialisers of different source files, so a TEST_COMPONENT elsewhere may
  // register before or after these.
  return true;
}();
}  // namespace
