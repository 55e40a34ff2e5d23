#include "GameRun.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <map>
#include <thread>

#include "Bot.h"
#include "GameSystems.h"
#include "LevelTracker.h"
#include "Replay.h"
#include "flow/BestRuns.h"
#include "flow/DebugTools.h"
#include "flow/LevelStars.h"
#include "flow/Progress.h"
#include "flow/Shop.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Application.h"
#include "platform/core/Assets.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/core/TextList.h"
#include "platform/data/Checker.h"
#include "platform/data/LevelData.h"
#include "platform/data/ProjectSettings.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/prefs/Prefs.h"
#include "platform/ui/Button.h"
#include "platform/window/WindowSystem.h"
#include "services/DragSettings.h"

namespace {
// The scene the engine loads at launch; it holds GameSetup, which starts everything else.
constexpr const char* StartSceneName = "Start";
// Every text of the game is drawn in this font; no scene names it, so the level checker is
// told to look for it.
constexpr const char* TextFont = "fonts/DejaVuSans.ttf";

// Only differences between two readings mean anything: the steady clock has no calendar origin,
// but it does not jump when the system time is changed.
double WallSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Mixes each byte in by xor and then a wrapping multiply, so the result depends on the order of
// the bytes as well as on their values.
void HashBytes(uint64_t& h, const void* data, size_t n) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 1099511628211ull;
  }
}

SceneObject* FindByName(SceneObject& o, const std::string& name) {
  if (o.Name() == name) return &o;
  for (auto& c : o.Children())
    if (SceneObject* found = FindByName(*c, name)) return found;
  return nullptr;
}

// Walks the tree depth first. An inactive object adds nothing itself, but its children are still
// visited. The raw float bits are hashed, so even a last-bit difference in a pose changes the
// input.
void HashBodies(uint64_t& h, const SceneObject& o) {
  if (o.ActiveInHierarchy())
    if (o.GetComponent<RigidBody>()) {
      Vector3 p = o.GetTransform()->Position();
      Quaternion q = o.GetTransform()->Rotation();
      float v[7] = {p.x, p.y, p.z, q.x, q.y, q.z, q.w};
      HashBytes(h, v, sizeof v);
    }
  for (auto& c : o.Children()) HashBodies(h, *c);
}
}  // namespace

void GameRun::RequireDataFiles() { RequireDataFile(TextFont, "the font of all the game's text"); }

GameRun::GameRun(GameOptions options) : _options(std::move(options)) {}

GameRun::~GameRun() {
  _bot.reset();
  _tracker.reset();
  _engine.reset();
  _replayInput.reset();
}

