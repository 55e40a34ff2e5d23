// Ogg Vorbis sounds through stb_vorbis. The game's sounds ship in this form; the encoder runs
// when the sounds are generated. Loading reads the headers, the length and the first frame;
// the rest is decoded as it is played.
#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>

#include "platform/audio/AudioClip.h"

namespace {
// Longer than any sound of the game; a stream that claims more is refused, not decoded.
constexpr long long kMaxSeconds = 600;

// A lossy stream can overshoot full scale a little; clips hold [-1, 1].
void ClampToFullScale(float* values, size_t count) {
  for (size_t i = 0; i < count; ++i) values[i] = std::clamp(values[i], -1.0f, 1.0f);
}

class OggSource : public AudioClip::Source {
 public:
  OggSource(stb_vorbis* v, int channels) : _v(v), _channels(channels) {}
  ~OggSource() override { stb_vorbis_close(_v); }
  OggSource(const OggSource&) = delete;
  OggSource& operator=(const OggSource&) = delete;

  void Read(float* out, long long frames) override {
    long long got = 0;
    while (got < frames && !_dry) {
      const long long want = std::min<long long>(frames - got, std::numeric_limits<int>::max() / _channels);
      int n = stb_vorbis_get_samples_float_interleaved(_v, _channels, out + got * _channels,
                                                       static_cast<int>(want * _channels));
      if (n <= 0) _dry = true;
      got += std::max(n, 0);
    }
    ClampToFullScale(out, static_cast<size_t>(got * _channels));
    // A stream cut short goes silent where it stops.
    std::fill(out + got * _channels, out + frames * _channels, 0.0f);
  }
  void Seek(long long frame) override {
    _dry = !(frame == 0 ? stb_vorbis_seek_start(_v) : stb_vorbis_seek(_v, static_cast<unsigned>(frame)));
  }

 private:
  stb_vorbis* _v;
  int _channels;
  bool _dry = false;
};

// A stream cut short (a copy or download broken off) still decodes its first pages and plays
// as a shorter sound; only the pages show it. Every page must be whole, and the last must
// carry the end-of-stream mark. Empty when the stream is whole.
std::string CutShort(const unsigned char* d, size_t size) {
  const std::string cut =
      "the Ogg stream stops inside a page at byte " + std::to_string(size) + ": the file is cut short";
  size_t at = 0;
  bool ended = false;
  while (at < size) {
    if (size - at < 4 || std::memcmp(d + at, "OggS", 4) != 0) {
      // A page header that merely stops early is a cut, not a stray byte.
      if (size - at < 4 && std::memcmp(d + at, "OggS", size - at) == 0) return cut;
      return "no Ogg page where one should begin, at byte " + std::to_string(at);
    }
    if (size - at < 27 || size - at < 27 + size_t(d[at + 26])) return cut;
    const size_t segments = d[at + 26];
    size_t body = 0;
    for (size_t i = 0; i < segments; ++i) body += d[at + 27 + i];
    const size_t end = at + 27 + segments + body;
    if (end > size) return cut;
    ended = (d[at + 5] & 4) != 0;
    at = end;
  }
  if (!ended) return "the Ogg stream has no last page (its end-of-stream mark): the file is cut short";
  return "";
}

// Every sample of a stream whose length is not known beforehand, decoded at once.
std::shared_ptr<AudioClip> DecodeWhole(stb_vorbis* v, int channels, long long rate, const std::string& path,
                                       std::string& error) {
  const size_t limit = static_cast<size_t>(kMaxSeconds * rate * channels);
  std::vector<float> values, chunk(4096 * static_cast<size_t>(channels));
  int frames;
  while ((frames = stb_vorbis_get_samples_float_interleaved(v, channels, chunk.data(),
                                                            static_cast<int>(chunk.size()))) > 0) {
    values.insert(values.end(), chunk.begin(), chunk.begin() + static_cast<long>(frames) * channels);
    if (values.size() > limit) {
      error = path + ": longer than " + std::to_string(kMaxSeconds) + " seconds";
      return nullptr;
    }
  }
  if (values.empty()) {
    error =
        path + ": no audio in the Ogg Vorbis stream (decoder error " + std::to_string(stb_vorbis_get_error(v)) + ")";
    return nullptr;
  }
  ClampToFullScale(values.data(), values.size());
  return AudioClip::Create(std::filesystem::path(path).stem().string(), channels, static_cast<int>(rate), values);
}

std::unique_ptr<AudioClip::Source> OpenOgg(const unsigned char* data, size_t size, int channels, int) {
  stb_vorbis* v = stb_vorbis_open_memory(data, static_cast<int>(size), nullptr, nullptr);
  if (!v) return nullptr;
  return std::make_unique<OggSource>(v, channels);
}
}  // namespace

std::shared_ptr<AudioClip> AudioClip::DecodeOgg(const unsigned char* d, size_t size, const std::string& path,
                                                std::string& error) {
  auto fail = [&](const std::string& why) -> std::shared_ptr<AudioClip> {
    error = path + ": " + why;
    return nullptr;
  };
  if (size > static_cast<size_t>(std::numeric_limits<int>::max())) return fail("too large for an Ogg Vorbis sound");
  // The decoder reads from the clip's own copy, which the clip takes over unmoved.
  std::vector<unsigned char> bytes(d, d + size);
  int code = 0;
  stb_vorbis* v = stb_vorbis_open_memory(bytes.data(), static_cast<int>(size), &code, nullptr);
  if (!v) return fail("not a readable Ogg Vorbis stream (decoder error " + std::to_string(code) + ")");
  stb_vorbis_info info = stb_vorbis_get_info(v);
  auto source = std::make_unique<OggSource>(v, info.channels);
  const int channels = info.channels;
  const long long rate = info.sample_rate;
  if (channels != 1 && channels != 2) return fail("unsupported channel count " + std::to_string(channels));
  if (rate < 1000 || rate > 192000) return fail("unsupported sample rate " + std::to_string(rate));
  // The last page's position gives the length without decoding; a stream cut short ends at
  // its last whole page. One whose end tells no position is decoded whole now.
  const std::string cut = CutShort(d, size);
  const unsigned length = stb_vorbis_stream_length_in_samples(v);
  std::shared_ptr<AudioClip> clip;
  if (length == 0) {
    clip = DecodeWhole(v, channels, rate, path, error);
  } else {
    if (length > kMaxSeconds * rate) return fail("longer than " + std::to_string(kMaxSeconds) + " seconds");
    std::vector<float> firstFrame(static_cast<size_t>(channels));
    if (stb_vorbis_get_samples_float_interleaved(v, channels, firstFrame.data(), channels) != 1)
      return fail("no audio in the Ogg Vorbis stream (decoder error " + std::to_string(stb_vorbis_get_error(v)) + ")");
    ClampToFullScale(firstFrame.data(), firstFrame.size());
    clip = FromFile(std::filesystem::path(path).stem().string(), channels, 0, static_cast<int>(rate), length,
                    std::move(bytes), 0, size, OpenOgg, std::move(source), std::move(firstFrame));
  }
  if (clip) clip->_warning = cut;
  return clip;
}
