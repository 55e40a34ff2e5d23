#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "kit/AudioKit.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Assets.h"

namespace {
using OggLoading = EngineTest;

std::vector<unsigned char> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
}  // namespace

TEST_F(OggLoading, AGameSoundDecodesAtItsOwnRateAndLength) {
  auto bytes = ReadBytes("data/sounds/explosion.ogg");
  ASSERT_GT(bytes.size(), 1000u);
  std::string error;
  auto clip = AudioClip::Decode(bytes.data(), bytes.size(), "sounds/explosion.ogg", error);
  ASSERT_TRUE(clip) << error;
  EXPECT_EQ(clip->Name(), "explosion");
  EXPECT_EQ(clip->SourceFrequency(), 22050);
  // The synthesiser writes 2.2 s; the encoder keeps the exact sample count.
  EXPECT_NEAR(clip->Length(), 2.2f, 0.001f);
}

TEST_F(OggLoading, BrokenStreamsAreRefusedWithTheFileNamed) {
  auto good = ReadBytes("data/sounds/explosion.ogg");
  ASSERT_GT(good.size(), 200u);
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
  };
  std::vector<unsigned char> garbage = {'O', 'g', 'g', 'S'};
  garbage.resize(300, 0x5a);
  std::vector<unsigned char> headerOnly(good.begin(), good.begin() + 60);
  std::vector<unsigned char> flipped = good;
  for (size_t i = 28; i < 200; ++i) flipped[i] ^= 0xff;
  const Case cases[] = {
      {"just the magic", {'O', 'g', 'g', 'S'}},
      {"garbage after the magic", garbage},
      {"cut inside the headers", headerOnly},
      {"headers overwritten", flipped},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    auto clip = AudioClip::Decode(c.bytes.data(), c.bytes.size(), "sounds/bad.ogg", error);
    EXPECT_FALSE(clip);
    EXPECT_EQ(error.rfind("sounds/bad.ogg: ", 0), 0u) << error;
  }
}

TEST_F(OggLoading, AStreamCutShortKeepsWhatArrived) {
  auto bytes = ReadBytes("data/sounds/music_pursuit.ogg");
  ASSERT_GT(bytes.size(), 10000u);
  bytes.resize(bytes.size() / 2);
  std::string error;
  auto clip = AudioClip::Decode(bytes.data(), bytes.size(), "sounds/music_pursuit.ogg", error);
  ASSERT_TRUE(clip) << error;
  EXPECT_GT(clip->Length(), 10.0f);
  EXPECT_LT(clip->Length(), 60.0f);
}

TEST(KeptSounds, ALaterRunGetsTheDecodedClipUntilKeepingStops) {
  // Each run's asset cache starts empty; while sounds are kept, a later run is handed the
  // clip the first one decoded instead of decoding the file again.
  auto load = [] {
    auto engine = std::make_unique<Engine>(EngineOptions{});
    AssetStore::SetDataRoot("data");
    std::string error;
    auto clip = AssetStore::Load<AudioClip>("sounds/explosion.ogg", error);
    EXPECT_TRUE(clip) << error;
    return clip;
  };
  AudioClip::KeepDecoded(true);
  auto first = load();
  auto second = load();
  EXPECT_EQ(first, second);
  EXPECT_NEAR(second->Length(), 2.2f, 0.001f);
  AudioClip::KeepDecoded(false);
  auto third = load();
  EXPECT_NE(third, first);
  EXPECT_EQ(third->Samples(), first->Samples());
}
