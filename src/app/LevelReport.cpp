/*
 * Plays levels with bots in forked child processes, several at a time, and turns the results into
 * tables, CSV files, an SVG chart and a check against a file of expected pass rates. PlanPlays
 * lists the plays, PlayLevels fills in those entries from the line a child writes to its pipe,
 * Summarise groups them by profile and level, and the writers and CheckCurve read the result.
 * Levels count from 0 in plays and summaries but from 1 in printed output and curve rules.
 * PlayInChild, PlayLevels, Encode and Decode share one text format, so they must change together.
 */
#include "LevelReport.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>

#include "BotSkill.h"
#include "GameRun.h"
#include "PlayReplays.h"
#include "platform/core/Assets.h"
#include "platform/core/Engine.h"
#include "platform/core/FileRead.h"
#include "platform/core/Log.h"
#include "platform/data/DataFile.h"

namespace {

// The child's whole answer: one line of numbers and names.
std::string Encode(const LevelPlay& p) {
  // The problem text comes last, so when it is too long for the buffer the cut costs its tail and
  // the newline, and Decode can still read the fields before it.
  char buf[512];
  // An empty scene is sent as "-" because the scanset in Decode needs at least one character to
  // match. A win reads like "1 0 1 12.5000 9 4 4 2", then sixteen hex digits, the scene and a bar
  // with nothing after it.
  std::snprintf(buf, sizeof buf, "%d %d %d %.4f %d %d %d %d %016llx %s|%s\n", p.played ? 1 : 0, p.stuck ? 1 : 0,
                p.won ? 1 : 0, p.seconds, p.throws, p.kills, p.enemies, p.itemsLeft,
                static_cast<unsigned long long>(p.bodies), p.scene.empty() ? "-" : p.scene.c_str(), p.problem.c_str());
  return buf;
}

void Decode(const std::string& line, LevelPlay& p) {
  int played = 0, stuck = 0, won = 0;
  unsigned long long bodies = 0;
  char scene[256] = {0};
  int used = 0;
  // Ten conversions are counted: nine numbers and the scene, which may hold spaces because it runs
  // up to the bar. %n is not counted; it stores the offset just past the bar, where the problem
  // text begins.
  if (std::sscanf(line.c_str(), "%d %d %d %lf %d %d %d %d %llx %255[^|]|%n", &played, &stuck, &won, &p.seconds,
                  &p.throws, &p.kills, &p.enemies, &p.itemsLeft, &bodies, scene, &used) < 10) {
    p.played = false;
    p.problem = "the play reported nothing readable";
    return;
  }
  p.played = played != 0;
  p.stuck = stuck != 0;
  p.won = won != 0;
  p.bodies = bodies;
  p.scene = scene;
  std::string rest = line.substr(static_cast<size_t>(used));
  while (!rest.empty() && (rest.back() == '\n' || rest.back() == '\r')) rest.pop_back();
  p.problem = rest;
}

// The game's play of one entry: one level, headless, preferences in memory.
void PlayGame(LevelPlay& p, const PlaySetup& setup, const std::string& scratch) {
  GameOptions o;
  if (!BotSkill::FromName(p.profile, o.skill)) {
    p.problem = "unknown bot profile '" + p.profile + "'";
    return;
  }
  // The idle profile needs its own mode as well as its skill, since GameRun takes the two
  // separately.
  o.bot = o.skill.idle ? GameOptions::BotMode::Idle : GameOptions::BotMode::Play;
  // One closed level ends the run, so at most the first result matters below.
  o.levels = 1;
  o.seed = p.seed;
  // With the store in memory, plays running side by side share no progress, and the start level
  // set below stays within this play.
  o.memoryPrefs = true;
  o.data = setup.data;
  o.persistentDataPath = scratch;
  o.startLevel = p.level;
  o.levelTimeLimit = setup.levelTimeLimit;
  o.screenWidth = setup.screen.width;
  o.screenHeight = setup.screen.height;
  o.upgrades = setup.upgrades;
  // Has to be set before GameRun is built: the run keeps its own options, and Start decides from
  // them whether to record from the first frame.
  if (!GetPlayReplays().dir.empty()) o.recordReplay = PlayReplayPath(p);
  GameRun run(o);
  std::string error;
  if (!run.Start(error)) {
    p.problem = error;
    return;
  }
  Log::SetEcho(false, false);
  run.RunToEnd();
  // Read before the results are looked at, so that a play whose level did not end still reports
  // its hash and whether it overran its game time.
  p.bodies = run.BodiesHash();
  p.stuck = run.Overran();
  // A run can stop with neither a result nor a problem, for instance when the game asks to quit,
  // hence the fallback text.
  if (run.Results().empty()) {
    p.problem = run.Problem().empty() ? "the level did not end" : run.Problem();
    KeepPlayReplay(p, run);
    return;
  }
  const LevelResult& r = run.Results().front();
  p.played = true;
  p.won = r.won;
  p.seconds = r.seconds;
  p.throws = r.throws;
  p.kills = r.kills;
  p.enemies = r.enemies;
  p.itemsLeft = r.itemsLeft;
  p.scene = r.scene;
  KeepPlayReplay(p, run);
}

// The monotonic clock is common to the processes of one machine, so a time read in a child can be
// subtracted from one read in the parent. A change of the wall clock does not disturb it.
long long MonotonicNs() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// This process's time on a CPU and its time ready to run but waiting for one, in ns (0 and 0
// where the kernel does not tell).
void SchedulerTimes(long long& onCpu, long long& waiting) {
  onCpu = waiting = 0;
  if (FILE* f = std::fopen("/proc/self/schedstat", "r")) {
    // A partial match may already have stored the first number, so both are set back to zero.
    if (std::fscanf(f, "%lld %lld", &onCpu, &waiting) != 2) onCpu = waiting = 0;
    std::fclose(f);
  }
}

// A play's scratch folder is deleted after the play: what it writes there (the analytics
// outboxes) need not survive a crash, and syncing it made every play wait on the disk for
// each record. Files anywhere else (kept replays) are synced as ever.
class ScratchWrites : public FileWriteCalls {
 public:
  // The folder as the kernel names an open file in it (no links, no "..").
  explicit ScratchWrites(const std::string& folder) {
    std::error_code ec;
    // Links are resolved because readlink in InFolder returns a resolved path. The closing slash
    // keeps the folder of play 1 from matching that of play 10: ".../10/" does not begin with
    // ".../1/".
    _folder = std::filesystem::weakly_canonical(folder, ec).string() + "/";
  }
  // Returning 0 reports success for a scratch file without touching the disk; other files go
  // through the base class.
  int Sync(int fd) override { return InFolder(fd) ? 0 : FileWriteCalls::Sync(fd); }

