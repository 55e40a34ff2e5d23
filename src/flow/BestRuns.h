#pragma once
// The best run of each level, kept as a replay in the player's data folder beside the
// preference file ("best-runs/level-NN.replay"): a win with more stars, or as many in less
// time, takes the place of the one kept. The record of each (stars, seconds, and the frame
// of the replay at which the level loaded, where watching starts) is in the preference
// store, written after the replay file is in place, so a crash between the two leaves the
// older record beside a better run and never a record without its file.
//
// The map's "Watch" asks for a kept run; the game's run ends and the app plays it back in the
// window, then the game goes on. A kept run that does not fit this build or its data is
// refused with the reason and not played.

#include <functional>
#include <string>

class BestRuns {
 public:
  static constexpr const char* FolderName = "best-runs";
  static constexpr const char* KeyPrefix = "BestRun.";
  // A kept run must stay small: watching it plays the session before it, undrawn.
  static constexpr size_t MaxBytes = 64 * 1024;

  struct Record {
    int stars = 0;
    double seconds = 0;
    long long watchFrom = 0;  // the replay's frame at which the level had loaded
  };

  // The folder runs are kept in for this run ("" : none are kept nor offered).
  static void SetFolder(const std::string& dir);
  static const std::string& Folder();
  static std::string PathFor(int level);
  // The store's record of a level's kept run, when there is one and its file exists.
  static bool Find(int level, Record& out);
  static bool Has(int level) {
    Record r;
    return Find(level, r);
  }
  // Whether a win with these stars and time beats the kept run of the level.
  static bool Beats(int level, int stars, double seconds);
  // Stores the record of a run whose replay has just been written to PathFor(level).
  static void Remember(int level, const Record& record);

  // Whether a kept replay fits this build and data; set by whoever can tell.
  using Check = std::function<bool(const std::string& path, std::string& why)>;
  static void SetCheck(Check check);
  // Whether the kept run of a level can be watched, else why not.
  static bool CanWatch(int level, std::string& why);
  // Asks for a level's kept run to be watched; the run that plays the game takes it.
  static void RequestWatch(int level);
  // The level asked for (-1: none), once.
  static int TakeWatchRequest();
};