bool GameRun::Start(std::string& error) {
  struct stat st;
  if (::stat(_options.data.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    error = "the data folder '" + _options.data + "' does not exist";
    return false;
  }
  EngineOptions eo;
  eo.headless = !_options.window;
  eo.seed = _options.seed;
  _engine = std::make_unique<Engine>(eo);
  if (_options.quiet) Log::SetEcho(false, false);
  DebugTools::SetEnabled(_options.debug);
  // A bot turns the view as designed, whatever the player's sensitivity in the store it plays on.
  DragSettings::KeepDesignedTurn(_options.bot != GameOptions::BotMode::None);
  if (!_options.persistentDataPath.empty()) Application::SetPersistentDataPath(_options.persistentDataPath);
  // A replay starts from the store its recording started from and changes no file.
  if (_options.memoryPrefs || _options.replay)
    Prefs::SetMemoryOnly();
  else
    Prefs::SetPath(_options.prefs);  // the player's own file, also headless

  AssetStore::SetDataRoot(_options.data);
  // Broken project settings would run the game on defaults it was not made for; a broken
  // resource list would end it later with a line about what it lacks rather than why.
  {
    ProjectSettings settings;
    std::vector<std::string> problems;
    ProjectFiles::ReadSettings(settings, problems);
    std::map<std::string, std::vector<std::string>> resources;
    ProjectFiles::ReadResources(resources, problems);
    if (!problems.empty()) {
      error = problems.front();
      return false;
    }
  }
  ProjectSettings::Reload();
  // Every scene and template comes from the data folder.
  LevelData::Install(*_engine);

  bool wantWindow = _options.window || !_options.screenshot.empty();
  if (wantWindow) {
    WindowOptions wo;
    wo.hidden = !_options.window;
    wo.fontAsset = TextFont;
    wo.screenshotPath = _options.screenshot;
    wo.screenshotFrame = _options.frames >= 0 ? _options.frames : 0;
    wo.msaaSamples = _options.msaaSamples;
    wo.shadows = _options.shadows;
    if (_options.screenWidth > 0 && _options.screenHeight > 0) {
      wo.width = _options.screenWidth;
      wo.height = _options.screenHeight;
    }
    if (!_engine->AddSystem<WindowSystem>().Open(wo, error)) {
      error = "no window: " + error;
      return false;
    }
    _windowOpen = true;
  } else if (_options.screenWidth > 0 && _options.screenHeight > 0) {
    // A headless run has the screen it is told of: the bot sees what that screen would show.
    Screen::SetSize(_options.screenWidth, _options.screenHeight);
  }
  AddGameSystems(*_engine);
  if (std::string refused = Prefs::Refused(); !refused.empty()) {
    error = refused;
    return false;
  }
  if (_options.replay) {
    if (!_windowOpen) Screen::SetSize(_options.replay->screenWidth, _options.replay->screenHeight);
    Prefs::SetEntries(_options.replay->prefs);
    _replayInput = ReplayInput::Player(*_options.replay);
    _replayInput->Attach();
  } else if (_options.startLevel >= 0) {
    // Stored like any change of level, once the preference store is in place.
    Progress::SetCurrentLevelIndex(_options.startLevel);
  }
  if (!_options.replay && !_options.upgrades.empty()) {
    // In the store, so that a replay of this run starts with them too.
    std::shared_ptr<ShopCatalog> catalog = ShopCatalog::Current();
    if (!catalog) {
      error = std::string("--upgrades: the shop's catalogue ") + ShopCatalog::Path + " cannot be read";
      return false;
    }
    if (!Shop::GrantUpgrades(*catalog, _options.upgrades, error)) {
      error = "--upgrades: " + error;
      return false;
    }
  }
  // The best run of each level, beside the preference file.
  _keepBest = _options.keepBestRuns && !_options.replay && !Prefs::Path().empty();
  if (_keepBest) {
    BestRuns::SetFolder((std::filesystem::path(Prefs::Path()).parent_path() / BestRuns::FolderName).string());
    const std::string data = _options.data;
    BestRuns::SetCheck([data](const std::string& path, std::string& why) {
      Replay kept;
      if (!ReadReplayFile(path, kept, why)) return false;
      if (ReplayFits(kept, data, why)) return true;
      why = "This run cannot be watched: " + why;
      return false;
    });
  }
  if (!_options.recordReplay.empty() || _keepBest) {
    _recording = std::make_unique<Replay>();
    Replay& r = *_recording;
    r.build = ReplayBuildId();
    r.data = DataFolderHash(_options.data);
    r.seed = _options.seed;
    r.screenWidth = Screen::Width();
    r.screenHeight = Screen::Height();
    r.debug = _options.debug;
    r.prefs = Prefs::Entries();
    // Played back, the bot's input turns the view at the sensitivity the bot played with.
    if (DragSettings::KeepsDesignedTurn()) r.prefs.erase(DragSettings::SensitivityKey);
    _replayInput = ReplayInput::Recorder(r);
    _replayInput->Attach();
  }
  if (!_options.recordAudio.empty() && !_engine->GetSystem<AudioMixer>().RecordTo(_options.recordAudio)) {
    error = "cannot record the sound to '" + _options.recordAudio + "'";
    return false;
  }

  if (_options.replay && _options.watchFrom > 0 && _windowOpen) {
    _watchDrawing = false;
    _engine->GetSystem<WindowSystem>().SetDrawing(false);
    AudioListener::SetVolume(0);
  }
  _tracker = std::make_unique<LevelTracker>();
  _bot = std::make_unique<Bot>(_options.bot, _options.skill, _options.seed, *_tracker);
  if (!_engine->Scenes().LoadSceneNow(StartSceneName)) {
    error = std::string("the start scene \"") + StartSceneName + "\" could not be loaded";
    return false;
  }
  if (!Application::Failure().empty()) {
    error = Application::Failure();
    return false;
  }
  _lastRealTime = WallSeconds();
  return true;
}

float GameRun::FrameTime(double elapsed, float fixedStep) {
  double most = static_cast<double>(Engine::kMaxFixedStepsPerFrame) * static_cast<double>(fixedStep);
  return static_cast<float>(std::clamp(elapsed, 0.0, most));
}

bool GameRun::Step() {
  if (_over) return false;
  const long long before = Time::FrameCount();
  const Replay* replay = _options.replay.get();
  PhysicsWorld* world = _engine->FindSystem<PhysicsWorld>();
  const bool pending = world && world->SyncPending();
  _bot->Update();
  if (_recording && pending && !world->SyncPending()) _recording->settles.push_back(before);
  if (replay && world && std::binary_search(replay->settles.begin(), replay->settles.end(), before)) world->Sync();
  constexpr double Unit = 1.0 / Replay::FrameTimeUnitsPerSecond;
  if (_options.window && !_options.fixedFrames) {
    // Real frame times, at most the target frame rate.
    int fps = Application::TargetFrameRate() > 0 ? Application::TargetFrameRate() : 60;
    double next = _lastRealTime + 1.0 / fps;
    double now = WallSeconds();
    if (now < next && !_options.hostPaced && _watchDrawing) std::this_thread::sleep_for(std::chrono::duration<double>(next - now));
    now = WallSeconds();
    // In whole units, the rest carried to the next frame, so that a replay holds them exactly.
    double real = static_cast<double>(FrameTime(now - _lastRealTime, Time::FixedDeltaTime())) + _timeDebt;
    _lastRealTime = now;
    int units = std::max(1, static_cast<int>(std::lround(real / Unit)));
    _timeDebt = real - units * Unit;
    if (replay) units = 0;
    if (replay && static_cast<size_t>(before) < replay->frameTimes.size()) units = replay->frameTimes[before];
    if (units > 0)
      _engine->Frame(static_cast<float>(units * Unit));
    else
      _engine->Frame();
    if (_recording && Time::FrameCount() > before) _recording->frameTimes.push_back(static_cast<uint16_t>(units));
  } else if (replay && static_cast<size_t>(before) < replay->frameTimes.size()) {
    _engine->Frame(static_cast<float>(replay->frameTimes[before] * Unit));
  } else {
    _engine->Frame();
  }
  _tracker->Update();

  long long frame = Time::FrameCount();
  if (!_watchDrawing && frame >= _options.watchFrom) {
    _watchDrawing = true;
    _engine->GetSystem<WindowSystem>().SetDrawing(true);
    AudioListener::SetVolume(1);
  }
  if (_tracker->LevelSerial() != _levelSerial) {
    _levelSerial = _tracker->LevelSerial();
    _levelFrame = frame;
  }
  for (; _resultsSeen < _tracker->Results().size(); ++_resultsSeen)
    if (_keepBest && _tracker->Results()[_resultsSeen].won) KeepBestRun(_tracker->Results()[_resultsSeen]);
  if (const int watch = BestRuns::TakeWatchRequest(); watch >= 0 && _keepBest) {
    BestRuns::Record record;
    if (BestRuns::Find(watch, record)) {
      _watchRequest = watch;
      _watchPath = BestRuns::PathFor(watch);
      _watchFrom = record.watchFrom;
      _over = true;
    }
  }
  if (_options.watchFrom >= 0 && _replayInput && _replayInput->Interrupted()) _over = true;
  // The panel settles (its opening animation, its contents) before the picture is taken.
  // Names after the first, comma-separated, are buttons on it pressed in turn (a panel's tab).
  if (!_options.showPanel.empty() && _options.frames >= 0 && frame == std::max(1LL, _options.frames - 30)) {
    const std::vector<std::string> names = SplitList(_options.showPanel);
    for (size_t i = 0; i < names.size() && !_over; ++i) {
      const std::string& name = names[i];
      const bool first = i == 0;
      SceneObject* panel = nullptr;
      _engine->Scenes().ForEachLoaded([&](Scene& s) {
        for (auto& r : s.Roots())
          if (!panel) panel = FindByName(*r, name);
      });
      Button* button = panel && !first ? panel->GetComponent<Button>() : nullptr;
      if (button)
        button->Click();
      else if (panel && first)
        panel->SetActive(true);
      else
        _problem = "no " + std::string(first ? "object" : "button") + " named '" + name + "' to show", _over = true;
    }
  }
  if (!Application::Failure().empty()) {
    _problem = Application::Failure();
    _over = true;
  }
  if (Application::QuitRequested()) _over = true;
  if (_options.frames >= 0 && frame >= _options.frames) _over = true;
  if (replay && frame >= replay->frames) _over = true;
  if (!_options.screenshot.empty() && _windowOpen && _engine->GetSystem<WindowSystem>().ScreenshotDone()) _over = true;
  if (_options.levels >= 0 && _tracker->ClosedCount() >= _options.levels) _over = true;
  if (!_options.screenshot.empty() && _windowOpen && !_engine->GetSystem<WindowSystem>().ScreenshotError().empty()) {
    _problem = _engine->GetSystem<WindowSystem>().ScreenshotError();
    _over = true;
  }
  // A level that never comes (a load that never completes, a start that never happens) must
  // not keep a headless run spinning.
  const bool waiting = _tracker->CurrentPhase() == LevelTracker::Phase::NoLevel ||
                       _tracker->CurrentPhase() == LevelTracker::Phase::Ended;
  if (!waiting)
    _waitingSince = -1;
  else if (_waitingSince < 0)
    _waitingSince = Time::TimeSinceStart();
  if (_options.bot != GameOptions::BotMode::None && waiting && !_over &&
      Time::TimeSinceStart() - _waitingSince > _options.levelStartLimit) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "no level was ready to play within %.0f seconds of game time",
                  _options.levelStartLimit);
    _problem = buf;
    _over = true;
  }
  if (_options.bot != GameOptions::BotMode::None && _tracker->CurrentPhase() != LevelTracker::Phase::NoLevel &&
      _tracker->CurrentPhase() != LevelTracker::Phase::Ended && _tracker->LevelSeconds() > _options.levelTimeLimit) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "level %d did not end within %.0f seconds of game time",
                  Progress::CurrentLevelIndex() + 1, _options.levelTimeLimit);
    _problem = buf;
    _over = true;
    _overran = true;
  }
  return !_over;
}

