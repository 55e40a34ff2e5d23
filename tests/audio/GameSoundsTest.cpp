/*
 * Loads the sound files and examines their samples directly, without playing them. One test holds
 * each file to a table of lengths and to common limits on format and peak; the other looks for
 * quiet stretches in the music and for a jump where the hum loops. The clips are mono, so a sample
 * index is also a position in time.
 */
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
  // The lengths are in seconds, and both limits are included.
  struct Case {
    const char* path;
    float minLength, maxLength;
  };
  const Case cases[] = {
      {"sounds/music_pursuit.wav", 60, 90},     {"sounds/music_rampage.wav", 60, 90}, {"sounds/take.wav", 0.1f, 1},
      {"sounds/hold_loop.wav", 0.5f, 4},        {"sounds/throw.wav", 0.1f, 1},        {"sounds/hit.wav", 0.05f, 1},
      {"sounds/destroy.wav", 0.1f, 2},          {"sounds/explosion.wav", 0.5f, 4},    {"sounds/shatter.wav", 0.2f, 2},
      {"sounds/button_click.wav", 0.02f, 0.3f}, {"sounds/win.wav", 0.5f, 4},          {"sounds/lose.wav", 0.5f, 4},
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
    // The lower limit catches a file too quiet to notice, the upper one a file that reaches full
    // scale.
    EXPECT_GT(peak, 0.3f);
    EXPECT_LT(peak, 1.0f);
  }
}

TEST_F(GameSounds, MusicNeverFallsSilentAndLoopsJoinUp) {
  for (const char* path : {"sounds/music_pursuit.wav", "sounds/music_rampage.wav"}) {
    SCOPED_TRACE(path);
    auto clip = AssetStore::Load<AudioClip>(path);
    ASSERT_TRUE(clip);
    const long long window = 2 * AudioClip::kSampleRate;
    // Windows of two seconds follow one another without overlap; a shorter remainder at the end is
    // not measured.
    for (long long at = 0; at + window <= clip->Samples(); at += window) EXPECT_GT(Rms(*clip, at, window), 0.03f) << at;
  }
  // The held-item hum loops: its end must run on into its start without a jump.
  auto hum = AssetStore::Load<AudioClip>("sounds/hold_loop.wav");
  ASSERT_TRUE(hum);
  const float* d = hum->Data();
  const long long n = hum->Samples();
  float step = std::fabs(d[0] - d[n - 1]);
  // The jump at the loop is judged by the steps beside it: if those are 0.02 and 0.03, it may be
  // just under 0.06.
  float typical = std::fabs(d[n - 1] - d[n - 2]) + std::fabs(d[1] - d[0]);
  EXPECT_LT(step, typical + 0.01f);
}
