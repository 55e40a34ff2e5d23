// The game in a browser: the page's frame callback runs one frame at a time. The page's URL
// parameters choose the bot ("?bot=1", or "?bot=idle"), the seed ("?seed=N") and a number of
// levels after which the run ends ("?levels=N"); the preferences live in the browser's
// storage, mounted at /save by the page before this starts.
//
// For the page's own tests, web_probe() tells what a player sees: the level, the money,
// whether the game is paused, the item held, where the loose items are on the screen and the
// buttons of a game-over panel that is up; web_frame_ms() hands the benchmark each game frame
// since its last call: its time on the main thread, the drawing's part and its fixed steps.

#include <emscripten.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "GameRun.h"
#include "app/Registration.h"
#include "flow/Progress.h"
#include "flow/Wallet.h"
#include "grab/TakeableObject.h"
#include "grab/Taker.h"
#include "platform/core/Application.h"
#include "platform/core/Engine.h"
#include "platform/core/EngineSystem.h"
#include "platform/core/Time.h"
#include "platform/core/Screen.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/Camera.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/window/WindowSystem.h"
#include "ui/BaseGameOverPanel.h"

namespace {
constexpr const char* kPrefsPath = "/save/prefs.json";

// clang-format off
EM_JS(char*, web_url_param, (const char* name), {
  var v = new URLSearchParams(window.location.search).get(UTF8ToString(name));
  if (v === null) return 0;
  var n = lengthBytesUTF8(v) + 1;
  var p = _malloc(n);
  stringToUTF8(v, p, n);
  return p;
});

// Copies the saved preferences to the browser's storage (see pre.js).
EM_JS(void, web_persist, (), {
  if (Module.persistSave) Module.persistSave();
});
// clang-format on

std::string UrlParam(const char* name) {
  char* p = web_url_param(name);
  if (!p) return {};
  std::string v = p;
  free(p);
  return v;
}

struct WebGame {
  std::unique_ptr<GameRun> run;
  size_t printed = 0;
  long long prefsStamp = -1;
  const TakeableObject* held = nullptr;  // at the gun's held position
  bool taking = false;                   // an item in the beam, held or on its way
  int takes = 0;
  int throws = 0;
  bool over = false;
  // The game's frames since web_frame_ms() last took them: the whole frame's milliseconds,
  // the drawing's (the window's turn: building and handing over the GL commands, and any wait
  // the browser makes it do on them) and the fixed steps the frame carried.
  struct FrameParts {
    double ms = 0, drawMs = 0;
    int steps = 0;
  };
  std::vector<FrameParts> frames;
  FrameParts current;
};
WebGame g_game;

// Around the window's turn in the frame (it draws at order 100, alone: the mixer works at
// the frame's end): the first notes when drawing begins and counts the fixed steps, the
// second when it ends.
class DrawBegins : public EngineSystem {
 public:
  void FixedStep(float) override { ++g_game.current.steps; }
  void Render() override { began = emscripten_get_now(); }
  int Order() const override { return 99; }
  double began = 0;
};
class DrawEnds : public EngineSystem {
 public:
  explicit DrawEnds(DrawBegins& begins) : _begins(begins) {}
  void Render() override { g_game.current.drawMs += emscripten_get_now() - _begins.began; }
  int Order() const override { return 101; }

