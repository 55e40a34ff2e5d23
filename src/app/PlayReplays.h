#pragma once
// Which of the level report's plays keep a replay, and where: by default the lost and stuck
// ones, so that a level designer can watch what went wrong. The plays run in child
// processes, which take the choice made in the report's process before they start.

#include <string>

class GameRun;
struct LevelPlay;

struct PlayReplays {
  std::string dir;   // empty: no replays
  bool all = false;  // also the won plays
};

void SetPlayReplays(const PlayReplays& keep);
const PlayReplays& GetPlayReplays();
// The replay file of a play: DIR/PROFILE-levelNN-seedS.replay.
std::string PlayReplayPath(const LevelPlay& p);
// In the play's process, once it ended: writes its replay when it is one to keep.
void KeepPlayReplay(const LevelPlay& p, GameRun& run);
