#pragma once
// The engine's clocks, read by game code.

class Time {
 public:
  static float DeltaTime();  // scaled; the fixed step inside physics callbacks
  static float UnscaledDeltaTime();
  static float FixedDeltaTime();
  static double TimeSinceStart();  // scaled game time
  static double UnscaledTime();
  static double RealtimeSinceStartup();
  static float TimeScale();
  static void SetTimeScale(float s);
  static long long FrameCount();
  // Wall-clock time in seconds; headless it advances with the frames.
  static double WallClock();
};
