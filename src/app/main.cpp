// The game: parses the command line and plays, in a window when there is a display, else
// headless with the bot, printing one line per level that ended.

#include <stdlib.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "CommandLine.h"
#include "GameRun.h"
#include "LevelReport.h"
#include "ReportStars.h"
#include "Replay.h"
#include "StartViewCheck.h"
#include "app/Registration.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/data/Checker.h"
#include "platform/window/WindowSystem.h"

namespace {

// A screenshot asked for and never taken (the run ended before its frame) fails the run:
// otherwise the caller finds no picture and a success.
std::string MissedScreenshot(GameRun& run, const GameOptions& o) {
  // A run with a problem of its own is left to main, which reports that instead.
  if (o.screenshot.empty() || !run.Problem().empty()) return {};
  const WindowSystem* window = run.GetEngine().FindSystem<WindowSystem>();
  if (window && window->ScreenshotDone()) return {};
  std::string why =
      "the run ended at frame " + std::to_string(run.FrameCount()) + ", before frame " + std::to_string(o.frames);
  // Names the limit that cut the run short: with --levels 1 and --frames 500, a run over at frame
  // 300 is said to have ended before frame 500, when --levels 1 was reached.
  if (o.levels >= 0 && static_cast<int>(run.Results().size()) >= o.levels)
    why += ", when --levels " + std::to_string(o.levels) + " was reached";
  return "no screenshot written to '" + o.screenshot + "': " + why;
}

// The log prints every error as it happens: a run that stopped on one of them (a broken data
// file) says it once, not twice.
bool AlreadyPrinted(const std::string& problem) {
  // Only an exact match of the text counts, and Info entries are passed over; a problem worded
  // differently in the log is printed again.
  for (const Log::Entry& e : Log::Entries())
    if (e.level != Log::Level::Info && e.text == problem) return true;
  return false;
}

// A variable that is set but empty counts as no display.
bool DisplayAvailable() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

// The largest window or screenshot side: a 4096 x 4096 picture is 64 MiB to read back and
// encode; 16384 x 16384 took minutes and gigabytes.
constexpr unsigned long long kMostPixels = 4096;

struct Command {
  GameOptions game;
  bool headless = false;
  bool botChosen = false;
  bool check = false;
  std::string checkDir;
  std::string replayPath;
  std::string replayScratch;
};

// A value option read by `read`, which returns why it refuses a value ("" when it takes it).
// Options run in the order given, so a later one overrides an earlier one as it reads.
template <typename Read>
CLI::Option* AddValue(CLI::App& app, const std::string& flag, const std::string& type, const std::string& help,
                      Read read) {
  return app
      .add_option_function<std::string>(
          flag,
          [flag, read](const std::string& v) {
            if (std::string why = read(v); !why.empty()) throw CLI::ValidationError(flag, why);
          },
          help)
      ->type_name(type)
      ->trigger_on_parse();
}

// A path option: anything but the empty text.
CLI::Option* AddPath(CLI::App& app, const std::string& flag, const std::string& help, std::string& to) {
  return AddValue(app, flag, "PATH", help, [&to](const std::string& v) -> std::string {
    if (v.empty()) return "the path is empty";
    to = v;
    return "";
  });
}

// Returns -1 to go on, else the exit code.
int ParseArgs(int argc, char** argv, Command& c) {
  GameOptions& o = c.game;
  CLI::App app(
      "The game: plays in a window when there is a display, else headless with the bot, printing one\n"
      "line per level that ended.",
      "beamgame");
  app.set_help_flag("-h,--help", "show this text");
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)->disable_flag_override();
  app.get_formatter()->column_width(28);
  app.add_flag("--headless", c.headless,
               "no window and no sound device; a fixed frame time (the default\n"
               "without a display: DISPLAY and WAYLAND_DISPLAY unset)");
  auto chooseBot = [&c, &o](GameOptions::BotMode mode) {
    o.bot = mode;
    c.botChosen = true;
  };
  app.add_flag_callback(
         "--autoplay", [chooseBot] { chooseBot(GameOptions::BotMode::Play); },
         "the bot plays (the default when headless)")
      ->trigger_on_parse();
  app.add_flag_callback(
         "--idle", [chooseBot] { chooseBot(GameOptions::BotMode::Idle); },
         "the bot starts each level and then does nothing (it loses;\n"
         "the first level waits for a first take)")
      ->trigger_on_parse();
  app.add_flag("--debug", o.debug,
               "show the testers' panel (restart, next, previous, restore items,\n"
               "restart the whole game) and the frame counter");
  AddValue(app, "--bot", "PROFILE",
           "the bot plays with a player's skill: novice, casual, expert,\n"
           "idle (the same as --idle) or machine (no human limits, the default)",
           [&o, chooseBot](const std::string& v) -> std::string {
             bool skillGiven = o.skill.name.find('+') != std::string::npos;
             if (!BotSkill::FromName(v, o.skill))
               return "unknown profile '" + v + "' (novice, casual, expert, idle, machine)";
             chooseBot(o.skill.idle ? GameOptions::BotMode::Idle : GameOptions::BotMode::Play);
             return skillGiven ? "it must come before --bot-skill" : "";
           });
  AddValue(app, "--bot-skill", "LIST",
           "explicit skill parameters over the profile, key=value,...:\n"
           "reaction (s), choice (s), aim (degrees), drag (pixels/s),\n"
           "tolerance (degrees), early (chance), behind (chance)",
           [&o, chooseBot](const std::string& v) {
             std::string error;
             if (!o.skill.Apply(v, error)) return error;
             chooseBot(o.bot == GameOptions::BotMode::None ? GameOptions::BotMode::Play : o.bot);
             return std::string();
           });
  AddValue(app, "--level", "K",
           "start at level K (1 = the first of the sequence); stored as\n"
           "the current level",
           [&o](const std::string& v) -> std::string {
             unsigned long long n = 0;
             if (!ReadWholeNumber(v, 1, 100000, n)) return "'" + v + "' is not a level number (1 or more)";
             o.startLevel = static_cast<int>(n - 1);
             return "";
           });
  AddValue(app, "--levels", "N", "stop once N levels have ended (headless default 3)",
           [&o](const std::string& v) -> std::string {
             unsigned long long n = 0;
             if (!ReadWholeNumber(v, 0, 1000000, n)) return "'" + v + "' is not a level count";
             o.levels = static_cast<long long>(n);
             return "";
           });
  AddValue(app, "--frames", "N", "stop after N frames", [&o](const std::string& v) -> std::string {
    unsigned long long n = 0;
    if (!ReadWholeNumber(v, 0, 100000000, n)) return "'" + v + "' is not a frame count";
    o.frames = static_cast<long long>(n);
    return "";
  });
  AddValue(app, "--seed", "S", "seed of the shared random generator (default 1)",
           [&o](const std::string& v) -> std::string {
             unsigned long long n = 0;
             if (!ReadWholeNumber(v, 0, UINT64_MAX, n)) return "'" + v + "' is not a whole number";
             o.seed = n;
             return "";
           });
  AddPath(app, "--prefs",
          "preference file (default: $BEAMGAME_PREFS, else\n"
          "$XDG_CONFIG_HOME/beamgame/prefs.json, else ~/.config/beamgame/prefs.json)",
          o.prefs);
  AddPath(app, "--data", "level data folder (default: data)", o.data)->type_name("DIR");
  CLI::Option* check = app.add_option("--check", c.checkDir,
                                      "check the level data (default: the data folder) and exit;\n"
                                      "prints each problem, exits non-zero on any")
                           ->expected(0, 1)
                           ->type_name("[DIR]");
  AddPath(app, "--record-replay",
          "write the run's replay (its seed, start and input) to PATH\n"
          "when it ends",
          o.recordReplay);
  AddPath(app, "--replay",
          "play a replay back, in a window or headless, and check that\n"
          "it ends with the body hash it recorded (exit 1 if not); it\n"
          "refuses one from another build or data",
          c.replayPath);
  AddPath(app, "--record-audio", "write the sound mix to a WAV file", o.recordAudio);
  AddPath(app, "--screenshot",
          "save frame N (--frames N, default 120) as PNG and exit;\n"
          "works headless through an offscreen context; a run that\n"
          "ends before frame N (see --levels) fails",
          o.screenshot);
  app.add_option("--upgrades", o.upgrades,
                 "start with the shop's upgrades: max (each at its top level) or\n"
                 "id=level,... (stored in the preferences like bought ones)")
      ->type_name("LIST");
  app.add_option("--show-panel", o.showPanel,
                 "open the panel of that name (SettingsPanel, LevelMapPanel,\n"
                 "ShopPanel) 30 frames before frame N, for a screenshot of it;\n"
                 "names after it, comma-separated, are its buttons to press\n"
                 "(ShopPanel,UpgradesTab)")
      ->type_name("NAME");
  AddValue(app, "--screen", "WxH",
           "the window's (or screenshot's) size in pixels (default 540x960);\n"
           "headless, the screen the bot sees (default 1080x1920)",
           [&o](const std::string& v) -> std::string {
             unsigned long long w = 0, h = 0;
             size_t x = v.find('x');
             if (x == std::string::npos || !ReadWholeNumber(v.substr(0, x), 64, kMostPixels, w) ||
                 !ReadWholeNumber(v.substr(x + 1), 64, kMostPixels, h))
               return "'" + v + "' is not a size WxH from 64x64 to " + std::to_string(kMostPixels) + "x" +
                      std::to_string(kMostPixels);
             o.screenWidth = static_cast<int>(w);
             o.screenHeight = static_cast<int>(h);
             return "";
           });
  if (int code = ParseCommandLine(app, argc, argv); code >= 0) return code;
  c.check = check->count() > 0;
  return -1;
}

