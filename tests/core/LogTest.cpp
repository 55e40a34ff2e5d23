// The run's log: a cause said many times is one line with its count, printed once; what is
// kept is bounded however long the run.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kit/TestEngine.h"
#include "platform/core/Log.h"

namespace {
using LogTest = EngineTest;

std::string Printed(const std::function<void()>& say) {
  ::testing::internal::CaptureStderr();
  say();
  return ::testing::internal::GetCapturedStderr();
}
}  // namespace

// A frame's lines print at its end, each cause once, with the count where it was said again.
// Outside a frame a line prints at once; its repeats stay quiet until the run's end tells the
// total. Tests still see every cause and every error.
TEST_F(LogTest, ACauseSaidManyTimesIsOneLineWithItsCount) {
  Log::SetEcho(false, true);
  Log::Clear();
  const std::string inFrame = Printed([&] {
    Log::BeginBatch();
    for (int i = 0; i < 16; ++i) Log::Error("meshes/rock.obj: the OBJ file has no faces");
    Log::Warning("sounds/hit.ogg: cut short");
    Log::EndBatch();
  });
  EXPECT_EQ(inFrame,
            "error: meshes/rock.obj: the OBJ file has no faces (16 times)\n"
            "warning: sounds/hit.ogg: cut short\n");
  EXPECT_EQ(Printed([&] { engine->Frame(1.0f / 60); }), "");

  const std::string outside = Printed([&] {
    for (int i = 0; i < 3; ++i) Log::Error("clip panel_show.clip.json: no clip named Show");
  });
  EXPECT_EQ(outside, "error: clip panel_show.clip.json: no clip named Show\n");
  EXPECT_EQ(Printed([] { Log::Flush(); }), "error: clip panel_show.clip.json: no clip named Show (3 times in all)\n");
  EXPECT_EQ(Printed([] { Log::Flush(); }), "");

  ASSERT_EQ(Log::Entries().size(), 3u);
  EXPECT_EQ(Log::Entries()[0].count, 16);
  EXPECT_EQ(Log::ErrorCount(), 16 + 3);
  EXPECT_TRUE(Log::Contains("no clip named Show"));
}

// A long run says new things for ever (an event per level, with the level's number): past the
// cap lines are still printed and errors counted, but not kept.
TEST_F(LogTest, WhatIsKeptStaysWithinTheCap) {
  Log::SetEcho(false, false);
  Log::Clear();
  for (size_t i = 0; i < 3 * Log::kMaxKept; ++i) Log::Info("LogEvent: Level_Started level:" + std::to_string(i));
  for (int i = 0; i < 5; ++i) Log::Error("error " + std::to_string(i));
  EXPECT_EQ(Log::Entries().size(), Log::kMaxKept);
  EXPECT_EQ(Log::ErrorCount(), 5);
}