 private:
  DrawBegins& _begins;
};

// Each completed save (a new preference file renamed into place) is handed on to storage.
void PersistWhenSaved() {
  struct stat st;
  long long stamp = ::stat(kPrefsPath, &st) == 0
                        ? static_cast<long long>(st.st_mtime) * 1000000000LL + static_cast<long long>(st.st_ino)
                        : -1;
  if (stamp == g_game.prefsStamp) return;
  g_game.prefsStamp = stamp;
  if (stamp >= 0) web_persist();
}

// Takes and throws as the player sees them: an item arriving at the gun's held position
// (pulled in, gravity off), and a held item leaving the gun at speed.
bool AtTheGun(Taker& taker, TakeableObject* item) {
  RigidBody* body = item ? item->GetRigidbody() : nullptr;
  if (!body || body->UseGravity() || !taker.HasTakenPosition()) return false;
  return Vector3::Distance(item->GetTransform()->Position(), taker.GetTakenPosition()) < 1.0f;
}

void WatchTheGun() {
  Taker* taker = nullptr;
  for (Taker* t : Engine::Current().FindAllActive<Taker>()) taker = t;
  TakeableObject* now = taker ? taker->CurrentTakenObject() : nullptr;
  bool holding = now && AtTheGun(*taker, now);
  if (holding && now != g_game.held) ++g_game.takes;
  if (g_game.held && now != g_game.held) {
    for (TakeableObject* item : Engine::Current().FindAllActive<TakeableObject>()) {
      if (item != g_game.held) continue;
      RigidBody* body = item->GetRigidbody();
      if (body && body->Velocity().Magnitude() > 5.0f) ++g_game.throws;
    }
  }
  g_game.taking = now != nullptr;
  if (holding || !now) g_game.held = holding ? now : nullptr;
}

void Frame() {
  WebGame& g = g_game;
  if (g.over) return;
  Engine& engine = g.run->GetEngine();
  // The game asks not to run in the background: while the page is hidden or unfocused only
  // the window's events are read, so the return of focus is seen.
  if (Application::IsPaused() && !Application::RunInBackground()) {
    engine.GetSystem<WindowSystem>().ProcessInput();
    return;
  }
  const double started = emscripten_get_now();
  g.current = {};
  bool more = g.run->Step();
  // Bounded: a page nobody asks keeps only its latest minute or so.
  if (g.frames.size() >= 8192) g.frames.erase(g.frames.begin(), g.frames.begin() + 4096);
  g.current.ms = emscripten_get_now() - started;
  g.frames.push_back(g.current);
  if (Time::FrameCount() == 1) {
    // The page's load time, for its tests and anyone looking in the console.
    EM_ASM({
      Module.firstFrameAt = performance.now();
      console.log('beamgame: first frame ' + Math.round(Module.firstFrameAt) + ' ms after navigation');
    });
  }
  for (; g.printed < g.run->Results().size(); ++g.printed)
    std::printf("%s\n", GameRun::FormatRow(g.run->Results()[g.printed]).c_str());
  WatchTheGun();
  PersistWhenSaved();
  if (!more) {
    g.run->Finish();
    PersistWhenSaved();
    if (!g.run->Problem().empty()) std::fprintf(stderr, "beamgame: %s\n", g.run->Problem().c_str());
    std::printf("beamgame: the run is over\n");
    g.over = true;
    emscripten_cancel_main_loop();
  }
}

void Append(std::string& out, const char* key, double v, bool comma = true) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "\"%s\":%.6g%s", key, v, comma ? "," : "");
  out += buf;
}
}  // namespace

