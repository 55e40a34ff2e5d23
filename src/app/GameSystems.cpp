/*
 * Registers the game's systems on the engine in a fixed order: events, physics and audio directly,
 * then vibration, social SDK and preferences through their Install functions.
 */
#include "GameSystems.h"

#include "platform/audio/AudioMixer.h"
#include "platform/core/Engine.h"
#include "platform/device/SocialSdk.h"
#include "platform/device/Vibration.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/prefs/Prefs.h"
#include "platform/ui/EventSystem.h"

void AddGameSystems(Engine& engine) {
  engine.AddSystem<EventSystem>();
  engine.AddSystem<PhysicsWorld>();
  engine.AddSystem<AudioMixer>();
  Vibration::Install(engine);
  SocialSdk::Install(engine);
  Prefs::Install(engine);
}
