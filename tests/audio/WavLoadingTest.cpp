/*
 * Builds WAV files byte by byte in memory and checks what the clip loader makes of them. A spec
 * goes through the writer to a byte buffer, which is decoded directly or written to disk and
 * loaded by the asset store. The tests cover the accepted formats, the one-line errors for broken
 * input, caching of loaded clips, and conversion in steps against a conversion done in one go. The
 * broken cases depend on the exact byte layout the writer produces.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "kit/AudioKit.h"
#include "kit/TempFolder.h"
#include "platform/core/Assets.h"

namespace {
using Bytes = std::vector<unsigned char>;

void Put(Bytes& b, const char* tag) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(tag[i]));
}
// Low byte first, as RIFF wants, whatever the host's byte order: 22050 (0x5622) is written as 22
// 56 00 00.
void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void Put16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<unsigned char>(v));
  b.push_back(static_cast<unsigned char>(v >> 8));
}

// The tests fill this by position, as in {1, 1, 44100, 16, samples, false, true}, so reordering
// the fields would silently change their meaning.
struct WavSpec {
  uint16_t format = 1;
  uint16_t channels = 1;
  uint32_t rate = 22050;
  uint16_t bits = 16;
  Bytes samples;
  bool extensible = false;
  bool listChunkFirst = false;  // an odd-sized chunk the reader must step over
};

// Nothing is validated, so an impossible spec gives a well-formed file with impossible values.
// With the plain header the format data starts at byte 12 + 8 = 20 and the samples at byte 44;
// tests that cut files rely on these offsets.
Bytes MakeWav(const WavSpec& s) {
  Bytes fmt;
  Put16(fmt, s.extensible ? 0xFFFE : s.format);
  Put16(fmt, s.channels);
  Put32(fmt, s.rate);
  // Bytes per second, then bytes per frame: 16-bit mono at 22050 Hz gives 44100 and 2.
  Put32(fmt, s.rate * s.channels * s.bits / 8);
  Put16(fmt, static_cast<uint16_t>(s.channels * s.bits / 8));
  Put16(fmt, s.bits);
  if (s.extensible) {
    // The extension is 22 bytes: 2 for the valid bits, 4 for the speaker mask and 16 for the
    // format GUID. The GUID's first two bytes carry the real format, since the usual field holds
    // 0xFFFE.
    Put16(fmt, 22);
    Put16(fmt, s.bits);
    Put32(fmt, s.channels == 2 ? 3 : 4);
    Put16(fmt, s.format);
    const unsigned char guidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    fmt.insert(fmt.end(), guidTail, guidTail + 14);
  }
  Bytes body;
  Put(body, "WAVE");
  if (s.listChunkFirst) {
    Put(body, "LIST");
    // The declared size leaves out the pad byte, so a reader that steps by 3 instead of 4 lands
    // one byte early and misses the format chunk.
    Put32(body, 3);
    body.insert(body.end(), {'a', 'b', 'c', 0});  // padded to even
  }
  Put(body, "fmt ");
  Put32(body, static_cast<uint32_t>(fmt.size()));
  body.insert(body.end(), fmt.begin(), fmt.end());
  Put(body, "data");
  Put32(body, static_cast<uint32_t>(s.samples.size()));
  body.insert(body.end(), s.samples.begin(), s.samples.end());
  Bytes out;
  Put(out, "RIFF");
  // Counts "WAVE" and the chunks, but not the 8 bytes of tag and size before them.
  Put32(out, static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes Pcm16(const std::vector<int16_t>& v) {
  Bytes b;
  // The cast keeps the two's complement bits, so -32768 is stored as 00 80.
  for (int16_t s : v) Put16(b, static_cast<uint16_t>(s));
  return b;
}

std::shared_ptr<AudioClip> Decode(const Bytes& b, std::string& error) {
  return AudioClip::DecodeWav(b.data(), b.size(), "sounds/test.wav", error);
}
}  // namespace

TEST(WavLoading, DecodesPcmFormatsAndResamplesToTheMixerRate) {
  struct Case {
    const char* what;
    WavSpec spec;
    int channels;
    float length;
    std::vector<float> firstValues;  // the first samples after conversion to the mixer rate
  };
  // Samples alternate between 0 and 16384, which is 0.5 after dividing by 32768. Doubling the rate
  // puts 0.25 between each pair, hence 0, 0.25, 0.5, 0.25, and 22050 frames last one second.
  std::vector<int16_t> ramp16(22050);
  for (size_t i = 0; i < ramp16.size(); ++i) ramp16[i] = static_cast<int16_t>(i % 2 ? 16384 : 0);
  Bytes stereo = Pcm16({-32768, 32767, 16384, -16384, -32768, 32767, 16384, -16384});
  // 8-bit WAV samples are unsigned with silence at 128, so a 0 byte becomes -1.
  Bytes eightBit(8000, 128);
  eightBit[0] = 0;
  eightBit[1] = 255;
  std::vector<Case> cases = {
      // 22050 -> 44100 doubles every frame with midpoints between.
      {"16-bit mono 22050 Hz", {1, 1, 22050, 16, Pcm16(ramp16)}, 1, 1.0f, {0.0f, 0.25f, 0.5f, 0.25f}},
      {"16-bit stereo at the mixer rate",
       {1, 2, 44100, 16, stereo},
       2,
       4.0f / 44100,
       {-1.0f, 32767 / 32768.0f, 0.5f, -0.5f}},
      {"8-bit mono 8000 Hz", {1, 1, 8000, 8, eightBit}, 1, 1.0f, {-1.0f}},
      {"extensible header", {1, 1, 44100, 16, Pcm16({8192, -8192}), true}, 1, 2.0f / 44100, {0.25f, -0.25f}},
      {"unknown chunk before the format", {1, 1, 44100, 16, Pcm16({8192}), false, true}, 1, 1.0f / 44100, {0.25f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    auto clip = Decode(MakeWav(c.spec), error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->Channels(), c.channels);
    EXPECT_EQ(clip->Frequency(), AudioClip::kSampleRate);
    EXPECT_EQ(clip->SourceFrequency(), static_cast<int>(c.spec.rate));
    EXPECT_NEAR(clip->Length(), c.length, 1e-4);
    for (size_t i = 0; i < c.firstValues.size(); ++i) EXPECT_NEAR(clip->Data()[i], c.firstValues[i], 1e-3) << i;
    EXPECT_EQ(clip->Name(), "test");
  }
}

TEST(WavLoading, BrokenFilesGiveOneLineNamingTheFile) {
  WavSpec good{1, 1, 22050, 16, Pcm16({1, 2, 3, 4})};
  Bytes full = MakeWav(good);
  // Three of the eight sample bytes are gone while the chunk still declares eight.
  Bytes truncated(full.begin(), full.end() - 3);
  // Ends right after the 16-byte format chunk, where the "data" tag would begin.
  Bytes noData(full.begin(), full.begin() + 36);
  WavSpec partialFrame = good;
  partialFrame.channels = 2;
  // Six bytes at four per stereo frame make one and a half frames.
  partialFrame.samples = Bytes(6, 0);
  WavSpec float32 = good;
  float32.format = 3;
  float32.bits = 32;
  WavSpec bits24 = good;
  bits24.bits = 24;
  WavSpec threeChannels = good;
  // The eight sample bytes don't fill whole 6-byte frames either, yet the channel count is the
  // error expected; the 24-bit case overlaps in the same way.
  threeChannels.channels = 3;
  WavSpec zeroRate = good;
  zeroRate.rate = 0;
  Bytes notRiff = full;
  std::memcpy(notRiff.data(), "RIFX", 4);
  // Leaves 4 of the 16 bytes the format chunk declares.
  Bytes fmtCut(full.begin(), full.begin() + 24);

  struct Case {
    const char* what;
    Bytes bytes;
    const char* reason;
  };
  std::vector<Case> cases = {
      {"empty", {}, "not a WAV file"},
      {"not RIFF", notRiff, "not a WAV file"},
      {"data cut short", truncated, "truncated data chunk"},
      {"no data chunk", noData, "no data chunk"},
      {"format chunk cut short", fmtCut, "truncated format chunk"},
      {"partial frame", MakeWav(partialFrame), "partial sample frame"},
      {"float samples", MakeWav(float32), "unsupported encoding 3"},
      {"24-bit samples", MakeWav(bits24), "24 bits"},
      {"three channels", MakeWav(threeChannels), "channel count 3"},
      {"zero rate", MakeWav(zeroRate), "sample rate 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_FALSE(Decode(c.bytes, error));
    EXPECT_EQ(error.rfind("sounds/test.wav: ", 0), 0u) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
}

class WavAssets : public EngineTest {};

TEST_F(WavAssets, TheAssetStoreLoadsClipsAndReportsBrokenOnes) {
  namespace fs = std::filesystem;
  TempFolder root("wav_assets");
  fs::create_directories(root / "sounds");
  Bytes good = MakeWav({1, 1, 22050, 16, Pcm16(std::vector<int16_t>(22050, 1000))});
  std::ofstream(root / "sounds/ok.wav", std::ios::binary)
      .write(reinterpret_cast<const char*>(good.data()), static_cast<std::streamsize>(good.size()));
  // Half of 44144 bytes keeps the headers whole and 22028 of the 44100 sample bytes. The temporary
  // stream closes at the end of the statement, so the file is complete on disk before it is
  // loaded.
  std::ofstream(root / "sounds/cut.wav", std::ios::binary)
      .write(reinterpret_cast<const char*>(good.data()), static_cast<std::streamsize>(good.size() / 2));
  AssetStore::SetDataRoot(root.string());

  auto ok = AssetStore::Load<AudioClip>("sounds/ok.wav");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->Name(), "ok");
  EXPECT_NEAR(ok->Length(), 1.0f, 1e-4);
  // The same pointer must come back, so a second load shares the first clip.
  EXPECT_EQ(AssetStore::Load<AudioClip>("sounds/ok.wav"), ok);

  std::string error;
  EXPECT_FALSE(AssetStore::Load<AudioClip>("sounds/cut.wav", error));
  EXPECT_EQ(error.rfind("sounds/cut.wav: truncated data chunk", 0), 0u) << error;
  EXPECT_FALSE(AssetStore::Load<AudioClip>("sounds/missing.wav", error));
  // The string still holds the previous failure, but that names cut.wav, so an old message can't
  // satisfy this check.
  EXPECT_NE(error.find("sounds/missing.wav"), std::string::npos) << error;
}

// A file clip converts its samples only as far as they are asked for; in whatever steps that
// happens, the result is the whole-file conversion to the sample.
TEST(WavStreaming, ConvertingInStepsGivesTheWholeFileConversion) {
  struct Case {
    uint16_t channels;
    uint32_t rate;
    std::vector<long long> steps;  // frames asked for, in order
  };
  const Case cases[] = {
      {1, 22050, {1, 700, 735, 20000, 20001}},  // the game's own sounds: mono at half rate
      {2, 22050, {9000}},
      {1, 44100, {1, 8193, 30000}},  // no resampling
      {2, 11025, {3, 5000, 100000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channels << " channels at " << c.rate);
    // 15000 frames become about 30000 at 44100 Hz from half rate and 60000 from quarter rate, so
    // some steps stop midway and others ask past the end.
    std::vector<int16_t> raw(15000u * c.channels);
    // A repeatable scatter from -30000 to 29999, inside the 16-bit range; sample 1 is 7919 - 30000
    // = -22081. Neighbours differ widely, so a frame converted from the wrong place shows up.
    for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<int16_t>((i * 7919) % 60000 - 30000);
    std::vector<float> values(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) values[i] = raw[i] / 32768.0f;
    auto whole = AudioClip::Create("whole", c.channels, static_cast<int>(c.rate), values);
    Bytes file = MakeWav({1, c.channels, c.rate, 16, Pcm16(raw)});
    std::string error;
    auto streamed = AudioClip::DecodeWav(file.data(), file.size(), "sounds/s.wav", error);
    ASSERT_TRUE(streamed) << error;
    ASSERT_EQ(streamed->Samples(), whole->Samples());
    EXPECT_FLOAT_EQ(streamed->Length(), whole->Length());
    // Taken before any samples are asked for; later calls must return this same address, so
    // pointers handed out earlier stay valid as conversion goes on.
    const float* first = streamed->DataUpTo(0);
    for (long long upTo : c.steps) {
      long long n = std::min(upTo, whole->Samples());
      const float* d = streamed->DataUpTo(n);
      EXPECT_EQ(d, first) << "the samples moved while more were converted";
      // Compared bit for bit, with no tolerance, from the first frame each time, so a step that
      // disturbs earlier samples fails too.
      EXPECT_EQ(std::memcmp(d, whole->Data(), static_cast<size_t>(n) * c.channels * sizeof(float)), 0) << n;
    }
    // Asks for everything, which converts whatever the steps left over.
    EXPECT_EQ(std::memcmp(streamed->Data(), whole->Data(), static_cast<size_t>(whole->Samples()) * c.channels * 4), 0);
  }
}
