#pragma once
// Plays levels headless, many at once: one child process per play (the engine keeps its state
// per process), at most `workers` at a time. Sums the plays up per profile and level, writes
// the table, a CSV file and an SVG chart, and checks the sums against a target curve.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

struct LevelPlay {
  int level = 0;  // 0-based index in the sequence
  std::string profile;
  uint64_t seed = 1;
  // Filled in by the play:
  bool played = false;  // false: the run failed or overran (problem says why)
  bool stuck = false;   // not played because it passed the game-time limit or the real-time one
  bool won = false;
  double seconds = 0;
  int throws = 0;
  int kills = 0;
  int enemies = 0;
  int itemsLeft = 0;
  std::string scene;
  std::string problem;
  uint64_t bodies = 0;  // the run's body hash at its end, to tell whether two reports played alike
};

struct LevelSummary {
  std::string profile;
  int level = 0;
  std::string scene;
  int runs = 0;
  int wins = 0;
  int failedRuns = 0;   // runs that did not end the level
  int stuckRuns = 0;    // of those, runs that passed a time limit
  std::string problem;  // why the first of them did not
  double passRate = 0;
  double winMedian = 0, winP90 = 0;    // seconds; 0 without wins
  double loseMedian = 0, loseP90 = 0;  // seconds; 0 without losses
  double loseMax = 0;
  double throwsPerKill = 0;
  double itemsLeft = 0;  // mean
};

// The screen a play is played on, in pixels (0: the headless default, 1080 x 1920).
struct PlayScreen {
  int width = 0, height = 0;
};

// How every play of a report is played.
struct PlaySetup {
  std::string data = "data";  // the data folder
  // A play that passes this many seconds of game time, or of real time (a frame that never
  // returns), is ended and counted as stuck.
  double levelTimeLimit = 180;
  double wallLimit = 600;
  PlayScreen screen;
  // Upgrade levels every play starts with ("max", "id=level,..."); empty: none.
  std::string upgrades;
  // Plays one entry in its own process, filling in its results; empty: the game headless,
  // with the entry's bot. `scratch` is a folder the play may write to.
  std::function<void(LevelPlay& play, const PlaySetup& setup, const std::string& scratch)> play;
};

// Where the processes of a report spent its wall time, in process-seconds: divided by the
// wall time, how many of them were doing it on average.
struct ProcessUse {
  int processes = 0;
  double wall = 0;           // seconds, from the plays' start to the last answer read
  double holding = 0;        // a play's process alive, from its start to its answer read
  double onCpu = 0;          // the plays running
  double waitingForCpu = 0;  // the plays ready to run while the machine's other work held the CPUs
  double handingOver = 0;    // a play's process started and not yet playing, or done and not yet read
  // "3.5 of 4 busy (3.9 with a play: 3.5 running, 0.3 waiting for a CPU, 0.1 handing over)".
  std::string Describe() const;
};

// Every play of levels first..last (0-based) for each profile with seeds 1..seeds.
std::vector<LevelPlay> PlanPlays(const std::vector<std::string>& profiles, int first, int last, int seeds);
// Plays every entry (in place), at most `workers` at once.
ProcessUse PlayLevels(std::vector<LevelPlay>& plays, int workers, const PlaySetup& setup);
void PlayLevels(std::vector<LevelPlay>& plays, int workers, const std::string& data, double levelTimeLimit = 180,
                double wallLimit = 600);
// The scene names of the data folder's sequence, in order ("-" for an entry that is not a
// name; none when it cannot be read), and their number.
std::vector<std::string> SequenceNames(const std::string& data);
int SequenceLength(const std::string& data);

std::vector<LevelSummary> Summarise(const std::vector<LevelPlay>& plays);
void WriteTable(const std::vector<LevelSummary>& rows, std::ostream& out);
// One line per stuck play, by profile, level and seed (nothing when none was).
void WriteStuck(const std::vector<LevelPlay>& plays, std::ostream& out);
// Every play on a line of its own: profile, level, seed, result, numbers and body hash.
bool WritePlays(const std::vector<LevelPlay>& plays, const std::string& path);
bool WriteCsv(const std::vector<LevelSummary>& rows, const std::string& path);
bool WriteSvg(const std::vector<LevelSummary>& rows, const std::string& path);

// How strictly pass rates are held to the curve's bounds.
struct CurveJudging {
  // Widens every pass-rate bound by this much (0..1).
  double slack = 0;
  // Above 0, a pass rate fails a bound only when its plays could come out that far past it
  // less often than this (for a rate at the bound, by the binomial law): a check with few
  // seeds judges only what its plays can decide. 0: the rate itself is compared.
  double doubt = 0;
};
bool PassRateBelow(const LevelSummary& s, double bound, const CurveJudging& judging);
bool PassRateAbove(const LevelSummary& s, double bound, const CurveJudging& judging);

// Checks the summaries against the target curve file; one line per miss into `problems`,
// and one per rule that matched no summary (a report that left its levels or profile out
// has not checked it). False, with the one line, when the file cannot be read or says
// something it should not: an unknown key or profile, a rate outside 0..1, a curve that
// does not fit its levels, a rule that checks nothing.
bool CheckCurve(const std::vector<LevelSummary>& rows, const std::string& curvePath, const CurveJudging& judging,
                std::vector<std::string>& problems);
