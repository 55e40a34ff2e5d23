// levelreport: plays every level of the sequence headless, several times per bot profile, in
// parallel processes, and prints per level the pass rate, the median and 90th-percentile
// times to win and to lose, the throws per kill and the items left; writes the same as CSV
// and an SVG chart of the pass rate per level and profile. With --curve it also checks the
// result against a target curve and exits non-zero on any miss.
#include "LevelReport.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "BotSkill.h"
#include "CommandLine.h"
#include "LevelShards.h"
#include "PlayReplays.h"
#include "ReportStars.h"
#include "app/Registration.h"
#include "platform/core/TextList.h"

// Reads the options, builds the full plan of plays, then takes one of three ways: play it all,
// play one shard of it and stop after writing that shard, or read the plays back from shard files.
// The full and merged runs share the reporting that follows. Bad options end through UsageError or
// ParseCommandLine, while failures and curve misses give 1. Options and folders are checked before
// the first play, because the plays are the slow part.
int main(int argc, char** argv) {
  RegisterAllComponents();
  std::string data = "data", csv = "levelreport.csv", svg = "levelreport.svg", curve, levels, playsPath;
  std::vector<std::string> profiles, mergePaths;
  std::string shardText;
  unsigned long long seeds = 20, jobs = static_cast<unsigned long long>(sysconf(_SC_NPROCESSORS_ONLN));
  double slack = 0, doubt = 0;
  PlaySetup setup;
  PlayReplays replays{"levelreport-replays", false};
  CLI::App app(
      "Plays every level headless with bots of several skills and reports how hard\n"
      "each one is.",
      "levelreport");
  app.set_help_flag("-h,--help", "show this text");
  // By default a repeated option keeps its last value, so --seeds 5 --seeds 9 plays 9. --bot and
  // --merge gather values instead and override this in their own ways.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.get_formatter()->column_width(22);
  // A count option: a whole number from lo to hi.
  auto addCount = [&app](const std::string& flag, unsigned long long lo, unsigned long long hi, unsigned long long& to,
                         const std::string& help) {
    app.add_option_function<std::string>(
           flag,
           [flag, lo, hi, &to](const std::string& v) {
             if (!ReadWholeNumber(v, lo, hi, to)) throw CLI::ValidationError(flag, "'" + v + "' is not a count");
           },
           help)
        ->type_name("N");
  };
  app.add_option("--levels", levels, "levels to play, 1-based (default: the whole sequence)")->type_name("A-B");
  addCount("--seeds", 1, 100000, seeds, "plays per level and profile, seeds 1..N (default 20)");
  app.add_option_function<std::string>(
         "--bot",
         [&profiles](const std::string& v) {
           // With trigger_on_parse this runs at each --bot on the line, which is how a second one
           // adds to `profiles` rather than replacing it. The list stays empty until the first, so
           // the default set can be filled in after parsing.
           for (const std::string& name : SplitList(v)) {
             BotSkill skill;
             if (!BotSkill::FromName(name, skill))
               throw CLI::ValidationError("--bot", "unknown profile '" + name + "'");
             profiles.push_back(name);
           }
         },
         "profiles, comma-separated (default novice,casual,expert,idle);\n"
         "any of novice, casual, expert, idle, machine; given again, adds")
      ->type_name("LIST")
      ->trigger_on_parse();
  addCount("--jobs", 1, 1024, jobs, "plays at once (default: the number of cores)");
  app.add_option("--csv", csv, "CSV output (default levelreport.csv)")->type_name("PATH");
  app.add_option("--svg", svg, "SVG chart (default levelreport.svg)")->type_name("PATH");
  app.add_option("--plays", playsPath, "also every play on a line of its own, as CSV, with its body hash")
      ->type_name("PATH");
  app.add_option("--data", data, "level data folder (default data)")->type_name("DIR");
  app.add_option("--curve", curve, "check the result against a target curve; exit 1 on a miss")->type_name("FILE");
  app.add_option_function<std::string>(
         "--slack",
         [&slack](const std::string& v) {
           char* end = nullptr;
           slack = std::strtod(v.c_str(), &end);
           // strtod stops at the first character it cannot use, so *end catches "0.1x". Empty text
           // needs its own test because there *end is already the terminator. The range is written
           // as a negated condition so that "nan", which strtod accepts, is refused too.
           if (v.empty() || *end || !(slack >= 0 && slack <= 1))
             throw CLI::ValidationError("--slack", "'" + v + "' is not a number in 0..1");
         },
         "widen the curve's pass-rate bounds by X (0..1, default 0)")
      ->type_name("X");
  app.add_option("--shard", shardText,
                 "play only every N-th play, from the K-th, and write them to --csv\n"
                 "(default levelreport.K-of-N.csv) for --merge")
      ->type_name("K/N");
  // TakeAll is needed to keep every file, given the default of keeping the last. It excludes
  // --shard because a merge plays nothing.
  app.add_option("--merge", mergePaths, "join the shard files of one plan into its table, CSV and chart")
      ->type_name("FILE...")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->excludes("--shard");
  app.add_option_function<std::string>(
         "--doubt",
         [&doubt](const std::string& v) {
           char* end = nullptr;
           doubt = std::strtod(v.c_str(), &end);
           // Parsed as --slack is, NaN included, except that 1 itself is out of range.
           if (v.empty() || *end || !(doubt >= 0 && doubt < 1))
             throw CLI::ValidationError("--doubt", "'" + v + "' is not a chance from 0 to below 1");
         },
         "fail a pass-rate bound only when the plays could come out that\n"
         "far past it less often than P (default 0: compare the rates)")
      ->type_name("P");
  app.add_option_function<std::string>(
         "--screen",
         [&setup](const std::string& v) {
           unsigned long long w = 0, h = 0;
           size_t x = v.find('x');
           if (x == std::string::npos || !ReadWholeNumber(v.substr(0, x), 64, 16384, w) ||
               !ReadWholeNumber(v.substr(x + 1), 64, 16384, h))
             throw CLI::ValidationError("--screen", "'" + v + "' is not a size WxH from 64x64 to 16384x16384");
           // The size is stored only once both halves are valid. A width of 0 therefore means that
           // no --screen was given, which the plan text and the closing line test for.
           setup.screen.width = static_cast<int>(w);
           setup.screen.height = static_cast<int>(h);
         },
         "the screen every play is played on (default 1080x1920, 9:16)")
      ->type_name("WxH");
  app.add_option("--replays", replays.dir,
                 "keep the replay of every lost or stuck play here, one file per play\n"
                 "(default levelreport-replays; empty: none)")
      ->type_name("DIR");
  app.add_flag("--all-replays", replays.all, "keep the replay of every play, won ones too");
  app.add_option("--upgrades", setup.upgrades,
                 "play with the shop's upgrades: max (each at its top level) or\n"
                 "id=level,... (default: none, as a new player)")
      ->type_name("LIST");
  // A code of 0 or more ends the program with that exit status; a negative one means carry on.
  if (int code = ParseCommandLine(app, argc, argv); code >= 0) return code;
  ShardSpec shard;
  if (!shardText.empty() && !ParseShard(shardText, shard))
    return UsageError("levelreport", "--shard: '" + shardText + "' is not K/N with 1 <= K <= N");
  // Gives each shard its own file, so that several run in one folder do not overwrite each other
  // or the full report's CSV: --shard 2/4 writes levelreport.2-of-4.csv.
  if (shard.n && csv == "levelreport.csv")
    csv = "levelreport." + std::to_string(shard.k) + "-of-" + std::to_string(shard.n) + ".csv";

  // The idle player too: the curve holds it to every level.
  if (profiles.empty()) profiles = {"novice", "casual", "expert", "idle"};
  int count = SequenceLength(data);
  // A merge may go on without a sequence, since its plays come from the shard files.
  if (count <= 0 && mergePaths.empty()) {
    std::fprintf(stderr, "levelreport: %s/levels/sequence.json: no level sequence to play\n", data.c_str());
    return 1;
  }
  int first = 1, last = count;
  if (!levels.empty()) {
    int a = 0, b = 0;
    char dash = 0;
    // "3-7" fills three fields and "5" only one, which stands for 5-5. "3-" fills two and is
    // refused. The numbers are 1-based here, and PlanPlays is given them less one.
    int n = std::sscanf(levels.c_str(), "%d%c%d", &a, &dash, &b);
    if (n == 1) b = a;
    if (!(n == 1 || (n == 3 && dash == '-')) || a < 1 || b < a || b > count)
      return UsageError("levelreport", "--levels: '" + levels + "' is not A-B within 1-" + std::to_string(count));
    first = a;
    last = b;
  }

  std::string upgradesLine;
  if (!setup.upgrades.empty() && !DescribeUpgrades(data, setup.upgrades, upgradesLine)) {
    // Only a fault in the list itself carries this prefix and counts as a usage error; a shop that
    // cannot be loaded is an ordinary failure.
    if (upgradesLine.rfind("--upgrades: ", 0) == 0) return UsageError("levelreport", upgradesLine);
    std::fprintf(stderr, "levelreport: %s\n", upgradesLine.c_str());
    return 1;
  }

  std::vector<LevelPlay> plays = PlanPlays(profiles, first - 1, last - 1, static_cast<int>(seeds));
  // Describes the plan in words for the closing lines and the shard files. Upgrades and screen
  // appear only when they were set, so a run with the defaults has the shorter text.
  std::string plan = "levels " + std::to_string(first) + "-" + std::to_string(last) + ", seeds " +
                     std::to_string(seeds) + ", profiles";
  for (const std::string& p : profiles) plan += " " + p;
  if (!setup.upgrades.empty()) plan += ", upgrades " + setup.upgrades;
  if (setup.screen.width)
    plan += ", screen " + std::to_string(setup.screen.width) + "x" + std::to_string(setup.screen.height);
  // Taken before TakeShard cuts `plays` down, because the shard file and its closing line also
  // need the size of the whole plan. Ten levels, four profiles and 20 seeds make 800.
  const size_t planSize = plays.size();
  std::vector<size_t> places;
  if (!mergePaths.empty()) {
    std::string error;
    if (!ReadShards(mergePaths, plays, plan, error)) {
      std::fprintf(stderr, "levelreport: %s\n", error.c_str());
      return 1;
    }
  } else {
    // `places` is filled here and goes to WriteShard along with the shard's plays.
    plays = TakeShard(plays, shard, places);
  }
  if (!replays.dir.empty() && mergePaths.empty()) {
    // Done before playing, so that a folder that cannot be made fails at once and not after a long
    // run. One that already exists is no error.
    std::error_code ec;
    std::filesystem::create_directories(replays.dir, ec);
    if (ec) {
      std::fprintf(stderr, "levelreport: %s: cannot create the replay folder (%s)\n", replays.dir.c_str(),
                   ec.message().c_str());
      return 1;
    }
  }
  // Must come before PlayLevels, which is not handed the replay settings itself.
  SetPlayReplays(replays);
  setup.data = data;
  ProcessUse use;
  // In a merge `use` keeps its initial value; the merge's closing line prints neither the wall
  // time nor the use.
  if (mergePaths.empty()) use = PlayLevels(plays, static_cast<int>(jobs), setup);
  // The machine's load beside the processes' use: on a shared machine the plays wait for CPUs.
  double load[1] = {0};
  // getloadavg returns how many samples it got, or -1 when there are none, in which case the load
  // is left out of the text.
  const int loads = getloadavg(load, 1);
  char loadText[96] = "";
  if (loads == 1)
    std::snprintf(loadText, sizeof loadText, "; load %.1f on %ld cores", load[0], sysconf(_SC_NPROCESSORS_ONLN));
  const std::string busy = use.Describe() + loadText;
  const double wall = use.wall;
  // A shard stops here, without table, stars, chart or curve check: its share of the plays is too
  // partial to judge a level by. Those follow from --merge.
  if (shard.n) {
    if (!WriteShard(plays, places, planSize, plan, shard, csv)) {
      std::fprintf(stderr, "levelreport: %s: cannot be written\n", csv.c_str());
      return 1;
    }
    std::printf("levelreport: shard %d/%d, %zu of %zu plays (%s) in %.1f s wall, %s; wrote %s\n", shard.k, shard.n,
                plays.size(), planSize, plan.c_str(), wall, busy.c_str(), csv.c_str());
    return 0;
  }

  std::vector<LevelSummary> rows = Summarise(plays);
  if (!upgradesLine.empty()) std::cout << upgradesLine << "\n\n";
  WriteTable(rows, std::cout);
  int stuck = 0;
  for (const LevelPlay& p : plays) stuck += p.stuck ? 1 : 0;
  if (stuck) {
    std::cout << "\n";
    WriteStuck(plays, std::cout);
  }
  // The result is not used: unreadable star rules leave a line in the output but do not change the
  // exit code.
  WriteStarsAndMoney(plays, data, std::cout);
  // Puts the tables out ahead of the messages that follow through stdio.
  std::cout.flush();
  // A file that cannot be written does not stop the others from being tried; it only turns the
  // final exit code to 1.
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
  // Only for the closing line: `setup` keeps 0 for the default screen, so these numbers must match
  // the default that the --screen help gives.
  const int screenW = setup.screen.width ? setup.screen.width : 1080;
  const int screenH = setup.screen.height ? setup.screen.height : 1920;
  if (!mergePaths.empty())
    std::printf("\nlevelreport: %zu plays (%s, %d stuck) merged from %zu shards; wrote %s and %s\n", plays.size(),
                plan.c_str(), stuck, mergePaths.size(), csv.c_str(), svg.c_str());
  else
    std::printf(
        "\nlevelreport: %zu plays (%d levels x %zu profiles x %llu seeds, %d stuck) on a %dx%d screen in %.1f s wall, "
        "%s; wrote %s and %s\n",
        plays.size(), last - first + 1, profiles.size(), seeds, stuck, screenW, screenH, wall, busy.c_str(),
        csv.c_str(), svg.c_str());
  if (!curve.empty()) {
    std::vector<std::string> problems;
    CurveJudging judging;
    judging.slack = slack;
    judging.doubt = doubt;
    // False means the curve could not be checked at all, with the reason as the first problem.
    // True with problems listed means misses: each is printed and the exit code becomes 1. Slack
    // and doubt have no effect without --curve.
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