int RunCheck(const std::string& dir) {
  int rc = 0;
  {
    Engine engine;
    Log::SetEcho(false, false);
    rc = CheckDataFolder(dir, std::cout);
  }
  if (rc == 0) rc = ReportStartViews(dir, std::cout);
  if (rc == 0) std::printf("beamgame: %s: no problems\n", dir.c_str());
  return rc;
}

// Plays a level's kept best run in a window: what came before the level in its session runs
// undrawn, the level as it was played is shown, and a press ends it early.
void WatchBestRun(const std::string& path, long long watchFrom, const GameOptions& game) {
  auto replay = std::make_shared<Replay>();
  std::string error;
  if (!ReadReplayFile(path, *replay, error) || !ReplayFits(*replay, game.data, error)) {
    std::fprintf(stderr, "beamgame: best run %s: %s\n", path.c_str(), error.c_str());
    return;
  }
  GameOptions o;
  o.window = true;
  o.data = game.data;
  o.msaaSamples = game.msaaSamples;
  o.shadows = game.shadows;
  o.replay = replay;
  o.seed = replay->seed;
  o.debug = replay->debug;
  o.screenWidth = replay->screenWidth;
  o.screenHeight = replay->screenHeight;
  o.watchFrom = watchFrom;
  // Watching is no play: what it would write goes to a scratch folder.
  char scratch[] = "/tmp/beamgame-watch-XXXXXX";
  if (::mkdtemp(scratch)) o.persistentDataPath = scratch;
  {
    GameRun run(o);
    if (run.Start(error))
      run.RunToEnd();
    else
      std::fprintf(stderr, "beamgame: best run %s: %s\n", path.c_str(), error.c_str());
    run.Finish();
  }
  std::error_code ec;
  if (!o.persistentDataPath.empty()) std::filesystem::remove_all(o.persistentDataPath, ec);
}

}  // namespace

