// The game: parses the command line and plays, in a window when there is a display, else
// headless with the bot, printing one line per level that ended.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "GameRun.h"
#include "StartViewCheck.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/data/Checker.h"
#include "platform/window/WindowSystem.h"

namespace {

const char* const Usage =
    "usage: beamgame [options]\n"
    "  --help              show this text\n"
    "  --headless          no window and no sound device; a fixed frame time (the default\n"
    "                      without a display: DISPLAY and WAYLAND_DISPLAY unset)\n"
    "  --autoplay          the bot plays (the default when headless)\n"
    "  --idle              the bot starts each level and then does nothing (it loses;\n"
    "                      the first level waits for a first take)\n"
    "  --debug             show the testers' panel (restart, next, previous, restore items,\n"
    "                      restart the whole game) and the frame counter\n"
    "  --bot PROFILE       the bot plays with a player's skill: novice, casual, expert,\n"
    "                      idle (the same as --idle) or machine (no human limits, the default)\n"
    "  --bot-skill LIST    explicit skill parameters over the profile, key=value,...:\n"
    "                      reaction (s), choice (s), aim (degrees), drag (pixels/s),\n"
    "                      tolerance (degrees), early (chance), behind (chance)\n"
    "  --level K           start at level K (1 = the first of the sequence); stored as\n"
    "                      the current level\n"
    "  --levels N          stop once N levels have ended (headless default 3)\n"
    "  --frames N          stop after N frames\n"
    "  --seed S            seed of the shared random generator (default 1)\n"
    "  --prefs PATH        preference file (default: $BEAMGAME_PREFS, else\n"
    "                      $XDG_CONFIG_HOME/beamgame/prefs.json, else ~/.config/beamgame/prefs.json)\n"
    "  --data DIR          level data folder (default: data)\n"
    "  --check [DIR]       check the level data (default: the data folder) and exit;\n"
    "                      prints each problem, exits non-zero on any\n"
    "  --record-audio PATH write the sound mix to a WAV file\n"
    "  --screenshot PATH   save frame N (--frames N, default 120) as PNG and exit;\n"
    "                      works headless through an offscreen context; a run that\n"
    "                      ends before frame N (see --levels) fails\n"
    "  --screen WxH        the window's (or screenshot's) size in pixels (default 540x960);\n"
    "                      headless, the screen the bot sees (default 1080x1920)\n";

int UsageError(const std::string& message) {
  std::fprintf(stderr, "beamgame: %s (see beamgame --help)\n", message.c_str());
  return 2;
}

bool ParseUnsigned(const std::string& text, unsigned long long max, unsigned long long& out) {
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  errno = 0;
  char* end = nullptr;
  out = std::strtoull(text.c_str(), &end, 10);
  return errno == 0 && *end == '\0' && out <= max;
}

// A screenshot asked for and never taken (the run ended before its frame) fails the run:
// otherwise the caller finds no picture and a success.
std::string MissedScreenshot(GameRun& run, const GameOptions& o) {
  if (o.screenshot.empty() || !run.Problem().empty()) return {};
  const WindowSystem* window = run.GetEngine().FindSystem<WindowSystem>();
  if (window && window->ScreenshotDone()) return {};
  std::string why =
      "the run ended at frame " + std::to_string(run.FrameCount()) + ", before frame " + std::to_string(o.frames);
  if (o.levels >= 0 && static_cast<int>(run.Results().size()) >= o.levels)
    why += ", when --levels " + std::to_string(o.levels) + " was reached";
  return "no screenshot written to '" + o.screenshot + "': " + why;
}

// The log prints every error as it happens: a run that stopped on one of them (a broken data
// file) says it once, not twice.
bool AlreadyPrinted(const std::string& problem) {
  for (const Log::Entry& e : Log::Entries())
    if (e.level != Log::Level::Info && e.text == problem) return true;
  return false;
}

bool DisplayAvailable() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

struct Command {
  GameOptions game;
  bool headless = false;
  bool botChosen = false;
  bool check = false;
  std::string checkDir;
};

// Returns -1 to go on, else the exit code.
int ParseArgs(int argc, char** argv, Command& c) {
  GameOptions& o = c.game;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    bool inlineValue = false;
    if (size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      inlineValue = true;
    }
    bool takesValue = arg == "--frames" || arg == "--seed" || arg == "--prefs" || arg == "--data" ||
                      arg == "--levels" || arg == "--record-audio" || arg == "--screenshot" || arg == "--bot" ||
                      arg == "--bot-skill" || arg == "--level" || arg == "--screen";
    bool optionalValue = arg == "--check";
    if (!takesValue && !optionalValue && inlineValue) return UsageError("option " + arg + " takes no value");
    if (takesValue && !inlineValue) {
      if (i + 1 >= argc) return UsageError("option " + arg + " needs a value");
      value = argv[++i];
    }
    unsigned long long n = 0;
    if (arg == "--help" || arg == "-h") {
      std::fputs(Usage, stdout);
      return 0;
    } else if (arg == "--headless") {
      c.headless = true;
    } else if (arg == "--debug") {
      o.debug = true;
    } else if (arg == "--autoplay") {
      o.bot = GameOptions::BotMode::Play;
      c.botChosen = true;
    } else if (arg == "--idle") {
      o.bot = GameOptions::BotMode::Idle;
      c.botChosen = true;
    } else if (arg == "--bot") {
      std::string keep = o.skill.name.find('+') != std::string::npos ? o.skill.Describe() : "";
      if (!BotSkill::FromName(value, o.skill))
        return UsageError("--bot: unknown profile '" + value + "' (novice, casual, expert, idle, machine)");
      o.bot = o.skill.idle ? GameOptions::BotMode::Idle : GameOptions::BotMode::Play;
      c.botChosen = true;
      if (!keep.empty()) return UsageError("--bot must come before --bot-skill");
    } else if (arg == "--bot-skill") {
      std::string error;
      if (!o.skill.Apply(value, error)) return UsageError("--bot-skill: " + error);
      if (o.bot == GameOptions::BotMode::None) o.bot = GameOptions::BotMode::Play;
      c.botChosen = true;
    } else if (arg == "--level") {
      if (!ParseUnsigned(value, 100000ull, n) || n == 0)
        return UsageError("--level: '" + value + "' is not a level number (1 or more)");
      o.startLevel = static_cast<int>(n - 1);
    } else if (arg == "--check") {
      c.check = true;
      if (inlineValue) {
        c.checkDir = value;
      } else if (i + 1 < argc && std::string(argv[i + 1]).rfind("--", 0) != 0) {
        c.checkDir = argv[++i];
      }
    } else if (arg == "--frames") {
      if (!ParseUnsigned(value, 100000000ull, n)) return UsageError("--frames: '" + value + "' is not a frame count");
      o.frames = static_cast<long long>(n);
    } else if (arg == "--levels") {
      if (!ParseUnsigned(value, 1000000ull, n)) return UsageError("--levels: '" + value + "' is not a level count");
      o.levels = static_cast<long long>(n);
    } else if (arg == "--seed") {
      if (!ParseUnsigned(value, UINT64_MAX, n)) return UsageError("--seed: '" + value + "' is not a whole number");
      o.seed = n;
    } else if (arg == "--prefs") {
      if (value.empty()) return UsageError("--prefs: the path is empty");
      o.prefs = value;
    } else if (arg == "--data") {
      if (value.empty()) return UsageError("--data: the path is empty");
      o.data = value;
    } else if (arg == "--record-audio") {
      if (value.empty()) return UsageError("--record-audio: the path is empty");
      o.recordAudio = value;
    } else if (arg == "--screenshot") {
      if (value.empty()) return UsageError("--screenshot: the path is empty");
      o.screenshot = value;
    } else if (arg == "--screen") {
      unsigned long long w = 0, h = 0;
      size_t x = value.find('x');
      if (x == std::string::npos || !ParseUnsigned(value.substr(0, x), 16384ull, w) ||
          !ParseUnsigned(value.substr(x + 1), 16384ull, h) || w < 64 || h < 64)
        return UsageError("--screen: '" + value + "' is not a size WxH from 64x64 to 16384x16384");
      o.screenWidth = static_cast<int>(w);
      o.screenHeight = static_cast<int>(h);
    } else {
      return UsageError("unknown option '" + std::string(argv[i]) + "'");
    }
  }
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

}  // namespace

int main(int argc, char** argv) {
  Command c;
  if (int code = ParseArgs(argc, argv, c); code >= 0) return code;
  if (c.check) return RunCheck(c.checkDir.empty() ? c.game.data : c.checkDir);

  GameOptions& o = c.game;
  o.window = !c.headless && DisplayAvailable();
  if (!o.window) {
    // Nobody can touch a headless game: the bot plays a few levels unless told otherwise.
    if (!c.botChosen) o.bot = GameOptions::BotMode::Play;
    if (o.levels < 0 && o.frames < 0) o.levels = 3;
  }
  if (!o.screenshot.empty() && o.frames < 0) o.frames = 120;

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
  if (!o.window) {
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
  if (std::string missed = MissedScreenshot(run, o); !missed.empty()) {
    std::fprintf(stderr, "beamgame: %s\n", missed.c_str());
    return 1;
  }
  return 0;
}