 private:
  bool InFolder(int fd) const {
    char link[64], path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    // readlink adds no terminating zero, so one byte is kept back for it.
    ssize_t n = ::readlink(link, path, sizeof path - 1);
    // A descriptor that cannot be resolved counts as outside the folder, and so is synced: slower,
    // but nothing durable is lost.
    if (n <= 0) return false;
    path[n] = '\0';
    return (std::string(path) + "/").rfind(_folder, 0) == 0;
  }
  std::string _folder;
};

// In the child: the play, with nothing printed, in a scratch folder of its own (plays at the
// same time must not rewrite each other's files), and its answer down the pipe: first when
// it began and ended and its scheduler times, then the play's results.
[[noreturn]] void PlayInChild(LevelPlay p, const PlaySetup& setup, const std::string& scratchRoot, size_t index,
                              int fd) {
  // Taken before any set-up, so that the time from the parent's fork to here counts as handing
  // over rather than as play.
  const long long began = MonotonicNs();
  int devnull = ::open("/dev/null", O_WRONLY);
  if (devnull >= 0) {
    ::dup2(devnull, 1);
    ::dup2(devnull, 2);
  }
  // Named by the play's index in the plan, which the parent uses again to delete the folder.
  const std::string scratch = scratchRoot + "/" + std::to_string(index);
  std::error_code ec;
  std::filesystem::create_directories(scratch, ec);
  // Lives on the stack of a function that never returns, so the pointer handed over stays valid
  // until the process ends.
  ScratchWrites writes(scratch);
  UseFileWriteCalls(&writes);
  if (setup.play)
    setup.play(p, setup, scratch);
  else
    PlayGame(p, setup, scratch);
  long long onCpu = 0, waiting = 0;
  SchedulerTimes(onCpu, waiting);
  char times[96];
  // These four numbers and the space after them come before the line from Encode; PlayLevels reads
  // them first and passes the remainder to Decode.
  std::snprintf(times, sizeof times, "%lld %lld %lld %lld ", began, MonotonicNs(), onCpu, waiting);
  std::string line = times + Encode(p);
  size_t at = 0;
  // write may take fewer bytes than offered, so the loop goes on from where it stopped. On an
  // error it gives up, and the parent judges whatever arrived. The _exit that follows runs no
  // destructors or exit handlers and flushes no stdio buffers copied from the parent.
  while (at < line.size()) {
    ssize_t n = ::write(fd, line.data() + at, line.size() - at);
    if (n <= 0) break;
    at += static_cast<size_t>(n);
  }
  ::_exit(0);
}

// Takes its values by copy because it sorts them; no values give 0.
double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  // Nearest rank: the smallest value with at least q of the values at or below it.
  size_t rank = static_cast<size_t>(std::ceil(q * static_cast<double>(v.size())));
  // The rank counts from 1 and the index from 0. For four values, q 0.5 gives rank 2 and so index
  // 1, while q 0.9 gives ceil(3.6) = 4 and so index 3. A q of 0 gives the smallest value.
  return v[std::min(v.size() - 1, rank == 0 ? 0 : rank - 1)];
}

// Profiles without a colour of their own, "machine" among them, share the last one.
const char* ColourOf(const std::string& profile) {
  if (profile == "expert") return "#1b7837";
  if (profile == "casual") return "#2166ac";
  if (profile == "novice") return "#d6604d";
  if (profile == "idle") return "#888888";
  return "#762a83";
}

}  // namespace

std::string ProcessUse::Describe() const {
  // Dividing time summed over processes by the wall time gives an average number of processes: 30
  // s of CPU time in 10 s of wall time with 4 workers reads "3.00 of 4 busy". Without wall time
  // there is nothing to divide by.
  if (wall <= 0) return "nothing played";
  char buf[200];
  std::snprintf(buf, sizeof buf,
                "%.2f of %d busy (%.2f with a play: %.2f running, %.2f waiting for a CPU, %.2f handing over)",
                onCpu / wall, processes, holding / wall, onCpu / wall, waitingForCpu / wall, handingOver / wall);
  return buf;
}

// An unreadable file or a missing list gives an empty result rather than an error.
std::vector<std::string> SequenceNames(const std::string& data) {
  std::string error;
  auto doc = ParseDataFile(data + "/levels/sequence.json", error);
  std::vector<std::string> out;
  if (!doc) return out;
  const DataNode* names = doc->Root().Get("_sceneNames");
  if (!names || !names->Is(DataNode::Kind::Array)) return out;
  for (size_t i = 0; i < names->Size(); ++i) {
    const DataNode& n = names->At(i);
    // An entry that is not a string keeps its place as "-", so that an index in this list still
    // equals the 0-based level number.
    out.push_back(n.Is(DataNode::Kind::String) ? n.AsString() : "-");
  }
  return out;
}

