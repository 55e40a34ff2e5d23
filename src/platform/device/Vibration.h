#pragma once
// The device vibration plug-in: initialise once, then give short, light "pop" pulses.
// In a window the pulse rumbles every connected game controller (when the window has
// started SDL's game-controller subsystem); headless runs only count. Every pulse is
// counted either way, so tests and the bot can see them.

class Engine;

class Vibration {
 public:
  // Adds the engine part that drives the controllers' motors.
  static void Install(Engine& engine);
  static void Init();
  static bool Initialized();
  static void Pop();
  // Pulses given in this run.
  static int PopCount();
};
