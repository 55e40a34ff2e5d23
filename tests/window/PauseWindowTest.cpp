// The real window path: focus and minimise events go into the window system's own queue and
// come back through the game's event loop. Skipped, saying so, where no display or
// offscreen context exists (failed where ./test found one can: kit/GlContext.h). Also the
// window's size against small screens.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "GameRun.h"
#include "enemies/Enemy.h"
#include "grab/Taker.h"
#include "kit/GlContext.h"
#include "platform/audio/AudioMixer.h"
#include "platform/core/Application.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/window/GameWindow.h"
#include "platform/window/WindowSystem.h"

namespace {
bool HaveWindow(std::string& why) {
  GameWindow probe;
  return probe.Open(16, 16, "probe", true, why);
}
}  // namespace

TEST(WindowPause, FocusLossAndMinimisingPauseTheGameAndItGoesOnWhereItWas) {
  std::string why;
  if (!HaveWindow(why)) GL_CONTEXT_MISSING("core") << why;
  char pattern[] = "/tmp/beamgame-pause-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  {
    GameOptions o;
    o.bot = GameOptions::BotMode::Play;
    o.prefs = dir + "/prefs.json";
    o.persistentDataPath = dir + "/player";
    o.screenshot = dir + "/never.png";  // opens the hidden window
    o.frames = 100000;
    GameRun run(o);
    std::string error;
    ASSERT_TRUE(run.Start(error)) << error;
    Log::SetEcho(false, false);
    Engine& e = run.GetEngine();
    WindowSystem* ws = e.FindSystem<WindowSystem>();
    ASSERT_NE(ws, nullptr);
    // Into the level, with the enemy running once the bot has taken its first item.
    for (int i = 0; i < 600 && !(e.FindFirstActive<Taker>() && e.FindFirstActive<Taker>()->Holding()); ++i) run.Step();
    for (int i = 0; i < 20; ++i) run.Step();
    ASSERT_TRUE(run.Results().empty());
    Enemy* enemy = e.FindFirstActive<Enemy>();
    ASSERT_NE(enemy, nullptr);
    AudioMixer* mixer = e.FindSystem<AudioMixer>();
    ASSERT_NE(mixer, nullptr);

    struct Case {
      GameWindow::Injected away, back;
      const char* name;
    } cases[] = {{GameWindow::Injected::FocusLost, GameWindow::Injected::FocusGained, "focus"},
                 {GameWindow::Injected::Minimised, GameWindow::Injected::Restored, "minimise"}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      ws->Window().Inject(c.away);
      run.Step();  // the frame that reads the event
      ASSERT_TRUE(Application::IsPaused());
      const double time = Time::TimeSinceStart();
      const long long frame = Time::FrameCount();
      const Vector3 at = enemy->GetTransform()->Position();
      const long long mixed = mixer->MixedFrames();
      for (int i = 0; i < 90; ++i) run.Step();
      EXPECT_EQ(Time::TimeSinceStart(), time);
      EXPECT_EQ(Time::FrameCount(), frame);
      EXPECT_EQ(enemy->GetTransform()->Position(), at);
      EXPECT_EQ(mixer->MixedFrames(), mixed);
      ws->Window().Inject(c.back);
      run.Step();  // read while paused: the pause ends
      EXPECT_FALSE(Application::IsPaused());
      run.Step();
      // One frame on, not the time spent away.
      EXPECT_GT(Time::TimeSinceStart(), time);
      EXPECT_LT(Time::TimeSinceStart() - time, 0.11);
    }
    EXPECT_TRUE(run.Results().empty()) << "the level ended while paused";
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

TEST(WindowSize, TheWindowFitsTheUsableScreenAndKeepsItsShape) {
  struct Case {
    int usableW, usableH;
    int wantW, wantH;
  } cases[] = {
      {1920, 1040, 540, 960},  // room enough: as asked
      {1366, 728, 373, 664},   // a 768-pixel screen less its panel
      {1280, 680, 346, 616},   // a 720-pixel screen less its panel
      {300, 2000, 299, 533},   // narrow: the width rules
      {0, 0, 540, 960},        // no screen known: as asked
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.usableW) + "x" + std::to_string(c.usableH));
    WindowSize s = FitWindowSize(540, 960, c.usableW, c.usableH);
    EXPECT_EQ(s.width, c.wantW);
    EXPECT_EQ(s.height, c.wantH);
    if (c.usableH > 0) {
      EXPECT_LE(s.height + 64, c.usableH);
      EXPECT_LE(s.width, c.usableW);
    }
    EXPECT_NEAR(static_cast<double>(s.width) / s.height, 9.0 / 16.0, 0.005);
  }
}

TEST(WindowSize, TheWholeWindowFrameIncludedLiesInTheUsableArea) {
  struct Case {
    const char* what;
    WindowRect usable;
    WindowFrame frame;
  } cases[] = {
      {"a 1280x1024 screen with a 40-pixel title bar", {0, 0, 1280, 1024}, {40, 2, 2, 2}},
      {"the same with a panel at the top", {0, 30, 1280, 994}, {40, 2, 2, 2}},
      {"a large screen: as asked, centred", {0, 0, 1920, 1200}, {30, 1, 1, 1}},
      {"no frame at all", {0, 0, 800, 600}, {0, 0, 0, 0}},
      {"a second screen to the right", {1920, 0, 1280, 1024}, {40, 2, 2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const WindowRect r = PlaceWindow(540, 960, c.usable, c.frame);
    EXPECT_GE(r.y - c.frame.top, c.usable.y);
    EXPECT_LE(r.y + r.height + c.frame.bottom, c.usable.y + c.usable.height);
    EXPECT_GE(r.x - c.frame.left, c.usable.x);
    EXPECT_LE(r.x + r.width + c.frame.right, c.usable.x + c.usable.width);
    EXPECT_LE(r.height, 960);
    EXPECT_NEAR(static_cast<double>(r.width) / r.height, 9.0 / 16.0, 0.005);
  }
  EXPECT_EQ(PlaceWindow(540, 960, {0, 0, 1920, 1200}, {30, 1, 1, 1}).height, 960);
}
