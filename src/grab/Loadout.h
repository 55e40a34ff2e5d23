#pragma once
// What the player carries into every level beyond the level's own data: the gun's look, the
// beam's colour and the upgrades bought for the take and the throw. Set from above (the
// shop, a report run); the gun's and the beam's look components follow each change of look, and the
// controller reads the upgrades at the moment of each take and throw. A fresh run carries
// nothing: the gun and beam as their data makes them, no upgrade.

#include <memory>

#include "platform/math/Math.h"

class Material;

// The gun's three materials: body and accent replaced, the glowing coil recoloured per state.
struct GunStyle {
  std::shared_ptr<Material> body, accent;
  Color idleGlow, takingGlow, holdingGlow;
};

// The beam's core and glow lines (start and end colours), its end sparks and halo.
struct BeamStyle {
  Color coreStart, coreEnd, glowStart, glowEnd, sparks, sparksEnd, halo;
};

class Loadout {
 public:
  // Replace the gun's or the beam's look (none: the data's own).
  static void SetGun(std::shared_ptr<const GunStyle> style);
  static void SetBeam(std::shared_ptr<const BeamStyle> style);
  static std::shared_ptr<const GunStyle> Gun();
  static std::shared_ptr<const BeamStyle> Beam();
  // Counts changes of the look, so that a gun on screen sees when to follow one.
  static int LookVersion();

  // A take lasts its item's take time times this (1: as the data says; below 1 is faster).
  static float TakeTimeFactor();
  // A throw leaves at its item's throw speed times this (1: as the data says).
  static float ThrowSpeedFactor();
  // Both factors are clamped to what an upgrade may do: take 0.2..1, throw 1..3.
  static void SetUpgrades(float takeTimeFactor, float throwSpeedFactor);

  static float TakeTime(float itemTakeTime) { return itemTakeTime * TakeTimeFactor(); }
  static float ThrowSpeed(float itemThrowForce) { return itemThrowForce * ThrowSpeedFactor(); }
};
