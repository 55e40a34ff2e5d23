// levelreport: plays every level of the sequence headless, several times per bot profile, in
// parallel processes, and prints per level the pass rate, the median and 90th-percentile
// times to win and to lose, the throws per kill and the items left; writes the same as CSV
// and an SVG chart of the pass rate per level and profile. With --curve it also checks the
// result against a target curve and exits non-zero on any miss.
#include "LevelReport.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "BotSkill.h"

namespace {

const char* const Usage =
    "usage: levelreport [options]\n"
    "  --levels A-B     levels to play, 1-based (default: the whole sequence)\n"
    "  --seeds N        plays per level and profile, seeds 1..N (default 20)\n"
    "  --bot LIST       profiles, comma-separated (default novice,casual,expert,idle);\n"
    "                   any of novice, casual, expert, idle, machine\n"
    "  --jobs N         plays at once (default: the number of cores)\n"
    "  --csv PATH       CSV output (default levelreport.csv)\n"
    "  --svg PATH       SVG chart (default levelreport.svg)\n"
    "  --plays PATH     also every play on a line of its own, as CSV, with its body hash\n"
    "  --data DIR       level data folder (default data)\n"
    "  --curve FILE     check the result against a target curve; exit 1 on a miss\n"
    "  --screen WxH     the screen every play is played on (default 1080x1920, 9:16)\n"
    "  --slack X        widen the curve's pass-rate bounds by X (0..1, default 0)\n"
    "  --doubt P        fail a pass-rate bound only when the plays could come out that\n"
    "                   far past it less often than P (default 0: compare the rates)\n";

bool ParseInt(const std::string& s, long lo, long hi, long& out) {
  if (s.empty()) return false;
  errno = 0;
  char* end = nullptr;
  out = std::strtol(s.c_str(), &end, 10);
  return errno == 0 && *end == '\0' && out >= lo && out <= hi;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "levelreport: %s (see levelreport --help)\n", message.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string data = "data", csv = "levelreport.csv", svg = "levelreport.svg", curve, levels, playsPath;
  std::vector<std::string> profiles;
  long seeds = 20, jobs = sysconf(_SC_NPROCESSORS_ONLN);
  double slack = 0, doubt = 0;
  PlaySetup setup;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(Usage, stdout);
      return 0;
    }
    if (i + 1 >= argc) return Fail("option " + a + " needs a value, or is unknown");
    std::string v = argv[++i];
    if (a == "--levels") {
      levels = v;
    } else if (a == "--seeds") {
      if (!ParseInt(v, 1, 100000, seeds)) return Fail("--seeds: '" + v + "' is not a count");
    } else if (a == "--jobs") {
      if (!ParseInt(v, 1, 1024, jobs)) return Fail("--jobs: '" + v + "' is not a count");
    } else if (a == "--bot") {
      size_t at = 0;
      while (at <= v.size()) {
        size_t comma = v.find(',', at);
        std::string name = v.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        at = comma == std::string::npos ? v.size() + 1 : comma + 1;
        BotSkill skill;
        if (!BotSkill::FromName(name, skill)) return Fail("--bot: unknown profile '" + name + "'");
        profiles.push_back(name);
      }
    } else if (a == "--csv") {
      csv = v;
    } else if (a == "--svg") {
      svg = v;
    } else if (a == "--plays") {
      playsPath = v;
    } else if (a == "--data") {
      data = v;
    } else if (a == "--curve") {
      curve = v;
    } else if (a == "--screen") {
      long w = 0, h = 0;
      size_t x = v.find('x');
      if (x == std::string::npos || !ParseInt(v.substr(0, x), 64, 16384, w) || !ParseInt(v.substr(x + 1), 64, 16384, h))
        return Fail("--screen: '" + v + "' is not a size WxH from 64x64 to 16384x16384");
      setup.screen.width = static_cast<int>(w);
      setup.screen.height = static_cast<int>(h);
    } else if (a == "--doubt") {
      char* end = nullptr;
      doubt = std::strtod(v.c_str(), &end);
      if (*end || !(doubt >= 0 && doubt < 1)) return Fail("--doubt: '" + v + "' is not a chance from 0 to below 1");
    } else if (a == "--slack") {
      char* end = nullptr;
      slack = std::strtod(v.c_str(), &end);
      if (*end || !(slack >= 0 && slack <= 1)) return Fail("--slack: '" + v + "' is not a number in 0..1");
    } else {
      return Fail("unknown option '" + a + "'");
    }
  }
  if (profiles.empty()) profiles = {"novice", "casual", "expert", "idle"};
  int count = SequenceLength(data);
  if (count <= 0) {
    std::fprintf(stderr, "levelreport: %s/levels/sequence.json: no level sequence to play\n", data.c_str());
    return 1;
  }
  int first = 1, last = count;
  if (!levels.empty()) {
    int a = 0, b = 0;
    char dash = 0;
    int n = std::sscanf(levels.c_str(), "%d%c%d", &a, &dash, &b);
    if (n == 1) b = a;
    if (!(n == 1 || (n == 3 && dash == '-')) || a < 1 || b < a || b > count)
      return Fail("--levels: '" + levels + "' is not A-B within 1-" + std::to_string(count));
    first = a;
    last = b;
  }

  std::vector<LevelPlay> plays = PlanPlays(profiles, first - 1, last - 1, static_cast<int>(seeds));
  auto t0 = std::chrono::steady_clock::now();
  setup.data = data;
  PlayLevels(plays, static_cast<int>(jobs), setup);
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

  std::vector<LevelSummary> rows = Summarise(plays);
  WriteTable(rows, std::cout);
  int stuck = 0;
  for (const LevelPlay& p : plays) stuck += p.stuck ? 1 : 0;
  if (stuck) {
    std::cout << "\n";
    WriteStuck(plays, std::cout);
  }
  std::cout.flush();
  bool ok = true;
  if (!playsPath.empty() && !WritePlays(plays, playsPath)) {
    std::fprintf(stderr, "levelreport: %s: cannot be written\n", playsPath.c_str());
    ok = false;
  }
  if (!WriteCsv(rows, csv)) {
    std::fprintf(stderr, "levelreport: %s: cannot be written\n", csv.c_str());
    ok = false;
  }
  if (!WriteSvg(rows, svg)) {
    std::fprintf(stderr, "levelreport: %s: cannot be written\n", svg.c_str());
    ok = false;
  }
  std::printf(
      "\nlevelreport: %zu plays (%d levels x %zu profiles x %ld seeds, %d stuck) on a %dx%d screen in %.1f s wall on "
      "%ld processes; wrote %s and %s\n",
      plays.size(), last - first + 1, profiles.size(), seeds, stuck, setup.screen.width ? setup.screen.width : 1080,
      setup.screen.height ? setup.screen.height : 1920, wall, jobs, csv.c_str(), svg.c_str());
  if (!curve.empty()) {
    std::vector<std::string> problems;
    CurveJudging judging;
    judging.slack = slack;
    judging.doubt = doubt;
    if (!CheckCurve(rows, curve, judging, problems)) {
      std::fprintf(stderr, "levelreport: %s\n", problems.front().c_str());
      return 1;
    }
    for (const std::string& p : problems) std::printf("curve: %s\n", p.c_str());
    if (problems.empty()) std::printf("levelreport: the curve in %s holds\n", curve.c_str());
    if (!problems.empty()) ok = false;
  }
  return ok ? 0 : 1;
}
