// The real game in an offscreen window, played by the bot: the frame shows what a player
// must see. Skipped, saying so, where no display or offscreen context exists
// (failed where ./test found one can: kit/GlContext.h).

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "GameRun.h"
#include "enemies/Enemy.h"
#include "grab/Taker.h"
#include "kit/GlContext.h"
#include "kit/TempFolder.h"
#include "platform/core/Engine.h"
#include "platform/render/Camera.h"
#include "platform/ui/Text.h"
#include "platform/window/GameWindow.h"
#include "platform/window/WindowSystem.h"

namespace {
struct Frame {
  int w = 0, h = 0;
  std::vector<unsigned char> px;
  // y counts from the bottom, like screen points.
  const unsigned char* At(int x, int y) const {
    x = std::clamp(x, 0, w - 1);
    y = std::clamp(y, 0, h - 1);
    return &px[static_cast<size_t>(((h - 1 - y) * w + x) * 4)];
  }
  template <class Pred>
  int Count(int x0, int y0, int x1, int y1, Pred pred) const {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(h, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(w, x1); ++x) n += pred(At(x, y));
    return n;
  }
};

bool NearWhite(const unsigned char* p) { return p[0] > 240 && p[1] > 240 && p[2] > 240; }
// The crosshair is white at 90% over whatever lies behind it (textured ground, sky).
bool CrosshairWhite(const unsigned char* p) { return p[0] > 225 && p[1] > 225 && p[2] > 225; }
bool BeamBlue(const unsigned char* p) { return p[2] > 200 && p[1] > 170 && p[0] + 60 < p[2]; }
bool EnemyGreen(const unsigned char* p) { return p[1] > p[0] + 30 && p[1] > p[2] + 20; }
}  // namespace

TEST(GameWindow, TheBotWinsALevelInAWindowAndTheFrameShowsWhatAPlayerNeeds) {
  {
    GameWindow probe;
    std::string why;
    if (!probe.Open(16, 16, "probe", true, why)) GL_CONTEXT_MISSING("core") << why;
  }
  TempFolder folder("window");
  const std::string dir = folder.string();
  GameOptions o;
  o.bot = GameOptions::BotMode::Play;
  o.levels = 1;
  o.seed = 1;
  o.prefs = dir + "/prefs.json";
  o.persistentDataPath = dir + "/player";
  o.screenshot = dir + "/last.png";  // opens the hidden window; the run ends at its frame
  o.frames = 3000;
  {
    GameRun run(o);
    std::string error;
    ASSERT_TRUE(run.Start(error)) << error;
    Engine& e = run.GetEngine();
    WindowSystem* ws = e.FindSystem<WindowSystem>();
    ASSERT_NE(ws, nullptr);
    bool sawTaking = false, sawEnemy = false;
    Frame taking;
    for (;;) {
      // Keep frames until one has shown an enemy and one the first take under way.
      if (!sawTaking || !sawEnemy) ws->RequestCapture();
      if (!run.Results().empty() || !run.Step()) break;
      Frame f{ws->Width(), ws->Height(), ws->CapturedPixels()};
      if (f.px.empty()) continue;
      // An enemy in view shows in its own colour where the camera puts it.
      if (Camera* cam = Camera::Main(); cam && !sawEnemy)
        for (Enemy* en : e.FindAllActive<Enemy>()) {
          Vector3 s = cam->WorldToScreenPoint(en->GetTransform()->Position() + Vector3(0, 1, 0));
          if (s.z <= 0) continue;
          int x = static_cast<int>(s.x), y = static_cast<int>(s.y);
          sawEnemy = sawEnemy || f.Count(x - 30, y - 60, x + 30, y + 60, EnemyGreen) > 20;
        }
      Taker* taker = e.FindFirstActive<Taker>();
      if (!sawTaking && taker && taker->CurrentTakenObject()) {
        taking = f;
        sawTaking = true;
      }
    }
    ASSERT_FALSE(run.Results().empty()) << run.Problem();
    EXPECT_TRUE(run.Results().front().won);
    ASSERT_TRUE(sawTaking);
    int w = taking.w, h = taking.h;
    // The crosshair at the centre.
    EXPECT_GT(taking.Count(w / 2 - 40, h / 2 - 40, w / 2 + 40, h / 2 + 40, CrosshairWhite), 30);
    // The beam while taking (the first level's first item stands close to the sights, so
    // the beam is short).
    EXPECT_GT(taking.Count(0, 0, w, h, BeamBlue), 10);
    EXPECT_TRUE(sawEnemy);
    // The HUD's level label, where its text sits, in white.
    Text* label = nullptr;
    for (Text* t : e.FindAllActive<Text>())
      if (t->GetText() == "Level 1") label = t;
    ASSERT_NE(label, nullptr);
    Rect r = label->ScreenRect();
    EXPECT_GT(taking.Count(static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.xMax()),
                           static_cast<int>(r.yMax()), NearWhite),
              20);
  }
}
