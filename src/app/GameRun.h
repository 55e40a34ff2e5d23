#pragma once
// One run of the game: the engine on the data folder, the start scene, the frame loop (in a
// window or headless), the self-playing bot, and the record of every level that ended.
// The executable and the end-to-end tests both drive the game through this.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BotSkill.h"

class Bot;
class Engine;
class LevelTracker;

struct GameOptions {
  enum class BotMode { None, Play, Idle };
  BotMode bot = BotMode::None;
  BotSkill skill;         // how well the bot plays
  int startLevel = -1;    // 0-based level to start at (stored as the current level); -1: the stored one
  bool window = false;    // an interactive window with real frame times
  long long levels = -1;  // stop once this many levels have ended (-1: never)
  long long frames = -1;  // stop after this many frames (-1: never)
  uint64_t seed = 1;
  std::string prefs;         // preference file; empty: the player's default file
  bool memoryPrefs = false;  // keep preferences in memory only (tests that need no file)
  std::string data = "data";
  std::string recordAudio;         // WAV file of the mix
  std::string screenshot;          // PNG of frame `frames` (needs frames)
  std::string persistentDataPath;  // the player's data folder (analytics outboxes); empty: default
  double levelTimeLimit = 180;     // seconds of game time a level may take before the run gives up on it
};

struct LevelResult {
  int index = 0;
  std::string scene;
  bool won = false;
  double seconds = 0;  // game time from the level's start to its end
  int throws = 0;
  int kills = 0;
  int enemies = 0;      // enemies the level held, waves included
  int itemsLeft = 0;    // takeable items never taken, still in play when the level ended
  long long money = 0;  // balance once the level's panel has settled
};

class GameRun {
 public:
  explicit GameRun(GameOptions options);
  ~GameRun();

  // Sets up the engine, the data and the start scene (and the window when asked for); false
  // with a one-line reason.
  bool Start(std::string& error);
  // One frame; false once the run is over (quit, frame or level count reached, screenshot
  // taken, or a level overran its time limit).
  bool Step();
  // Steps until the run is over.
  void RunToEnd();
  // Writes what must outlive the run (preferences, audio recording).
  void Finish();

  const std::vector<LevelResult>& Results() const;
  // One line per ended level: index, scene, result, seconds, throws, kills, money.
  std::string Table() const;
  static std::string FormatRow(const LevelResult& r);
  // A hash of the position and rotation of every rigid body among the loaded scenes.
  uint64_t BodiesHash() const;
  // Why the run stopped early, if it did (empty otherwise).
  const std::string& Problem() const { return _problem; }
  long long FrameCount() const;
  Engine& GetEngine() { return *_engine; }

 private:
  GameOptions _options;
  std::unique_ptr<Engine> _engine;
  std::unique_ptr<LevelTracker> _tracker;
  std::unique_ptr<Bot> _bot;
  std::string _problem;
  bool _windowOpen = false;
  bool _over = false;
  double _lastRealTime = 0;
};
