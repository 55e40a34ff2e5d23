/*
 * Answers each clock query from the current engine's time state, with both delta getters giving
 * the fixed step while one is running.
 */
#include "platform/core/Time.h"

#include "platform/core/Engine.h"
#include "platform/core/EngineInternal.h"

namespace {
Engine::TimeState& T() { return Engine::Current().TimeData(); }
}  // namespace

float Time::DeltaTime() { return Engine::Current().InFixedStep() ? T().fixedDelta : T().delta; }
float Time::UnscaledDeltaTime() { return Engine::Current().InFixedStep() ? T().fixedDelta : T().unscaledDelta; }
float Time::FixedDeltaTime() { return T().fixedDelta; }
double Time::TimeSinceStart() { return T().time; }
double Time::UnscaledTime() { return T().unscaledTime; }
double Time::RealtimeSinceStartup() { return T().realtime; }
float Time::TimeScale() { return T().timeScale; }
// A negative scale is stored as 0, so -0.5 becomes 0.
void Time::SetTimeScale(float s) { T().timeScale = s < 0 ? 0 : s; }
long long Time::FrameCount() { return T().frame; }
double Time::WallClock() {
  Engine& e = Engine::Current();
  // With a start of 1000 and a realtime of 2.5 this gives 1002.5, without asking for the wall time
  // here.
  if (e.Options().headless) return e.TimeData().wallClockStart + e.TimeData().realtime;
  return detail::WallSeconds();
}
