/*
 * Keeps one shared state for the current run behind static accessors. Setting a style raises a
 * version number that the look components poll, while the upgrade factors are simply read when
 * needed.
 */
#include "grab/Loadout.h"

#include <algorithm>

#include "platform/core/RunScoped.h"

namespace {
struct State {
  std::shared_ptr<const GunStyle> gun;
  std::shared_ptr<const BeamStyle> beam;
  int lookVersion = 0;
  float takeTime = 1;
  float throwSpeed = 1;
};
RunScoped<State> g_loadout;
}  // namespace

void Loadout::SetGun(std::shared_ptr<const GunStyle> style) {
  g_loadout->gun = std::move(style);
  // Rises even when the same style is set again, since followers compare versions and not styles.
  ++g_loadout->lookVersion;
}

void Loadout::SetBeam(std::shared_ptr<const BeamStyle> style) {
  g_loadout->beam = std::move(style);
  ++g_loadout->lookVersion;
}

std::shared_ptr<const GunStyle> Loadout::Gun() { return g_loadout->gun; }
std::shared_ptr<const BeamStyle> Loadout::Beam() { return g_loadout->beam; }
int Loadout::LookVersion() { return g_loadout->lookVersion; }

float Loadout::TakeTimeFactor() { return g_loadout->takeTime; }
float Loadout::ThrowSpeedFactor() { return g_loadout->throwSpeed; }

void Loadout::SetUpgrades(float takeTimeFactor, float throwSpeedFactor) {
  // Not a number falls to no upgrade.
  g_loadout->takeTime = takeTimeFactor == takeTimeFactor ? std::clamp(takeTimeFactor, 0.2f, 1.0f) : 1.0f;
  // NaN is the one value unequal to itself, and the clamp alone would let it through. A factor of
  // 5 becomes 3, and 0.5 becomes 1.
  g_loadout->throwSpeed = throwSpeedFactor == throwSpeedFactor ? std::clamp(throwSpeedFactor, 1.0f, 3.0f) : 1.0f;
}