void GameRun::RunToEnd() {
  while (Step()) {
  }
}

void GameRun::Finish() {
  if (!_engine) return;
  // Unsaved values (the balance is stored unflushed) are written on the way out; a run whose
  // progress or recording could not be written has failed.
  std::string problem;
  if (!Prefs::Save()) problem = Prefs::SaveError();
  if (std::string error; !WriteReplay(error) && problem.empty()) problem = error;
  if (AudioMixer* mixer = _engine->FindSystem<AudioMixer>()) {
    std::string error;
    if (!mixer->StopRecording(&error) && problem.empty()) problem = error;
  }
  if (_problem.empty()) _problem = problem;
}

// The shared empty list gives callers a valid reference even before Start has made the tracker.
const std::vector<LevelResult>& GameRun::Results() const {
  static const std::vector<LevelResult> none;
  return _tracker ? _tracker->Results() : none;
}

// Indices count from 0 and printed levels from 1, so index 4 reads as level 5.
std::string GameRun::FormatRow(const LevelResult& r) {
  char buf[256];
  std::snprintf(buf, sizeof buf, "level %3d  %-12s %-4s %7.2f s  throws %3d  kills %3d  money %lld", r.index + 1,
                r.scene.c_str(), r.won ? "won" : "lost", r.seconds, r.throws, r.kills, r.money);
  return buf;
}

