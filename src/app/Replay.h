#pragma once
// A replay: what a run started from (seed, screen, preference store, build and data) and the
// pointer input it was given, frame by frame, plus the frame times when it ran in a window.
// Played back on the same build and data it gives the same run, down to the body hash it
// ends with, which it carries to check against. The file is small binary: frames and
// positions are stored as varint deltas from the previous event.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/prefs/PrefsFile.h"

struct ReplayEvent {
  long long frame = 0;  // the engine frame whose input step delivered it
  int kind = 0;         // EventSystem::Input::Kind: 0 press, 1 move, 2 release
  int pointerId = 0;
  float x = 0, y = 0;
};

struct Replay {
  // Window frame times are whole units of this: every frame time a window run uses is one,
  // so the recording holds it exactly in a byte or two.
  static constexpr int FrameTimeUnitsPerSecond = 480;

  std::string build;  // ReplayBuildId() of the build that recorded it
  uint64_t data = 0;  // DataFolderHash() of the data it played
  uint64_t seed = 1;
  int screenWidth = 0, screenHeight = 0;
  bool debug = false;
  std::map<std::string, PrefsValue> prefs;  // the store as the run started
  long long frames = 0;                     // frames the run lasted
  uint64_t bodies = 0;                      // its body hash at the end
  std::vector<ReplayEvent> events;
  // Frame counts before which something outside the game (the bot's ray casts) brought the
  // physics world's pending changes in: done at other times they order its bodies otherwise.
  std::vector<long long> settles;
  // Per frame from frame 1, in FrameTimeUnitsPerSecond; empty: the fixed frame time.
  std::vector<uint16_t> frameTimes;
};

// Identifies the game's code as built (a hash of its sources, build type and compiler).
std::string ReplayBuildId();
// A hash of every file's path and bytes under the data folder.
uint64_t DataFolderHash(const std::string& dir);

std::string EncodeReplay(const Replay& r);
// False with a short reason (no path) when the bytes are not a whole replay of this format.
bool DecodeReplay(const std::string& bytes, Replay& r, std::string& error);
// Written atomically. False with a one-line reason naming the file.
bool WriteReplayFile(const std::string& path, const Replay& r, std::string& error);
bool ReadReplayFile(const std::string& path, Replay& r, std::string& error);
// Whether `r` was recorded by this build on this data; else why not, in one line.
bool ReplayFits(const Replay& r, const std::string& dataDir, std::string& why);

// Keeps or supplies a run's input through the event system's input tap.
class ReplayInput {
 public:
  // Recording: every delivered input is appended to `into`.
  static std::shared_ptr<ReplayInput> Recorder(Replay& into);
  // Playing: each frame's input is replaced by the replay's.
  static std::shared_ptr<ReplayInput> Player(const Replay& from);
  // Installs it on the current engine's event system.
  void Attach();
  // Playing: whether the viewer pressed (in a window) since it started; the press is not played.
  bool Interrupted() const { return _interrupted; }

 private:
  bool _interrupted = false;
  Replay* _into = nullptr;
  const Replay* _from = nullptr;
  size_t _next = 0;
};
