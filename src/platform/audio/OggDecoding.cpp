// Ogg Vorbis sounds, decoded whole by stb_vorbis when loaded. The game's sounds ship in this
// form; the encoder runs when the sounds are generated.
#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

#include <algorithm>
#include <filesystem>
#include <limits>

#include "platform/audio/AudioClip.h"

namespace {
// Longer than any sound of the game; a stream that claims more is refused, not decoded.
constexpr long long kMaxSeconds = 600;
}  // namespace

std::shared_ptr<AudioClip> AudioClip::DecodeOgg(const unsigned char* d, size_t size, const std::string& path,
                                                std::string& error) {
  auto fail = [&](const std::string& why) -> std::shared_ptr<AudioClip> {
    error = path + ": " + why;
    return nullptr;
  };
  if (size > static_cast<size_t>(std::numeric_limits<int>::max())) return fail("too large for an Ogg Vorbis sound");
  int code = 0;
  stb_vorbis* v = stb_vorbis_open_memory(d, static_cast<int>(size), &code, nullptr);
  if (!v) return fail("not a readable Ogg Vorbis stream (decoder error " + std::to_string(code) + ")");
  stb_vorbis_info info = stb_vorbis_get_info(v);
  int channels = info.channels;
  long long rate = info.sample_rate;
  if (channels != 1 && channels != 2) {
    stb_vorbis_close(v);
    return fail("unsupported channel count " + std::to_string(channels));
  }
  if (rate < 1000 || rate > 192000) {
    stb_vorbis_close(v);
    return fail("unsupported sample rate " + std::to_string(rate));
  }
  const size_t limit = static_cast<size_t>(kMaxSeconds * rate * channels);
  std::vector<float> values;
  std::vector<float> chunk(4096 * static_cast<size_t>(channels));
  for (;;) {
    int frames = stb_vorbis_get_samples_float_interleaved(v, channels, chunk.data(), static_cast<int>(chunk.size()));
    if (frames <= 0) break;
    values.insert(values.end(), chunk.begin(), chunk.begin() + static_cast<long>(frames) * channels);
    if (values.size() > limit) {
      stb_vorbis_close(v);
      return fail("longer than " + std::to_string(kMaxSeconds) + " seconds");
    }
  }
  // A stream cut short decodes up to the cut; one with no audio at all is broken.
  int last = stb_vorbis_get_error(v);
  stb_vorbis_close(v);
  if (values.empty()) return fail("no audio in the Ogg Vorbis stream (decoder error " + std::to_string(last) + ")");
  // A lossy stream can overshoot full scale a little; clips hold [-1, 1].
  for (float& x : values) x = std::clamp(x, -1.0f, 1.0f);
  return Create(std::filesystem::path(path).stem().string(), channels, static_cast<int>(rate), values);
}