std::string GameRun::Table() const {
  std::string out;
  for (const LevelResult& r : Results()) out += FormatRow(r) + "\n";
  return out;
}

uint64_t GameRun::BodiesHash() const {
  uint64_t h = 1469598103934665603ull;
  if (!_engine) return h;
  _engine->Scenes().ForEachLoaded([&](Scene& s) {
    for (auto& r : s.Roots()) HashBodies(h, *r);
  });
  for (auto& r : _engine->Scenes().PersistentScene()->Roots()) HashBodies(h, *r);
  return h;
}

void GameRun::KeepBestRun(const LevelResult& result) {
  std::shared_ptr<LevelStarRules> rules = LevelStarRules::Current();
  const int stars = rules ? rules->StarsFor(result.scene, result.throws, result.kills, result.seconds) : 1;
  if (!BestRuns::Beats(result.index, stars, result.seconds)) return;
  // The session so far, up to the win: watching plays what came before the level undrawn.
  Replay best = *_recording;
  best.frames = FrameCount();
  best.bodies = BodiesHash();
  const std::string bytes = EncodeReplay(best);
  if (bytes.size() > BestRuns::MaxBytes) {
    Log::Info("the run of level " + std::to_string(result.index + 1) + " is not kept: the session before it is too long (" +
              std::to_string(bytes.size() / 1024) + " KB of replay)");
    return;
  }
  std::error_code ec;
  std::filesystem::create_directories(BestRuns::Folder(), ec);
  std::string error;
  if (!WriteReplayFile(BestRuns::PathFor(result.index), best, error)) {
    Log::Error(error);
    return;
  }
  BestRuns::Remember(result.index, {stars, result.seconds, _levelFrame});
}

bool GameRun::WriteReplay(std::string& error) {
  if (!_recording || _options.recordReplay.empty()) return true;
  _recording->frames = FrameCount();
  _recording->bodies = BodiesHash();
  return WriteReplayFile(_options.recordReplay, *_recording, error);
}

long long GameRun::FrameCount() const { return _engine ? Time::FrameCount() : 0; }
