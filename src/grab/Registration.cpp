/*
 * Enters the grab component types in the registry, each under a string equal to its class name,
 * and hands the registry the item requirement for levels. The work sits in the initialiser of a
 * function-local static, so it runs on the first call to RegisterGrabComponents and later calls do
 * nothing.
 */
#include "grab/Registration.h"

#include "grab/CameraRotator.h"
#include "grab/CollisionCounter.h"
#include "grab/ExplodableObject.h"
#include "grab/FingerRoot.h"
#include "grab/GunScope.h"
#include "grab/GunGlow.h"
#include "grab/GunLook.h"
#include "grab/HeldItemAid.h"
#include "grab/ImpactDust.h"
#include "grab/ItemPosTag.h"
#include "grab/ItemSounds.h"
#include "grab/SimpleGenerator.h"
#include "grab/SlowableObject.h"
#include "grab/TakeableObject.h"
#include "grab/Taker.h"
#include "grab/ThrowTrajectory.h"
#include "grab/Weapon.h"
#include "grab/WeaponBeam.h"
#include "platform/core/Registry.h"
// Completes types the headers above hold only by reference.
#include "platform/render/ParticleEffect.h"

void RegisterGrabComponents() {
  // The language runs this initialiser once, even if several threads make the first call together,
  // so no type is registered twice from here.
  static const bool done = [] {
    RegisterComponent<CameraRotator>("CameraRotator");
    RegisterComponent<CollisionCounter>("CollisionCounter");
    RegisterComponent<ExplodableObject>("ExplodableObject");
    RegisterComponent<FingerRoot>("FingerRoot");
    RegisterComponent<GunScope>("GunScope");
    RegisterComponent<GunGlow>("GunGlow");
    RegisterComponent<GunLook>("GunLook");
    RegisterComponent<BeamLook>("BeamLook");
    RegisterComponent<HeldItemAid>("HeldItemAid");
    RegisterComponent<ImpactDust>("ImpactDust");
    RegisterComponent<ItemPosTag>("ItemPosTag");
    RegisterComponent<ItemSounds>("ItemSounds");
    RegisterComponent<SimpleGenerator>("SimpleGenerator");
    // Levels are won with items: one that holds none and makes none could never be won.
    Registry::Get().RequireInLevels({typeid(TakeableObject), typeid(SimpleGenerator)});
    RegisterComponent<SlowableObject>("SlowableObject");
    RegisterComponent<TakeableObject>("TakeableObject");
    RegisterComponent<Taker>("Taker");
    RegisterComponent<ThrowTrajectory>("ThrowTrajectory");
    RegisterComponent<Weapon>("Weapon");
    RegisterComponent<WeaponBeam>("WeaponBeam");
    // The value carries no meaning; the lambda returns it only because the static needs something
    // to be initialised with.
    return true;
  }();
  (void)done;
}
