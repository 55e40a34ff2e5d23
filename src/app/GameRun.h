#pragma once
// One run of the game: the engine on the data folder, the start scene, the frame loop (in a
// window or headless), the self-playing bot, and the record of every level that ended.
// The executable and the end-to-end tests both drive the game through this.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "GameOptions.h"
#include "LevelResult.h"

class Bot;
class Engine;
class LevelTracker;
class ReplayInput;
struct Replay;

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
  // Writes what must outlive the run (preferences, audio recording); a failure to write
  // either becomes the run's Problem.
  void Finish();

  const std::vector<LevelResult>& Results() const;
  // One line per ended level: index, scene, result, seconds, throws, kills, money.
  std::string Table() const;
  static std::string FormatRow(const LevelResult& r);
  // The game time a displayed frame stands for, after `elapsed` seconds of real time since
  // the last: all of it up to as many fixed steps of `fixedStep` as the engine takes in one
  // frame (8 x 20 ms: game time keeps pace down to about 6 frames a second); a longer stall
  // is dropped rather than caught up.
  static float FrameTime(double elapsed, float fixedStep);
  // Tells the level checker of the data files the run needs that no scene names.
  static void RequireDataFiles();
  // A hash of the position and rotation of every rigid body among the loaded scenes.
  uint64_t BodiesHash() const;
  // Why the run stopped early, if it did (empty otherwise).
  const std::string& Problem() const { return _problem; }
  // True when the run stopped because a level passed its game-time limit.
  bool Overran() const { return _overran; }
  long long FrameCount() const;
  // Writes the replay asked for with recordReplay, as the run stands; false with a one-line
  // reason. Finish calls it.
  bool WriteReplay(std::string& error);
  Engine& GetEngine() { return *_engine; }
  // The level whose best run the player asked to watch, which ended the run (-1: none).
  int WatchRequest() const { return _watchRequest; }
  // Its kept replay and the frame of it at which the level loaded.
  const std::string& WatchPath() const { return _watchPath; }
  long long WatchFrom() const { return _watchFrom; }

 private:
  GameOptions _options;
  std::unique_ptr<Engine> _engine;
  std::unique_ptr<LevelTracker> _tracker;
  std::unique_ptr<Bot> _bot;
  std::unique_ptr<Replay> _recording;
  std::shared_ptr<ReplayInput> _replayInput;
  double _timeDebt = 0;  // real seconds not yet given to a frame (window frame times are whole units)
  // Keeps the level just won as its best run, when it beats the kept one.
  void KeepBestRun(const LevelResult& result);

  bool _keepBest = false;
  int _levelSerial = -1;
  long long _levelFrame = 0;  // the frame at which the level being played loaded
  size_t _resultsSeen = 0;
  int _watchRequest = -1;
  std::string _watchPath;
  long long _watchFrom = 0;
  bool _watchDrawing = true;
  std::string _problem;
  bool _windowOpen = false;
  bool _over = false;
  bool _overran = false;
  double _lastRealTime = 0;
  double _waitingSince = -1;  // game time since which no level is loaded or playing
};
