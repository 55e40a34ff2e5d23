#pragma once
// Debug overlay: the smoothed frame duration and rate in the top-left corner.

#include <string>

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"

class FPSCounter : public Behaviour {
 public:
  void Update() override;
  void OnOverlay() override;
  float DeltaTime() const { return deltaTime; }
  // "16.7 ms (60 fps)" for a frame time of 1/60 s.
  static std::string Label(float deltaTime);
  // value with `decimals` places, rounded as the game's number formats do: a float is
  // taken to 7 significant digits, then rounded half away from zero.
  static std::string FormatFixed(float value, int decimals);
  static void Reflect(TypeBuilder<FPSCounter>& t);

 private:
  float deltaTime = 0;  // seconds, exponential moving average of the unscaled frame time
};
