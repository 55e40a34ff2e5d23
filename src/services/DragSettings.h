#pragma once
// How far a drag turns the view: the player's sensitivity in percent of the designed turn
// (50 to 200, 100 by default), kept in the preference store and read at each drag. A bot
// always plays at the designed turn, so its runs stay what they were whatever a player chose.

class DragSettings {
 public:
  static constexpr const char* SensitivityKey = "DragSensitivity";
  static constexpr int DefaultPercent = 100;
  static constexpr int MinPercent = 50;
  static constexpr int MaxPercent = 200;

  // The stored sensitivity, clamped to its range (the default while the designed turn is kept).
  static int Percent();
  static void SetPercent(int percent);
  // What a drag's turn is multiplied by.
  static float Multiplier() { return static_cast<float>(Percent()) / 100.0f; }
  // For this run, ignore the stored value and turn as designed (a bot plays).
  static void KeepDesignedTurn(bool keep);
  static bool KeepsDesignedTurn();

  // The slider's position (0..1) for a percent and back: logarithmic, with the default at
  // the middle, so halving and doubling are the same distance either way.
  static float SliderPosition(int percent);
  static int PercentAt(float position);
};
