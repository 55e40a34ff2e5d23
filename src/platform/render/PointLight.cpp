/*
 * Lists the enabled lights and derives each one's strength from the time since it was enabled, so
 * nothing needs updating per frame. OnEnable stamps the start time again, which is what makes a
 * reused light flare anew. One switch is shared by all lights, and IntensityAt asks it first, so
 * switching off leaves fields and list untouched.
 */
#include "platform/render/PointLight.h"

#include "platform/core/ActiveList.h"
#include "platform/core/RunScoped.h"
#include "platform/core/Time.h"

namespace {
ActiveList<PointLight> s_active;
struct LightSwitch {
  bool enabled = true;
};
RunScoped<LightSwitch> s_switch;
}  // namespace

void PointLight::Reflect(TypeBuilder<PointLight>& t) {
  t.Field("color", &PointLight::_color)
      .Field("intensity", &PointLight::_intensity)
      .AtLeast(0)
      .Field("range", &PointLight::_range)
      .MoreThan(0)
      .Field("duration", &PointLight::_duration)
      .AtLeast(0);
}

void PointLight::SetEnabled(bool enabled) { s_switch.Get().enabled = enabled; }
bool PointLight::Enabled() { return s_switch.Get().enabled; }

void PointLight::OnEnable() {
  s_active.Add(this);
  _startTime = Time::TimeSinceStart();
}
void PointLight::OnDisable() { s_active.Remove(this); }

const std::vector<PointLight*>& PointLight::Active() { return s_active.Items(); }

float PointLight::IntensityAt(double now) const {
  if (!Enabled() || _intensity <= 0) return 0;
  if (_duration <= 0) return _intensity;
  float age = static_cast<float>(now - _startTime);
  if (age < 0 || age >= _duration) return 0;
  float left = 1 - age / _duration;
  // Halfway through its duration a light of intensity 3 is down to 3 * 0.5 * 0.5 = 0.75.
  return _intensity * left * left;
}
