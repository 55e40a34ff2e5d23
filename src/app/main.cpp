// The game: parses the command line, starts the engine on the start scene and runs it.

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "BuiltinScenes.h"
#include "flow/Progress.h"
#include "flow/Wallet.h"
#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/prefs/Prefs.h"

namespace {

struct Options {
  bool headless = false;
  long frames = 10;
  uint64_t seed = 1;
  std::string prefs;
  std::string data = "data";
};

const char* const Usage =
    "usage: beamgame [options]\n"
    "  --help          show this text\n"
    "  --headless      run without a window or sound, with a fixed frame time\n"
    "  --frames N      run N frames, then exit (default 10)\n"
    "  --seed S        seed of the shared random generator (default 1)\n"
    "  --prefs PATH    preference file (default: $BEAMGAME_PREFS, else\n"
    "                  $XDG_CONFIG_HOME/beamgame/prefs.json, else ~/.config/beamgame/prefs.json)\n"
    "  --data DIR      level data folder (default: data)\n";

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

// Returns -1 to go on, else the exit code.
int ParseArgs(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    bool inlineValue = false;
    if (size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      inlineValue = true;
    }
    auto takeValue = [&]() -> bool {
      if (inlineValue) return true;
      if (i + 1 >= argc) return false;
      value = argv[++i];
      return true;
    };
    bool takesValue = arg == "--frames" || arg == "--seed" || arg == "--prefs" || arg == "--data";
    if (!takesValue && inlineValue) return UsageError("option " + arg + " takes no value");
    if (arg == "--help" || arg == "-h") {
      std::fputs(Usage, stdout);
      return 0;
    } else if (arg == "--headless") {
      o.headless = true;
    } else if (takesValue) {
      if (!takeValue()) return UsageError("option " + arg + " needs a value");
      unsigned long long n = 0;
      if (arg == "--frames") {
        if (!ParseUnsigned(value, 100000000ull, n)) return UsageError("--frames: '" + value + "' is not a frame count");
        o.frames = static_cast<long>(n);
      } else if (arg == "--seed") {
        if (!ParseUnsigned(value, UINT64_MAX, n)) return UsageError("--seed: '" + value + "' is not a whole number");
        o.seed = n;
      } else if (arg == "--prefs") {
        if (value.empty()) return UsageError("--prefs: the path is empty");
        o.prefs = value;
      } else {
        struct stat st;
        if (::stat(value.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
          return UsageError("--data: '" + value + "' is not a folder");
        o.data = value;
      }
    } else {
      return UsageError("unknown option '" + std::string(argv[i]) + "'");
    }
  }
  return -1;
}

std::string ComponentList(const SceneObject& o) {
  std::string out;
  for (auto& c : o.Components()) {
    const TypeInfo* t = Registry::Get().TypeOf(c.get());
    out += (out.empty() ? "" : ", ") + (t ? t->name : Registry::DemangledName(typeid(*c)));
  }
  return out;
}

void PrintObject(const SceneObject& o, int depth) {
  std::string comps = ComponentList(o);
  std::printf("%*s%s%s%s%s\n", 2 * depth, "", o.Name().c_str(), comps.empty() ? "" : " [", comps.c_str(),
              comps.empty() ? "" : "]");
  for (auto& ch : o.Children()) PrintObject(*ch, depth + 1);
}

void PrintSummary(Engine& engine, const Options& o) {
  SceneManager& scenes = engine.Scenes();
  std::printf("beamgame: ran %lld frames headless (seed %llu)\n", Time::FrameCount(),
              static_cast<unsigned long long>(o.seed));
  std::string names;
  for (int i = 0; i < scenes.SceneCount(); ++i) {
    Scene* s = scenes.GetSceneAt(i);
    names += (i ? ", " : "") + s->Name() + (s == scenes.ActiveScene() ? " (active)" : "");
  }
  std::printf("scenes loaded: %s\n", names.c_str());
  for (int i = 0; i < scenes.SceneCount(); ++i) {
    Scene* s = scenes.GetSceneAt(i);
    std::printf("scene %s:\n", s->Name().c_str());
    for (auto& r : s->Roots()) PrintObject(*r, 1);
  }
  std::printf("persistent objects:\n");
  for (auto& r : scenes.PersistentScene()->Roots()) PrintObject(*r, 1);
  for (auto& l : engine.OverlayLabels()) std::printf("overlay: %s\n", l.text.c_str());
  std::printf("progress: level %d, highest completed %d, money %lld\n", Progress::CurrentLevelIndex(),
              Progress::MaxCompletedLevelIndex(), static_cast<long long>(Wallet::Money()));
  std::printf("preferences: %s\n", Prefs::Path().c_str());
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (int code = ParseArgs(argc, argv, options); code >= 0) return code;
  if (!options.headless) std::fprintf(stderr, "beamgame: this build has no window yet; running headless\n");

  EngineOptions eo;
  eo.headless = true;
  eo.seed = options.seed;
  Engine engine(eo);
  // The player's own file, also when running headless (an empty path means the default).
  Prefs::SetPath(options.prefs);
  InstallBuiltinContent(engine, options.data);

  if (!engine.Scenes().LoadSceneNow(StartSceneName)) {
    std::fprintf(stderr, "beamgame: the start scene \"%s\" could not be loaded\n", StartSceneName);
    return 1;
  }
  for (long i = 0; i < options.frames && !Application::QuitRequested(); ++i) engine.Frame();
  PrintSummary(engine, options);
  // Unsaved values (the balance is stored unflushed) are written on the way out.
  Prefs::Save();
  return 0;
}