int main(int argc, char** argv) {
  RegisterAllComponents();
  Command c;
  if (int code = ParseArgs(argc, argv, c); code >= 0) return code;
  if (c.check) return RunCheck(c.checkDir.empty() ? c.game.data : c.checkDir);

  GameOptions& o = c.game;
  o.window = !c.headless && DisplayAvailable();
  if (!c.replayPath.empty()) {
    auto replay = std::make_shared<Replay>();
    std::string error;
    if (!ReadReplayFile(c.replayPath, *replay, error)) {
      std::fprintf(stderr, "beamgame: %s\n", error.c_str());
      return 1;
    }
    if (!ReplayFits(*replay, o.data, error)) {
      std::fprintf(stderr, "beamgame: replay %s: refused: %s\n", c.replayPath.c_str(), error.c_str());
      return 1;
    }
    // The replay says how the run starts and how long it lasts. Watching it is no play: what
    // the run would write to the player's data folder (analytics outboxes) goes to a scratch
    // folder dropped at the end.
    char scratch[] = "/tmp/beamgame-replay-XXXXXX";
    if (::mkdtemp(scratch)) c.replayScratch = o.persistentDataPath = scratch;
    o.replay = replay;
    o.seed = replay->seed;
    o.debug = replay->debug;
    o.bot = GameOptions::BotMode::None;
    o.levels = -1;
    if (o.window || !o.screenshot.empty()) {
      o.screenWidth = replay->screenWidth;
      o.screenHeight = replay->screenHeight;
    }
  } else if (!o.window) {
    // Nobody can touch a headless game: the bot plays a few levels unless told otherwise.
    if (!c.botChosen) o.bot = GameOptions::BotMode::Play;
    if (o.levels < 0 && o.frames < 0) o.levels = 3;
  }
  if (!o.screenshot.empty() && o.frames < 0) o.frames = 120;
  // A person playing in a window keeps the best run of each level to watch from the map.
  o.keepBestRuns = o.window && !o.replay && o.bot == GameOptions::BotMode::None && o.screenshot.empty();
  // Past the sequence the level would wrap round to the first without a word.
  if (o.startLevel >= 0) {
    const int length = SequenceLength(o.data);
    if (length > 0 && o.startLevel >= length)
      return UsageError("beamgame", "--level: '" + std::to_string(o.startLevel + 1) +
                                        "' is past the last level (the sequence has " + std::to_string(length) + ")");
  }

  if (!o.upgrades.empty() && !o.replay) {
    std::string line;
    if (!DescribeUpgrades(o.data, o.upgrades, line)) {
      if (line.rfind("--upgrades: ", 0) == 0) return UsageError("beamgame", line);
      std::fprintf(stderr, "beamgame: %s\n", line.c_str());
      return 1;
    }
  }

  // The game runs until it ends; a best run watched from the map ends it for a while.
  std::string watch;
  long long watchFrom = 0;
  for (;;) {
    if (!watch.empty()) {
      WatchBestRun(watch, watchFrom, o);
      watch.clear();
      o.startLevel = -1;
    }
    GameRun run(o);
    std::string error;
    if (!run.Start(error)) {
      if (!AlreadyPrinted(error)) std::fprintf(stderr, "beamgame: %s\n", error.c_str());
      return 1;
    }
    size_t printed = 0;
    while (run.Step()) {
      for (; printed < run.Results().size(); ++printed)
        std::printf("%s\n", GameRun::FormatRow(run.Results()[printed]).c_str()), std::fflush(stdout);
    }
    for (; printed < run.Results().size(); ++printed)
      std::printf("%s\n", GameRun::FormatRow(run.Results()[printed]).c_str());
    run.Finish();
    // The player asked to watch a kept best run: it plays in the window, then the game
    // starts again where the player is.
    if (run.WatchRequest() >= 0 && run.Problem().empty()) {
      watch = run.WatchPath();
      watchFrom = run.WatchFrom();
      continue;
    }
    if (!o.window || o.replay) {
      int won = 0;
      long long money = 0;
      for (const LevelResult& r : run.Results()) {
        won += r.won ? 1 : 0;
        money = r.money;
      }
      std::printf("beamgame: %zu levels ended, %d won, money %lld, %lld frames, seed %llu, bodies %016llx\n",
                  run.Results().size(), won, money, run.FrameCount(), static_cast<unsigned long long>(o.seed),
                  static_cast<unsigned long long>(run.BodiesHash()));
    }
    if (!run.Problem().empty()) {
      if (!AlreadyPrinted(run.Problem())) std::fprintf(stderr, "beamgame: %s\n", run.Problem().c_str());
      return 1;
    }
    if (!c.replayScratch.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(c.replayScratch, ec);
    }
    if (o.replay && run.Problem().empty()) {
      if (run.BodiesHash() != o.replay->bodies) {
        std::fprintf(stderr, "beamgame: replay %s: ended with bodies %016llx, not the recorded %016llx\n",
                     c.replayPath.c_str(), static_cast<unsigned long long>(run.BodiesHash()),
                     static_cast<unsigned long long>(o.replay->bodies));
        return 1;
      }
      std::printf("beamgame: replay %s: bodies %016llx as recorded\n", c.replayPath.c_str(),
                  static_cast<unsigned long long>(run.BodiesHash()));
    }
    if (std::string missed = MissedScreenshot(run, o); !missed.empty()) {
      std::fprintf(stderr, "beamgame: %s\n", missed.c_str());
      return 1;
    }
    // An error the game played on past (a broken file it did without, an output it could not
    // write) still fails the run: it was printed, and a script must not take the run for clean.
    if (Log::ErrorCount() > 0) return 1;
    return 0;

  }
}
