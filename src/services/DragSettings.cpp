/*
 * Stores the drag sensitivity and converts it to and from a slider position. Both directions
 * clamp, so out-of-range input lands on an end of the slider.
 */
#include "services/DragSettings.h"

#include <algorithm>
#include <cmath>

#include "platform/core/RunScoped.h"
#include "platform/prefs/Prefs.h"

namespace {
RunScoped<bool> g_keepDesigned(false);
}

int DragSettings::Percent() {
  // The run's flag wins over the stored value, which stays untouched.
  if (g_keepDesigned.Get()) return DefaultPercent;
  return std::clamp(Prefs::GetInt(SensitivityKey, DefaultPercent), MinPercent, MaxPercent);
}

void DragSettings::SetPercent(int percent) {
  Prefs::SetInt(SensitivityKey, std::clamp(percent, MinPercent, MaxPercent));
  Prefs::Save();
}

void DragSettings::KeepDesignedTurn(bool keep) { g_keepDesigned.Get() = keep; }
bool DragSettings::KeepsDesignedTurn() { return g_keepDesigned.Get(); }

// For 100 percent this is log(2) / log(4) = 0.5.
float DragSettings::SliderPosition(int percent) {
  const float p = static_cast<float>(std::clamp(percent, MinPercent, MaxPercent));
  return std::log(p / MinPercent) / std::log(static_cast<float>(MaxPercent) / MinPercent);
}

// Position 0.25 gives 50 * 4^0.25, about 70.7, rounded to 71.
int DragSettings::PercentAt(float position) {
  const float t = std::clamp(position, 0.0f, 1.0f);
  const float p = MinPercent * std::pow(static_cast<float>(MaxPercent) / MinPercent, t);
  return std::clamp(static_cast<int>(std::lround(p)), MinPercent, MaxPercent);
}
