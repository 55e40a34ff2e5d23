#pragma once
// How a run of the game is set up: window or headless, the bot, limits and files.

#include <cstdint>
#include <memory>
#include <string>

#include "BotSkill.h"

struct Replay;

struct GameOptions {
  enum class BotMode { None, Play, Idle };
  BotMode bot = BotMode::None;
  BotSkill skill;          // how well the bot plays
  int startLevel = -1;     // 0-based level to start at (stored as the current level); -1: the stored one
  bool window = false;     // an interactive window with real frame times
  bool hostPaced = false;  // the host calls Step once per displayed frame (a browser): no waiting
  // In a window, every frame still moves game time by the headless frame time, whatever the
  // real time (a benchmark of what one 60 fps frame costs, however slow the machine is).
  bool fixedFrames = false;
  long long levels = -1;   // stop once this many levels have ended (-1: never)
  long long frames = -1;   // stop after this many frames (-1: never)
  uint64_t seed = 1;
  std::string prefs;         // preference file; empty: the player's default file
  bool memoryPrefs = false;  // keep preferences in memory only (tests that need no file)
  std::string data = "data";
  std::string recordAudio;         // WAV file of the mix
  std::string screenshot;          // PNG of frame `frames` (needs frames)
  std::string persistentDataPath;  // the player's data folder (analytics outboxes); empty: default
  bool debug = false;              // the testers' panel, frame counter and restart button
  double levelTimeLimit = 180;     // seconds of game time a level may take before the run gives up on it
  int msaaSamples = 0;             // the window's multisampling (0: its edge smoothing pass instead)
  bool shadows = true;             // the window's sun shadows
  // The screen's size in pixels: the window's, or the one a headless run (and its bot) sees;
  // 0: a 540 x 960 window, a 1080 x 1920 headless screen (both 9:16).
  int screenWidth = 0;
  int screenHeight = 0;
  bool quiet = false;            // nothing of the log on the terminal (a run inside a tool)
  double levelStartLimit = 60;  // seconds of game time the run waits for the next level to be ready
  // Upgrade levels the run starts with, without money: "max" or "id=level,..." (the shop's
  // catalogue names them); empty: those stored (none in a fresh store).
  std::string upgrades;
  std::string showPanel;         // object activated a few frames before the screenshot (a panel to picture)
  std::string recordReplay;     // replay file written by Finish (or WriteReplay)
  // Plays this replay's input and frame times, from its preference store, instead of the
  // window's or the bot's.
  std::shared_ptr<const Replay> replay;
  // Watching a replay in the window: frames before this one are played undrawn and silent,
  // as fast as they go, and a press of the viewer's ends the run.
  long long watchFrom = -1;
  // Keeps the best run of each level won, beside the preference file (a person's run in a
  // window; never a replay's, nor one whose store is kept in memory).
  bool keepBestRuns = false;
};
