#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "kit/AudioKit.h"
#include "kit/FileKit.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Assets.h"
#include "platform/core/Log.h"

namespace {
using OggLoading = EngineTest;

using filekit::ReadBytes;

// The whole file decoded in one go, clamped and resampled as a clip made in code: what a file
// clip must give however it is read.
std::shared_ptr<AudioClip> WholeDecode(std::vector<unsigned char> bytes) {
  FILE* f = fmemopen(bytes.data(), bytes.size(), "rb");
  OggVorbis_File vf;
  if (!f || ov_open(f, &vf, nullptr, 0) != 0) {
    if (f) std::fclose(f);
    return nullptr;
  }
  const int channels = ov_info(&vf, -1)->channels;
  const int rate = static_cast<int>(ov_info(&vf, -1)->rate);
  std::vector<float> values;
  float** pcm = nullptr;
  int link = 0;
  long n;
  while ((n = ov_read_float(&vf, &pcm, 4096, &link)) > 0)
    for (long i = 0; i < n; ++i)
      for (int c = 0; c < channels; ++c) values.push_back(pcm[c][i]);
  ov_clear(&vf);  // closes the file
  for (float& x : values) x = std::clamp(x, -1.0f, 1.0f);
  return AudioClip::Create("whole", channels, rate, values);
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
  // The headers whole, the one page of audio cut: a torn page cannot be checked, so nothing
  // of it is played.
  std::vector<unsigned char> noWholeAudioPage = ReadBytes("data/sounds/hit.ogg");
  noWholeAudioPage.resize(4000);
  const Case cases[] = {
      {"just the magic", {'O', 'g', 'g', 'S'}},
      {"garbage after the magic", garbage},
      {"cut inside the headers", headerOnly},
      {"headers overwritten", flipped},
      {"no whole page of audio", noWholeAudioPage},
      // Codebooks whose sizes multiply past any allocation (tests/fixtures/ogg/make_codebooks.py).
      {"a codebook table past any size", ReadBytes("tests/fixtures/ogg/codebook_table_overflows.ogg")},
      {"codebook values past any size", ReadBytes("tests/fixtures/ogg/codebook_values_overflow.ogg")},
      // A sound with pages of a second, torn stream (the fuzzer's find): the decoder's search
      // across a chained file's links leaks on it, and no sound of the game is two streams.
      {"a broken second stream", ReadBytes("tests/fixtures/ogg/broken_second_stream.ogg")},
      {"a page of another version and stream", ReadBytes("tests/fixtures/ogg/page_of_another_version.ogg")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    auto clip = AudioClip::Decode(c.bytes.data(), c.bytes.size(), "sounds/bad.ogg", error);
    EXPECT_FALSE(clip);
    EXPECT_EQ(error.rfind("sounds/bad.ogg: ", 0), 0u) << error;
  }
}

// A stream cut short (a copy broken off) plays what arrived, and the clip says it is cut; only
// the pages show it, since the first ones decode.
TEST_F(OggLoading, AStreamCutShortKeepsWhatArrivedAndSaysItIsCut) {
  auto music = ReadBytes("data/sounds/music_pursuit.ogg");
  ASSERT_GT(music.size(), 10000u);
  const size_t half = music.size() / 2;
  music.resize(half);
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
    float minSeconds, maxSeconds;
    std::string warning;
  };
  const Case cases[] = {
      {"music cut in half", music, 10, 60,
       "the Ogg stream stops inside a page at byte " + std::to_string(half) + ": the file is cut short"},
      {"cut inside a page", ReadBytes("tests/fixtures/data/broken/sounds/cut.ogg"), 0.01f, 10,
       "the Ogg stream stops inside a page at byte 9000: the file is cut short"},
      {"cut after a whole page", ReadBytes("tests/fixtures/data/broken/sounds/cut_at_page.ogg"), 0.01f, 10,
       "the Ogg stream has no last page (its end-of-stream mark): the file is cut short"},
      {"whole", ReadBytes("data/sounds/explosion.ogg"), 2.19f, 2.21f, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    auto clip = AudioClip::Decode(c.bytes.data(), c.bytes.size(), "sounds/x.ogg", error);
    ASSERT_TRUE(clip) << error;
    EXPECT_GT(clip->Length(), c.minSeconds);
    EXPECT_LT(clip->Length(), c.maxSeconds);
    EXPECT_EQ(clip->Warning(), c.warning);
    const float* data = clip->DataUpTo(clip->Samples());
    EXPECT_TRUE(std::any_of(data, data + clip->Samples() * clip->Channels(), [](float v) { return v != 0; }));
  }
}

// The game loads a sound once per run, however many items name it: a cut one is said once, in
// one line naming the file, and still plays.
TEST_F(OggLoading, ASoundCutShortIsSaidOnceWhenTheGameLoadsIt) {
  AssetStore::SetDataRoot("tests/fixtures/data/broken");
  Log::SetEcho(false, false);
  Log::Clear();
  for (int i = 0; i < 3; ++i) {
    std::string error;
    auto clip = AssetStore::Load<AudioClip>("sounds/cut.ogg", error);
    ASSERT_TRUE(clip) << error;
    EXPECT_GT(clip->Samples(), 0);
  }
  std::vector<std::string> warnings;
  for (const Log::Entry& e : Log::Entries())
    if (e.level == Log::Level::Warning) warnings.insert(warnings.end(), static_cast<size_t>(e.count), e.text);
  EXPECT_EQ(warnings, std::vector<std::string>{
                          "sounds/cut.ogg: the Ogg stream stops inside a page at byte 9000: the file is cut short"});
  EXPECT_EQ(Log::ErrorCount(), 0);
}

// Music is decoded by each voice as it plays; effects convert into memory on first use. Either
// way every read, in runs of any length, after seeks either way and across the loop's seam,
// gives the whole decode's samples exactly.
TEST_F(OggLoading, EveryReadGivesTheWholeDecodesSamples) {
  struct Case {
    const char* path;
    bool streamed;
  };
  for (const Case& c : {Case{"data/sounds/music_pursuit.ogg", true}, Case{"data/sounds/explosion.ogg", false}}) {
    SCOPED_TRACE(c.path);
    auto bytes = ReadBytes(c.path);
    auto whole = WholeDecode(bytes);
    ASSERT_TRUE(whole);
    std::string error;
    auto clip = AudioClip::Decode(bytes.data(), bytes.size(), c.path, error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->Streamed(), c.streamed);
    ASSERT_EQ(clip->Samples(), whole->Samples());
    const long long total = whole->Samples();
    const int ch = whole->Channels();
    struct Read {
      long long at, count;
    };
    const Read reads[] = {
        {0, 1},
        {1, 735},
        {736, 9000},  // on from the start; long asks come in parts
        {total / 2, 735},
        {total / 2 + 735, 735},
        {300, 700},  // a seek forward, then back
        {total - 1000, 735},
        {total - 265, 735},
        {0, 735},  // up to the end, then the seam
        {total - 1, 1},
        {total / 3 + 1, 1},  // single frames
    };
    AudioClip::Playhead playhead;
    for (const Read& r : reads) {
      long long count = r.count;
      const float* got = clip->Frames(playhead, r.at, count);
      EXPECT_EQ(count, std::min({r.count, total - r.at, 4096LL})) << r.at;
      EXPECT_EQ(std::memcmp(got, whole->Data() + r.at * ch, static_cast<size_t>(count * ch) * sizeof(float)), 0)
          << "read at " << r.at;
    }
    // Data() decodes the rest whole, for tools.
    EXPECT_EQ(std::memcmp(clip->Data(), whole->Data(), static_cast<size_t>(total * ch) * sizeof(float)), 0);
  }
}

// A stream whose last page gives no position (granule -1) has no length to stream by: it is
// decoded whole when loaded (untrimmed: that position also tells where the sound ends).
TEST_F(OggLoading, AStreamWithoutAnEndPositionDecodesWhole) {
  auto bytes = ReadBytes("data/sounds/hit.ogg");
  size_t last = bytes.size() - 4;
  while (last > 0 && std::memcmp(&bytes[last], "OggS", 4) != 0) --last;
  ASSERT_GT(last, 0u);
  std::fill(bytes.begin() + static_cast<long>(last) + 6, bytes.begin() + static_cast<long>(last) + 14, 0xff);
  // The page's checksum (CRC-32, polynomial 0x04c11db7, computed with its own field zeroed).
  std::fill(bytes.begin() + static_cast<long>(last) + 22, bytes.begin() + static_cast<long>(last) + 26, 0);
  uint32_t crc = 0;
  for (size_t i = last; i < bytes.size(); ++i) {
    crc ^= static_cast<uint32_t>(bytes[i]) << 24;
    for (int b = 0; b < 8; ++b) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04c11db7u : crc << 1;
  }
  for (int k = 0; k < 4; ++k) bytes[last + 22 + static_cast<size_t>(k)] = static_cast<unsigned char>(crc >> (8 * k));
  auto whole = WholeDecode(bytes);
  ASSERT_TRUE(whole);
  std::string error;
  auto clip = AudioClip::Decode(bytes.data(), bytes.size(), "sounds/hit.ogg", error);
  ASSERT_TRUE(clip) << error;
  EXPECT_GE(clip->Length(), 0.3f);
  ASSERT_EQ(clip->Samples(), whole->Samples());
  EXPECT_EQ(std::memcmp(clip->Data(), whole->Data(), static_cast<size_t>(whole->Samples()) * sizeof(float)), 0);
}