int SequenceLength(const std::string& data) { return static_cast<int>(SequenceNames(data).size()); }

// Both ends of the level range are included and seeds count from 1: two profiles, levels 0 to 4
// and three seeds make 2 x 5 x 3 = 30 plays.
std::vector<LevelPlay> PlanPlays(const std::vector<std::string>& profiles, int first, int last, int seeds) {
  std::vector<LevelPlay> plays;
  for (const std::string& profile : profiles)
    for (int level = first; level <= last; ++level)
      for (int s = 1; s <= seeds; ++s) {
        LevelPlay p;
        p.level = level;
        p.profile = profile;
        p.seed = static_cast<uint64_t>(s);
        plays.push_back(p);
      }
  return plays;
}

// Leaves the other settings at the defaults of PlaySetup and drops the account of how busy the
// processes were.
void PlayLevels(std::vector<LevelPlay>& plays, int workers, const std::string& data, double levelTimeLimit,
                double wallLimit) {
  PlaySetup setup;
  setup.data = data;
  setup.levelTimeLimit = levelTimeLimit;
  setup.wallLimit = wallLimit;
  PlayLevels(plays, workers, setup);
}

// Blocks until the plays have ended or failed. Each round fills the free worker slots, waits on
// the pipes, then collects answers and ends overruns. Results go into the entry a play came from,
// so the order of the plays vector is unchanged whatever order they run in.
ProcessUse PlayLevels(std::vector<LevelPlay>& plays, int workers, const PlaySetup& setup) {
  // Read before the assets are loaded, so that loading counts in the wall time.
  const long long firstNs = MonotonicNs();
  const std::string& data = setup.data;
  const double wallLimit = setup.wallLimit;
  // With no worker allowed, the loop below could start nothing and would never end.
  workers = std::max(1, workers);
  std::error_code ec;
  // The process id keeps the folders of reports running at the same time apart.
  std::string scratch =
      (std::filesystem::temp_directory_path(ec) / ("levelreport-" + std::to_string(::getpid()))).string();
  std::filesystem::create_directories(scratch, ec);
  // Every play reads the same meshes, sounds and pictures: they are loaded once, here, and
  // each play's process finds them loaded (in pages it shares with this one until it writes
  // to them). Not while an engine runs in this process: its assets are its own.
  const bool preload = !Engine::HasCurrent();
  const std::string oldRoot = AssetStore::DataRoot();
  if (preload) {
    AssetStore::SetDataRoot(data);
    AssetStore::LoadEveryFile();
    AssetStore::KeepLoaded();
  }
  // fork copies unwritten stdio buffers, so text still waiting here would exist in the child as
  // well.
  std::fflush(stdout);
  std::fflush(stderr);

  using Clock = std::chrono::steady_clock;
  // A play in progress: its read end of the pipe, its index in plays and the bytes received so
  // far. Its start is kept twice, once for the real-time limit and once in the nanoseconds that
  // the child's own times are compared with.
  struct Running {
    pid_t pid;
    int fd;
    size_t index;
    std::string out;
    Clock::time_point started;
    long long startedNs;
  };
  ProcessUse use;
  // Waits short enough to notice an overrun soon after it happens.
  const int pollMs = static_cast<int>(std::clamp(wallLimit * 250, 10.0, 1000.0));
  std::vector<Running> running;
  std::vector<size_t> ended;
  // The longest plays first, so that the last ones to end are short and no process waits
  // long for them: later levels take longer (more enemies, more waves).
  std::vector<size_t> order(plays.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Sorts indices, not plays, and stably: levels 0, 1, 1 give the order 1, 2, 0, with equal levels
  // staying as planned.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return plays[a].level > plays[b].level; });
  size_t started = 0;
  while (started < plays.size() || !running.empty()) {
    while (started < plays.size() && static_cast<int>(running.size()) < workers) {
      const size_t next = order[started];
      int fds[2];
      if (::pipe(fds) != 0) {
        // Out of descriptors: the plays still running free theirs as they end. With none
        // running nothing will, and trying again would only spin: the rest fail with why.
        if (!running.empty()) break;
        const std::string why = std::string("could not open a pipe to the play: ") + std::strerror(errno);
        // Moving started to the end also ends the outer loop, as nothing is running at this point.
        for (; started < plays.size(); ++started) {
          plays[order[started]].played = false;
          plays[order[started]].problem = why;
        }
        break;
      }
      // Counted before the fork, so that a play whose process cannot be started is given up rather
      // than tried again without end.
      ++started;
      // Read before the fork, so that the cost of the fork itself falls under handing over.
      const long long startedNs = MonotonicNs();
      pid_t pid = ::fork();
      if (pid == 0) {
        ::close(fds[0]);
        // fork also copied the read ends of the plays already running, which would take up
        // descriptors in this child for nothing.
        for (const Running& r : running) ::close(r.fd);
        PlayInChild(plays[next], setup, scratch, next, fds[1]);
      }
      ::close(fds[1]);
      // The parent has just closed its copy of the write end. Were it left open, read would never
      // see the end of the file, and later children would inherit it too.
      if (pid < 0) {
        ::close(fds[0]);
        plays[next].problem = "could not start a process";
        continue;
      }
      running.push_back({pid, fds[0], next, {}, Clock::now(), startedNs});
    }
    // The folders of ended plays go once their successors are running, not in their way.
    for (size_t index : ended) std::filesystem::remove_all(scratch + "/" + std::to_string(index), ec);
    // The last plays to end do not get here, as the loop stops first; their folders go with the
    // whole scratch folder at the end.
    ended.clear();
    // Happens when the forks of this round failed: go back and try the plays that are left.
    if (running.empty()) continue;
    // Built anew each round, so that pfds[i] and running[i] speak of the same play.
    std::vector<pollfd> pfds;
    for (const Running& r : running) pfds.push_back({r.fd, POLLIN, 0});
    // An interrupted wait is simply repeated. A timeout returns 0 and carries on, which is how a
    // silent play gets its time checked.
    if (::poll(pfds.data(), pfds.size(), pollMs) < 0) continue;
    // Goes backwards because ended plays are erased on the way: that moves just the entries
    // already visited, so the indices still to come keep matching pfds.
    for (size_t i = running.size(); i-- > 0;) {
      Running& r = running[i];
      LevelPlay& p = plays[r.index];
      // A hang-up can arrive with bytes still in the pipe, so it leads to a read as well; the play
      // counts as ended when read has nothing more to give.
      if (pfds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
        char buf[1024];
        ssize_t n = ::read(r.fd, buf, sizeof buf);
        if (n > 0) {
          r.out.append(buf, static_cast<size_t>(n));
          continue;
        }
        ::close(r.fd);
        // The write end closes when the child exits, so this wait is short, and it supplies the
        // status that tells a crash from a silent exit.
        int status = 0;
        ::waitpid(r.pid, &status, 0);
        const long long read = MonotonicNs();
        // Covers the worker slot from before the fork until the child is reaped, whatever the
        // outcome.
        use.holding += 1e-9 * static_cast<double>(read - r.startedNs);
        long long began = 0, ended = 0, onCpu = 0, waiting = 0;
        int used = 0;
        if (r.out.empty()) {
          p.played = false;
          p.problem = WIFSIGNALED(status) ? "the play crashed (signal " + std::to_string(WTERMSIG(status)) + ")"
                                          : "the play ended without a result";
        } else if (std::sscanf(r.out.c_str(), "%lld %lld %lld %lld %n", &began, &ended, &onCpu, &waiting, &used) < 4) {
          p.played = false;
          p.problem = "the play reported nothing readable";
        } else {
          // Plays that gave no readable times do not reach these sums and count in holding alone.
          use.onCpu += 1e-9 * static_cast<double>(onCpu);
          use.waitingForCpu += 1e-9 * static_cast<double>(waiting);
          // The two gaps around the play: with the fork at 0 ms, the child beginning at 5, ending
          // at 905 and reaped at 910, this adds 5 + 5 = 10 ms.
          use.handingOver += 1e-9 * static_cast<double>((began - r.startedNs) + (read - ended));
          Decode(r.out.substr(static_cast<size_t>(used)), p);
        }
      } else if (std::chrono::duration<double>(Clock::now() - r.started).count() > wallLimit) {
        // A frame that never returns: the play is ended from here and counted as stuck.
        ::kill(r.pid, SIGKILL);
        ::close(r.fd);
        ::waitpid(r.pid, nullptr, 0);
        // The child was killed and then waited for, so it leaves no zombie behind, and its time
        // still counts as holding a slot.
        use.holding += 1e-9 * static_cast<double>(MonotonicNs() - r.startedNs);
        char buf[160];
        std::snprintf(buf, sizeof buf, "the play did not finish within %.0f seconds of real time", wallLimit);
        p.played = false;
        // Set beside played = false, so Summarise counts the play both as failed and as stuck, and
        // WriteStuck lists it.
        p.stuck = true;
        p.problem = buf;
      } else {
        // Quiet but within its limit: the play keeps its slot for the next round.
        continue;
      }
      // Both answered and killed plays come here, which frees the slot before the next round fills
      // it.
      ended.push_back(r.index);
      running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  // Taken before the cleaning up, so that dropping assets and deleting folders does not lower the
  // averages.
  use.wall = 1e-9 * static_cast<double>(MonotonicNs() - firstNs);
  use.processes = workers;
  if (preload) {
    AssetStore::DropKept();
    AssetStore::SetDataRoot(oldRoot);
  }
  std::filesystem::remove_all(scratch, ec);
  // Out of descriptors the walk cannot open the folder; no play ran, so it is empty.
  if (ec) std::filesystem::remove(scratch, ec);
  return use;
}

std::vector<LevelSummary> Summarise(const std::vector<LevelPlay>& plays) {
  // The groups point into plays, which must stay unchanged while they are used. The map sorts by
  // profile and then level, so levels come out ascending; the separate order list keeps profiles
  // in the order they first appear.
  std::map<std::pair<std::string, int>, std::vector<const LevelPlay*>> groups;
  std::vector<std::string> order;
  for (const LevelPlay& p : plays) {
    if (std::find(order.begin(), order.end(), p.profile) == order.end()) order.push_back(p.profile);
    groups[{p.profile, p.level}].push_back(&p);
  }
  std::vector<LevelSummary> rows;
  for (const std::string& profile : order)
    for (auto& [key, list] : groups) {
      if (key.first != profile) continue;
      LevelSummary s;
      s.profile = profile;
      s.level = key.second;
      std::vector<double> wins, losses;
      int throws = 0, kills = 0;
      double items = 0;
      for (const LevelPlay* p : list) {
        ++s.runs;
        // "-" is the placeholder from Encode, not a scene name. A play that failed early may have
        // none, so the name comes from whichever plays do.
        if (!p->scene.empty() && p->scene != "-") s.scene = p->scene;
        if (!p->played) {
          // The first failure's reason stands for the group. Failed plays add no seconds, throws,
          // kills or items.
          if (s.failedRuns++ == 0) s.problem = p->problem;
          if (p->stuck) ++s.stuckRuns;
          continue;
        }
        (p->won ? wins : losses).push_back(p->seconds);
        throws += p->throws;
        kills += p->kills;
        items += p->itemsLeft;
      }
      s.wins = static_cast<int>(wins.size());
      // Failed plays stay in the divisor: 6 wins, 2 losses and 2 failures give 60%, not 75%.
      s.passRate = s.runs ? static_cast<double>(s.wins) / s.runs : 0;
      s.winMedian = Percentile(wins, 0.5);
      s.winP90 = Percentile(wins, 0.9);
      s.loseMedian = Percentile(losses, 0.5);
      s.loseP90 = Percentile(losses, 0.9);
      // A quantile of 1 has the last rank, so this is the longest loss.
      s.loseMax = Percentile(losses, 1.0);
      // Without a kill there is no ratio, and 0 stands in for it.
      s.throwsPerKill = kills ? static_cast<double>(throws) / kills : 0;
      // Items are averaged over the plays that ended: in a group of 10 runs with 2 failures, the
      // divisor is 8.
      int played = s.runs - s.failedRuns;
      s.itemsLeft = played ? items / played : 0;
      rows.push_back(s);
    }
  return rows;
}

void WriteTable(const std::vector<LevelSummary>& rows, std::ostream& out) {
  char buf[256];
  std::string profile;
  for (const LevelSummary& s : rows) {
    // Starts a new heading when the profile changes, so rows of one profile must be adjacent, as
    // Summarise returns them.
    if (s.profile != profile) {
      profile = s.profile;
      std::snprintf(
          buf, sizeof buf,
          "\n%s\nlevel scene        runs  pass   win median  win p90  lose median  lose p90  throws/kill  items left\n",
          profile.c_str());
      out << buf;
    }
    // A group with stuck plays normally has failed ones too, so the stuck note is tested first as
    // the more exact one.
    std::snprintf(buf, sizeof buf, "%5d %-12s %4d %4.0f%%  %9.1f s %7.1f s %10.1f s %8.1f s  %11.2f  %10.1f%s\n",
                  s.level + 1, s.scene.c_str(), s.runs, s.passRate * 100, s.winMedian, s.winP90, s.loseMedian,
                  s.loseP90, s.throwsPerKill, s.itemsLeft,
                  s.stuckRuns    ? "  (some plays got stuck)"
                  : s.failedRuns ? "  (some plays did not end)"
                                 : "");
    out << buf;
  }
}

void WriteStuck(const std::vector<LevelPlay>& plays, std::ostream& out) {
  char buf[512];
  for (const LevelPlay& p : plays)
    if (p.stuck) {
      // Profile, level and seed together name the play, so it can be played again on its own.
      std::snprintf(buf, sizeof buf, "stuck: %s level %d seed %llu: %s\n", p.profile.c_str(), p.level + 1,
                    static_cast<unsigned long long>(p.seed), p.problem.c_str());
      out << buf;
    }
}

bool WritePlays(const std::vector<LevelPlay>& plays, const std::string& path) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << "profile,level,scene,seed,result,seconds,throws,kills,enemies,items_left,bodies\n";
  char buf[512];
  for (const LevelPlay& p : plays) {
    // Stuck is tested first because a play killed for its real time is also marked as not played
    // and would otherwise read "failed".
    const char* result = p.stuck ? "stuck" : !p.played ? "failed" : p.won ? "won" : "lost";
    // Fields are written without quotes, so profile and scene names must not contain commas.
    std::snprintf(buf, sizeof buf, "%s,%d,%s,%llu,%s,%.4f,%d,%d,%d,%d,%016llx\n", p.profile.c_str(), p.level + 1,
                  p.scene.empty() ? "-" : p.scene.c_str(), static_cast<unsigned long long>(p.seed), result, p.seconds,
                  p.throws, p.kills, p.enemies, p.itemsLeft, static_cast<unsigned long long>(p.bodies));
    f << buf;
  }
  // Closing flushes the last bytes, so a full disk may show up just here. A file that could not be
  // opened leaves the stream failed as well, and the test below covers both.
  f.close();
  return static_cast<bool>(f);
}

bool WriteCsv(const std::vector<LevelSummary>& rows, const std::string& path) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << "profile,level,scene,runs,wins,not_ended,pass_rate,win_median_s,win_p90_s,lose_median_s,lose_p90_s,"
       "throws_per_kill,items_left\n";
  char buf[512];
  for (const LevelSummary& s : rows) {
    // The not_ended column counts stuck plays too, and pass_rate is a fraction from 0 to 1 where
    // WriteTable prints a percentage.
    std::snprintf(buf, sizeof buf, "%s,%d,%s,%d,%d,%d,%.3f,%.2f,%.2f,%.2f,%.2f,%.3f,%.2f\n", s.profile.c_str(),
                  s.level + 1, s.scene.c_str(), s.runs, s.wins, s.failedRuns, s.passRate, s.winMedian, s.winP90,
                  s.loseMedian, s.loseP90, s.throwsPerKill, s.itemsLeft);
    f << buf;
  }
  f.close();
  return static_cast<bool>(f);
}

bool WriteSvg(const std::vector<LevelSummary>& rows, const std::string& path) {
  // Starting at 1 leaves a usable axis even for a report without rows.
  int maxLevel = 1;
  std::vector<std::string> profiles;
  for (const LevelSummary& s : rows) {
    maxLevel = std::max(maxLevel, s.level + 1);
    if (std::find(profiles.begin(), profiles.end(), s.profile) == profiles.end()) profiles.push_back(s.profile);
  }
  const double left = 60, top = 40, width = 760, height = 300;
  // Spreads levels 1 to maxLevel over the width: with 11 levels, level 1 lies at 60, level 6 at
  // 440 and level 11 at 820. A single level is centred, which also avoids dividing by zero.
  auto x = [&](int level) { return left + (maxLevel > 1 ? width * (level - 1) / (maxLevel - 1) : width / 2); };
  // SVG's y grows downwards, so the rate is turned over: 1 lies at 40, 0.5 at 190 and 0 at 340.
  auto y = [&](double rate) { return top + height * (1 - rate); };
  std::ostringstream o;
  o << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << left + width + 150 << "\" height=\"" << top + height + 60
    << "\" font-family=\"sans-serif\" font-size=\"12\">\n";
  o << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  o << "<text x=\"" << left << "\" y=\"22\" font-size=\"15\">Pass rate per level</text>\n";
  for (int p = 0; p <= 100; p += 20) {
    double yy = y(p / 100.0);
    o << "<line x1=\"" << left << "\" y1=\"" << yy << "\" x2=\"" << left + width << "\" y2=\"" << yy
      << "\" stroke=\"#ddd\"/>\n<text x=\"" << left - 8 << "\" y=\"" << yy + 4 << "\" text-anchor=\"end\">" << p
      << "%</text>\n";
  }
  for (int l = 1; l <= maxLevel; ++l) {
    bool boss = l % 10 == 0;
    o << "<text x=\"" << x(l) << "\" y=\"" << top + height + 18 << "\" text-anchor=\"middle\""
      << (boss ? " font-weight=\"bold\"" : "") << ">" << l << "</text>\n";
  }
  o << "<text x=\"" << left + width / 2 << "\" y=\"" << top + height + 40 << "\" text-anchor=\"middle\">level</text>\n";
  int row = 0;
  for (const std::string& profile : profiles) {
    // Points follow the order of the rows, so levels must ascend within a profile for the line to
    // run left to right. A level missing from the report leaves no gap; the line crosses it.
    std::ostringstream pts;
    for (const LevelSummary& s : rows)
      if (s.profile == profile) pts << x(s.level + 1) << "," << y(s.passRate) << " ";
    o << "<polyline fill=\"none\" stroke=\"" << ColourOf(profile) << "\" stroke-width=\"2\" points=\"" << pts.str()
      << "\"/>\n";
    for (const LevelSummary& s : rows)
      if (s.profile == profile)
        o << "<circle cx=\"" << x(s.level + 1) << "\" cy=\"" << y(s.passRate) << "\" r=\"3\" fill=\""
          << ColourOf(profile) << "\"/>\n";
    double ly = top + 10 + row * 20;
    o << "<line x1=\"" << left + width + 20 << "\" y1=\"" << ly << "\" x2=\"" << left + width + 45 << "\" y2=\"" << ly
      << "\" stroke=\"" << ColourOf(profile) << "\" stroke-width=\"3\"/>\n<text x=\"" << left + width + 52 << "\" y=\""
      << ly + 4 << "\">" << profile << "</text>\n";
    ++row;
  }
  o << "</svg>\n";
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << o.str();
  f.close();
  return static_cast<bool>(f);
}

namespace {

bool ParseLevels(const std::string& text, int& lo, int& hi) {
  int a = 0, b = 0;
  char dash = 0, extra = 0;
  // The count of matches decides: "7" gives 1 and means 7 to 7, "3-8" gives 3, "3-" gives 2 and is
  // refused, and "3-8x" gives 4 and is refused because of the extra character. Levels count from 1
  // here, and lo and hi are written on success alone.
  int n = std::sscanf(text.c_str(), "%d%c%d%c", &a, &dash, &b, &extra);
  if (n == 1)
    b = a;
  else if (n != 3 || dash != '-')
    return false;
  if (a < 1 || b < a) return false;
  lo = a;
  hi = b;
  return true;
}

// One rule of the curve file, read and checked for what it says.
struct CurveRule {
  std::string where, profile;
  // Without "levels" a rule applies to this whole range, wide enough to act as no limit.
  int lo = 1, hi = 1000000;
  bool hasLevels = false;
  std::vector<double> pass;
  double tolerance = 0;
  // -1 means the rule does not set this bound; ReadNumber accepts no negative value for these, so
  // the two cannot be confused.
  double minPass = -1, maxPass = -1, maxLoseSeconds = -1;
  double winLo = -1, winHi = -1;
};

// The keys ReadRule accepts, also quoted in its messages; a new key must be listed here or its
// rule is refused. "about" is allowed but not read, which leaves it free for notes.
const char* const RuleKeys[] = {"profile",        "levels",       "about",  "pass",
                                "tolerance",      "minPass",      "maxPass", "maxLoseSeconds",
                                "winMedianSeconds"};

std::string RuleKeyList() {
  std::string out;
  for (const char* k : RuleKeys) out += std::string(out.empty() ? "" : ", ") + k;
  return out;
}

// A number in lo..hi, or a one-line reason.
bool ReadNumber(const DataNode& rule, const char* key, double lo, double hi, double& out, std::string& why) {
  const DataNode* n = rule.Get(key);
  // A missing key is no error: out keeps its default, by which CheckCurve later knows that the
  // bound is absent.
  if (!n) return true;
  // Written as "not within the range" so that a value that is not a number, which fails both
  // comparisons, is refused too.
  if (!n->Is(DataNode::Kind::Number) || !(n->AsNumber() >= lo && n->AsNumber() <= hi)) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%s: not a number from %g to %g", key, lo, hi);
    why = buf;
    return false;
  }
  out = n->AsNumber();
  return true;
}

bool ReadRule(const DataNode& node, CurveRule& r, std::string& why) {
  if (!node.Is(DataNode::Kind::Object)) {
    why = "not an object";
    return false;
  }
  // Refusing unknown keys keeps a misspelt bound from silently checking nothing.
  for (const std::string& key : node.Keys())
    if (std::find_if(std::begin(RuleKeys), std::end(RuleKeys), [&](const char* k) { return key == k; }) ==
        std::end(RuleKeys)) {
      why = "unknown key '" + key + "' (" + RuleKeyList() + ")";
      return false;
    }
  const DataNode* profile = node.Get("profile");
  // Filled just to find out whether the profile name exists; its values are not used.
  BotSkill skill;
  if (!profile || !profile->Is(DataNode::Kind::String)) {
    why = "profile: missing";
    return false;
  }
  r.profile = profile->AsString();
  if (!BotSkill::FromName(r.profile, skill)) {
    why = "profile: unknown profile '" + r.profile + "' (novice, casual, expert, idle, machine)";
    return false;
  }
  if (const DataNode* l = node.Get("levels")) {
    if (!l->Is(DataNode::Kind::String) || !ParseLevels(l->AsString(), r.lo, r.hi)) {
      why = "levels: not A-B";
      return false;
    }
    r.hasLevels = true;
  }
  if (const DataNode* p = node.Get("pass")) {
    // The default range would ask for a million rates, so a curve has to say which levels it
    // covers.
    if (!r.hasLevels) {
      why = "pass: a curve needs its levels";
      return false;
    }
    // Levels 4-6 need exactly three rates, the first for level 4. CheckCurve indexes the list by
    // level - lo and relies on this size.
    if (!p->Is(DataNode::Kind::Array) || p->Size() != static_cast<size_t>(r.hi - r.lo + 1)) {
      why = "pass: not a list of one rate per level of " + std::to_string(r.lo) + "-" + std::to_string(r.hi);
      return false;
    }
    for (size_t i = 0; i < p->Size(); ++i) {
      const DataNode& v = p->At(i);
      if (!v.Is(DataNode::Kind::Number) || v.AsNumber() < 0 || v.AsNumber() > 1) {
        why = "pass/" + std::to_string(i) + ": not a rate from 0 to 1";
        return false;
      }
      r.pass.push_back(v.AsNumber());
    }
  }
  if (!ReadNumber(node, "tolerance", 0, 1, r.tolerance, why) || !ReadNumber(node, "minPass", 0, 1, r.minPass, why) ||
      !ReadNumber(node, "maxPass", 0, 1, r.maxPass, why) ||
      !ReadNumber(node, "maxLoseSeconds", 0, 1e6, r.maxLoseSeconds, why))
    return false;
  if (node.Get("tolerance") && r.pass.empty()) {
    why = "tolerance: there is no curve (pass) to be near";
    return false;
  }
  if (const DataNode* w = node.Get("winMedianSeconds")) {
    // The order matters: size and kinds are settled before the numbers are read.
    if (!w->Is(DataNode::Kind::Array) || w->Size() != 2 || !w->At(0).Is(DataNode::Kind::Number) ||
        !w->At(1).Is(DataNode::Kind::Number) || w->At(0).AsNumber() < 0 || w->At(1).AsNumber() < w->At(0).AsNumber()) {
      why = "winMedianSeconds: not [low, high] in seconds";
      return false;
    }
    r.winLo = w->At(0).AsNumber();
    r.winHi = w->At(1).AsNumber();
  }
  // Tolerance is not among these tests, as it has already been refused without a curve.
  if (r.pass.empty() && r.minPass < 0 && r.maxPass < 0 && r.maxLoseSeconds < 0 && r.winLo < 0) {
    why = "checks nothing (" + RuleKeyList() + ")";
    return false;
  }
  return true;
}

// The chance of `wins` or fewer (below) or of `wins` or more (above) in `runs` plays that
// each win with chance `rate`.
double BinomialTail(int wins, int runs, double rate, bool below) {
  double sum = 0;
  // Adds up the chances of single win counts: 1 win or fewer in 3 plays at rate 0.5 is 0.125 +
  // 0.375 = 0.5.
  for (int k = below ? 0 : wins; k <= (below ? wins : runs); ++k) {
    // The logarithm of the binomial coefficient, as lgamma(n + 1) is ln n!. Staying in logarithms
    // avoids factorials that overflow with many runs.
    double ln = std::lgamma(runs + 1.0) - std::lgamma(k + 1.0) - std::lgamma(runs - k + 1.0);
    // Rates of 0 and 1 are answered directly, since their logarithms would be infinite; all the
    // chance then lies on no wins or on nothing but wins.
    double pk = (rate <= 0) ? (k == 0 ? 1 : 0) : (rate >= 1) ? (k == runs ? 1 : 0)
                                                           : std::exp(ln + k * std::log(rate) + (runs - k) * std::log1p(-rate));
    sum += pk;
  }
  // Rounding in the sum can push it slightly past 1.
  return std::min(1.0, sum);
}

}  // namespace