extern "C" {
// Saves now (the page is being hidden or closed) and hands the file on to storage.
EMSCRIPTEN_KEEPALIVE void web_flush_prefs() {
  if (!g_game.run) return;
  if (Prefs::HasUnsavedChanges()) Prefs::Save();
  PersistWhenSaved();
}

// Each game frame since the last call, as a JSON array of [milliseconds on the main thread,
// of them drawing, fixed steps]; the string lives until the next call.
EMSCRIPTEN_KEEPALIVE const char* web_frame_ms() {
  static std::string out;
  out = "[";
  char buf[64];
  for (size_t i = 0; i < g_game.frames.size(); ++i) {
    const WebGame::FrameParts& f = g_game.frames[i];
    std::snprintf(buf, sizeof buf, "%s[%.3f,%.3f,%d]", i ? "," : "", f.ms, f.drawMs, f.steps);
    out += buf;
  }
  out += "]";
  g_game.frames.clear();
  return out.c_str();
}

// A JSON object of what the player sees; the string lives until the next call.
EMSCRIPTEN_KEEPALIVE const char* web_probe() {
  static std::string out;
  out = "{";
  if (!g_game.run || !Engine::HasCurrent()) return out = "{\"running\":false}", out.c_str();
  Append(out, "frame", static_cast<double>(Time::FrameCount()));
  Append(out, "time", Time::TimeSinceStart());
  Append(out, "level", Progress::CurrentLevelIndex());
  Append(out, "money", static_cast<double>(Wallet::Money()));
  Append(out, "paused", Application::IsPaused() ? 1 : 0);
  Append(out, "width", Screen::Width());
  Append(out, "height", Screen::Height());
  Rect safe = Screen::SafeArea();
  Append(out, "safeX", safe.x);
  Append(out, "safeY", safe.y);
  Append(out, "safeWidth", safe.width);
  Append(out, "safeHeight", safe.height);
  Append(out, "takes", g_game.takes);
  Append(out, "throws", g_game.throws);
  Append(out, "held", g_game.held ? 1 : 0);
  Append(out, "taking", g_game.taking ? 1 : 0);
  Append(out, "over", g_game.over ? 1 : 0);
  // Where the main camera looks, in world space (a turn of the view shows here even when no
  // item is on the screen to watch).
  if (Camera* cam = Camera::Main()) {
    Vector3 f = cam->GetTransform()->Forward();
    Append(out, "lookX", f.x);
    Append(out, "lookY", f.y);
    Append(out, "lookZ", f.z);
  }
  out += "\"results\":[";
  bool first = true;
  for (const LevelResult& r : g_game.run->Results()) {
    if (!first) out += ",";
    first = false;
    out += "{";
    Append(out, "index", r.index);
    Append(out, "won", r.won ? 1 : 0);
    Append(out, "money", static_cast<double>(r.money), false);
    out += "}";
  }
  // The buttons a player can tap on the panel that is up, in pixels from the bottom left; a
  // closing one sits in the panel's group of closing controls.
  out += "],\"buttons\":[";
  first = true;
  if (BaseGameOverPanel* panel = Engine::Current().FindFirstActive<BaseGameOverPanel>()) {
    std::vector<Button*> buttons;
    panel->GetObject()->GetComponentsInChildren<Button>(buttons);
    for (Button* b : buttons) {
      if (!b->IsActiveAndEnabled() || !b->Interactable()) continue;
      bool closing = false;
      for (SceneObject* o = b->GetObject(); o && o != panel->GetObject(); o = o->ParentObject())
        closing = closing || o->GetComponent<CanvasGroup>() != nullptr;
      Rect r = RectTransform::ScreenRectOf(b->GetObject());
      if (!first) out += ",";
      first = false;
      out += "{";
      Append(out, "x", r.center().x);
      Append(out, "y", r.center().y);
      Append(out, "closable", panel->CanBeClosed() ? 1 : 0);
      Append(out, "closing", closing ? 1 : 0, false);
      out += "}";
    }
  }
  // Loose items in front of the main camera, in pixels from the bottom left, with depth, and
  // each with its place among all the level's items (a name that stays while items go out of
  // view behind the camera).
  out += "],\"items\":[";
  first = true;
  if (Camera* cam = Camera::Main()) {
    int key = -1;
    for (TakeableObject* item : Engine::Current().FindAllActive<TakeableObject>()) {
      ++key;
      if (!item->Enabled() || item == g_game.held) continue;
      Collider* c = item->GetCollider();
      Vector3 p = cam->WorldToScreenPoint(c ? c->GetBounds().center : item->GetTransform()->Position());
      if (p.z <= 0) continue;
      if (!first) out += ",";
      first = false;
      out += "{";
      Append(out, "key", key);
      Append(out, "x", p.x);
      Append(out, "y", p.y);
      Append(out, "z", p.z, false);
      out += "}";
    }
  }
  out += "]}";
  return out.c_str();
}
}

int main() {
  RegisterAllComponents();
  GameOptions o;
  o.window = true;
  o.hostPaced = true;
  o.data = "/data";
  o.prefs = kPrefsPath;
  std::string bot = UrlParam("bot");
  if (bot == "1" || bot == "play") o.bot = GameOptions::BotMode::Play;
  if (bot == "idle") o.bot = GameOptions::BotMode::Idle;
  // "?levels=N": the run ends (and saves) once N levels have ended.
  std::string levels = UrlParam("levels");
  if (!levels.empty()) o.levels = std::strtoll(levels.c_str(), nullptr, 10);
  // "?level=N": start at level N (1-based), as a benchmark of one level wants.
  std::string level = UrlParam("level");
  if (!level.empty()) o.startLevel = static_cast<int>(std::strtol(level.c_str(), nullptr, 10)) - 1;
  // "?frames=fixed": each frame moves game time by 1/60 s however long it took, so that a
  // benchmark's frames each carry at most one fixed step (game time then lags on a slow page).
  o.fixedFrames = UrlParam("frames") == "fixed";
  std::string seed = UrlParam("seed");
  if (!seed.empty()) o.seed = std::strtoull(seed.c_str(), nullptr, 10);

  g_game.run = std::make_unique<GameRun>(o);
  std::string error;
  if (!g_game.run->Start(error)) {
    std::fprintf(stderr, "beamgame: %s\n", error.c_str());
    EM_ASM(
        {
          if (Module.showProblem) Module.showProblem(UTF8ToString($0));
        },
        error.c_str());
    return 1;
  }
  Engine& engine = g_game.run->GetEngine();
  engine.AddSystem<DrawEnds>(engine.AddSystem<DrawBegins>());
  std::printf("beamgame: started (%s)\n", Prefs::Path().c_str());
  // 0: the browser's own frame rate, through requestAnimationFrame.
  emscripten_set_main_loop(Frame, 0, false);
  return 0;
}
