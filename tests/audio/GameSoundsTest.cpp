#include <gtest/gtest.h>

#include <cmath>

#include "kit/AudioKit.h"
#include "platform/core/Assets.h"

namespace {
using GameSounds = EngineTest;

// Gives the root of the mean square over the range, which must be non-empty and lie within the
// clip. Summing in double keeps small squares from being lost in a long window.
float Rms(const AudioClip& c, long long from, long long count) {
  double sum = 0;
  for (long long i = from; i < from + count; ++i) sum += double(c.Data()[i]) * c.Data()[i];
  return static_cast<float>(std::sqrt(sum / static_cast<double>(count)));
}
}  // namespace

TEST_F(GameSounds, EverySoundIsInTheDataFolderAndAudible) {
  struct Case {
    const char* path;
    float minLength, maxLength;
  };
  const Case cases[] = {
      {"sounds/music_pursuit.ogg", 60, 90},     {"sounds/music_rampage.ogg", 60, 90}, {"sounds/take.ogg", 0.1f, 1},
      {"sounds/hold_loop.ogg", 0.5f, 4},        {"sounds/throw.ogg", 0.1f, 1},        {"sounds/hit.ogg", 0.05f, 1},
      {"sounds/destroy.ogg", 0.1f, 2},          {"sounds/explosion.ogg", 0.5f, 4},    {"sounds/shatter.ogg", 0.2f, 2},
      {"sounds/button_click.ogg", 0.02f, 0.3f}, {"sounds/win.ogg", 0.5f, 4},          {"sounds/lose.ogg", 0.5f, 4},
      {"sounds/last_kill.ogg", 0.5f, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string error;
    auto clip = AssetStore::Load<AudioClip>(c.path, error);
    ASSERT_TRUE(clip) << error;
    // Small files: the game ships them at half the mixer's rate, in mono.
    EXPECT_EQ(clip->SourceFrequency(), 22050);
    EXPECT_EQ(clip->Channels(), 1);
    EXPECT_GE(clip->Length(), c.minLength);
    EXPECT_LE(clip->Length(), c.maxLength);
    float peak = 0;
    for (long long i = 0; i < clip->Samples(); ++i) peak = std::max(peak, std::fabs(clip->Data()[i]));
    EXPECT_GT(peak, 0.3f);
    // Every file leaves headroom for the mix: even after the encoder's overshoot on a sharp
    // attack, nothing comes near full scale (-1 dBFS at most).
    EXPECT_LT(peak, 0.891f);
  }
}

TEST_F(GameSounds, MusicNeverFallsSilentAndLoopsJoinUp) {
  for (const char* path : {"sounds/music_pursuit.ogg", "sounds/music_rampage.ogg"}) {
    SCOPED_TRACE(path);
    auto clip = AssetStore::Load<AudioClip>(path);
    ASSERT_TRUE(clip);
    const long long window = 2 * AudioClip::kSampleRate;
    for (long long at = 0; at + window <= clip->Samples(); at += window) EXPECT_GT(Rms(*clip, at, window), 0.03f) << at;
  }
  // The held-item hum loops: its end must run on into its start without a jump.
  auto hum = AssetStore::Load<AudioClip>("sounds/hold_loop.ogg");
  ASSERT_TRUE(hum);
  const float* d = hum->Data();
  const long long n = hum->Samples();
  float step = std::fabs(d[0] - d[n - 1]);
  float typical = std::fabs(d[n - 1] - d[n - 2]) + std::fabs(d[1] - d[0]);
  EXPECT_LT(step, typical + 0.01f);
}

// The looping sounds carry no offset in any stretch, not only on average over the whole file:
// a track whose intro sits above zero and whose body sits below it holds the speaker cone off
// centre for tens of seconds. (Short effects are left out: a low boom's first half second
// has a mean of its own, and it is over at once.)
TEST_F(GameSounds, NoStretchOfASoundSitsOffCentre) {
  for (const char* path : {"sounds/music_pursuit.ogg", "sounds/music_rampage.ogg", "sounds/hold_loop.ogg"}) {
    SCOPED_TRACE(path);
    auto clip = AssetStore::Load<AudioClip>(path);
    ASSERT_TRUE(clip);
    const long long window = AudioClip::kSampleRate / 2;
    for (long long at = 0; at + window <= clip->Samples(); at += window) {
      double sum = 0;
      for (long long i = at; i < at + window; ++i) sum += clip->Data()[i];
      EXPECT_LT(std::fabs(sum / static_cast<double>(window)), 0.004) << "at sample " << at;
    }
  }
}