bool PassRateBelow(const LevelSummary& s, double bound, const CurveJudging& judging) {
  // Without a doubt level, a fixed slack decides. The tiny extra margin keeps a rate lying on the
  // bound from failing through rounding.
  if (judging.doubt <= 0) return s.passRate < bound - judging.slack - 1e-9;
  // Counts as below when so few wins would be rarer than the doubt level for a player at the
  // bound. Against 0.5 with doubt 0.05, 2 wins of 10 have a chance of 56/1024 = 0.055 and pass,
  // while 1 win has 11/1024 = 0.011 and is reported.
  return s.runs > 0 && s.passRate < bound && BinomialTail(s.wins, s.runs, bound, true) < judging.doubt;
}

bool PassRateAbove(const LevelSummary& s, double bound, const CurveJudging& judging) {
  if (judging.doubt <= 0) return s.passRate > bound + judging.slack + 1e-9;
  // The mirror of PassRateBelow, using the chance of this many wins or more: against 0.5 with
  // doubt 0.05, 8 wins of 10 pass and 9 are reported.
  return s.runs > 0 && s.passRate > bound && BinomialTail(s.wins, s.runs, bound, false) < judging.doubt;
}

// The return value tells whether the curve file could be used, not whether the levels meet it:
// misses are added to problems and the result is still true, so a caller has to look at both.
bool CheckCurve(const std::vector<LevelSummary>& rows, const std::string& curvePath, const CurveJudging& judging,
                std::vector<std::string>& problems) {
  std::string error;
  auto doc = ParseDataFile(curvePath, error);
  if (!doc) {
    problems.push_back(curvePath + ": " + error);
    return false;
  }
  const DataNode& root = doc->Root();
  if (!root.Is(DataNode::Kind::Object)) {
    problems.push_back(curvePath + ": not an object with rules");
    return false;
  }
  for (const std::string& key : root.Keys())
    if (key != "about" && key != "rules") {
      problems.push_back(curvePath + ": unknown key '" + key + "' (about, rules)");
      return false;
    }
  const DataNode* ruleList = root.Get("rules");
  if (!ruleList || !ruleList->Is(DataNode::Kind::Array)) {
    problems.push_back(curvePath + ": rules: missing or not a list");
    return false;
  }
  // The rules are read in full before any is applied, so a mistake in the last one leaves no
  // half-finished judgement in problems.
  std::vector<CurveRule> rules;
  for (size_t i = 0; i < ruleList->Size(); ++i) {
    CurveRule r;
    r.where = curvePath + ": rules/" + std::to_string(i);
    std::string why;
    if (!ReadRule(ruleList->At(i), r, why)) {
      problems.push_back(r.where + ": " + why);
      return false;
    }
    rules.push_back(r);
  }
  char buf[400];
  for (const CurveRule& r : rules) {
    int matched = 0;
    for (const LevelSummary& s : rows) {
      // Rules count levels from 1, the rows from 0.
      int level = s.level + 1;
      if (s.profile != r.profile || level < r.lo || level > r.hi) continue;
      ++matched;
      std::string who = r.profile + " level " + std::to_string(level) + " (" + s.scene + ")";
      if (r.minPass >= 0 && PassRateBelow(s, r.minPass, judging)) {
        std::snprintf(buf, sizeof buf, "%s: pass rate %.0f%% (%d of %d) is below %.0f%%", who.c_str(),
                      s.passRate * 100, s.wins, s.runs, r.minPass * 100);
        problems.push_back(buf);
      }
      // A ceiling is a hard limit (the idle player must lose every play): no slack, no doubt.
      if (r.maxPass >= 0 && s.passRate > r.maxPass) {
        std::snprintf(buf, sizeof buf, "%s: pass rate %.0f%% (%d of %d) is above %.0f%%", who.c_str(),
                      s.passRate * 100, s.wins, s.runs, r.maxPass * 100);
        problems.push_back(buf);
      }
      if (!r.pass.empty()) {
        double want = r.pass[static_cast<size_t>(level - r.lo)];
        // The band is cut to possible rates: a wanted 0.95 with tolerance 0.1 allows 0.85 to 1,
        // not 1.05.
        double lo = std::max(0.0, want - r.tolerance), hi = std::min(1.0, want + r.tolerance);
        if (PassRateBelow(s, lo, judging) || PassRateAbove(s, hi, judging)) {
          std::snprintf(buf, sizeof buf, "%s: pass rate %.0f%% (%d of %d) is off the curve's %.0f%% by more than %.0f%%",
                        who.c_str(), s.passRate * 100, s.wins, s.runs, want * 100, r.tolerance * 100);
          problems.push_back(buf);
        }
      }
      // Failed plays also make wins smaller than runs, but loseMax is 0 when no play was lost, so
      // they do not trip this bound by themselves.
      if (r.maxLoseSeconds >= 0 && s.wins < s.runs && s.loseMax > r.maxLoseSeconds) {
        std::snprintf(buf, sizeof buf, "%s: a loss took %.1f s, more than %.0f s", who.c_str(), s.loseMax,
                      r.maxLoseSeconds);
        problems.push_back(buf);
      }
      // Without a win the median is 0 and would look like a win that came too fast.
      if (r.winLo >= 0 && s.wins > 0 && (s.winMedian < r.winLo || s.winMedian > r.winHi)) {
        std::snprintf(buf, sizeof buf, "%s: the median win takes %.2f s, outside %.0f-%.0f s", who.c_str(), s.winMedian,
                      r.winLo, r.winHi);
        problems.push_back(buf);
      }
      // Reported whichever bounds the rule sets, so a level covered by two rules is named twice.
      if (s.failedRuns > 0)
        problems.push_back(who + ": " + std::to_string(s.failedRuns) + " plays did not end (" + s.problem + ")");
    }
    // A rule that judged nothing says nothing about the curve: the report left it out.
    if (matched == 0) {
      std::string levels = r.hasLevels ? " levels " + std::to_string(r.lo) + "-" + std::to_string(r.hi) : "";
      problems.push_back(r.where + " (" + r.profile + levels + "): matched no play");
    }
  }
  return true;
}
