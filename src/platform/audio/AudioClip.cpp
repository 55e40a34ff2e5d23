#include "platform/audio/AudioClip.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>

#include "platform/core/Assets.h"

namespace {
uint32_t U32(const unsigned char* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint16_t U16(const unsigned char* p) { return uint16_t(p[0] | (p[1] << 8)); }

// Clips kept across runs by LoadFile, by full path; none unless a tool asks.
struct Kept {
  bool on = false;
  std::map<std::string, std::shared_ptr<AudioClip>> clips;
};
Kept& KeptClips() {
  static Kept k;
  return k;
}

std::string StemOf(const std::string& path) { return std::filesystem::path(path).stem().string(); }

// Linear interpolation is plenty for game sounds, and exact for the 2x step from 22050.
long long ResampledFrames(long long framesIn, int from, int to) {
  return from == to || framesIn == 0 ? framesIn : (framesIn * to + from / 2) / from;
}

// The source frame each output frame starts from.
long long SourceFrameOf(long long i, int from, int to, long long framesIn) {
  long long a = static_cast<long long>(i * (static_cast<double>(from) / to));
  return a >= framesIn ? framesIn - 1 : a;
}

// Output frames [first, last) from the source frames in `in`, which holds at least every frame
// those need.
void ResampleRange(const float* in, long long framesIn, int channels, int from, int to, long long first, long long last,
                   float* out) {
  const double step = static_cast<double>(from) / to;
  for (long long i = first; i < last; ++i) {
    double src = i * step;
    long long a = static_cast<long long>(src);
    if (a >= framesIn) a = framesIn - 1;
    // Past the last frame the step leads back to the first, so a looping clip joins up
    // (and a one-shot, which starts near silence, fades towards it).
    long long b = a + 1 < framesIn ? a + 1 : 0;
    float f = static_cast<float>(src - static_cast<double>(a));
    for (int c = 0; c < channels; ++c) {
      float va = in[static_cast<size_t>(a * channels + c)], vb = in[static_cast<size_t>(b * channels + c)];
      out[static_cast<size_t>((i - first) * channels + c)] = va + (vb - va) * f;
    }
  }
}

std::vector<float> Resample(const std::vector<float>& in, int channels, int from, int to, long long& framesOut) {
  long long framesIn = static_cast<long long>(in.size()) / channels;
  framesOut = ResampledFrames(framesIn, from, to);
  if (from == to || framesIn == 0) return in;
  std::vector<float> out(static_cast<size_t>(framesOut * channels));
  ResampleRange(in.data(), framesIn, channels, from, to, 0, framesOut, out.data());
  return out;
}

// PCM samples of a WAV file's data chunk, converted as they are read.
class PcmSource : public AudioClip::Source {
 public:
  PcmSource(const unsigned char* bytes, size_t size, int bits, int channels)
      : _bytes(bytes, bytes + size), _bits(bits), _channels(channels) {}
  void Read(float* out, long long frames) override {
    const size_t count = static_cast<size_t>(frames) * static_cast<size_t>(_channels);
    const unsigned char* p = _bytes.data();
    if (_bits == 8) {
      for (size_t i = 0; i < count; ++i) out[i] = (static_cast<int>(p[_next + i]) - 128) / 128.0f;
    } else {
      for (size_t i = 0; i < count; ++i) out[i] = static_cast<int16_t>(U16(p + 2 * (_next + i))) / 32768.0f;
    }
    _next += count;
  }

 private:
  std::vector<unsigned char> _bytes;
  int _bits;
  int _channels;
  size_t _next = 0;  // values read so far
};
}  // namespace

std::shared_ptr<AudioClip> AudioClip::Create(const std::string& name, int channels, int sourceRate,
                                             const std::vector<float>& interleaved) {
  auto clip = std::make_shared<AudioClip>();
  clip->_name = name;
  clip->_channels = channels < 1 ? 1 : (channels > 2 ? 2 : channels);
  clip->_sourceRate = sourceRate > 0 ? sourceRate : kSampleRate;
  clip->_data = Resample(interleaved, clip->_channels, clip->_sourceRate, kSampleRate, clip->_frames);
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::DecodeWav(const unsigned char* d, size_t size, const std::string& path,
                                                std::string& error) {
  auto fail = [&](const std::string& why) -> std::shared_ptr<AudioClip> {
    error = path + ": " + why;
    return nullptr;
  };
  if (size < 12 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WAVE", 4) != 0)
    return fail("not a WAV file (no RIFF/WAVE header)");

  bool haveFmt = false;
  int format = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
  const unsigned char* samples = nullptr;
  size_t sampleBytes = 0;
  size_t pos = 12;
  while (pos + 8 <= size) {
    const unsigned char* chunk = d + pos;
    uint32_t len = U32(chunk + 4);
    size_t body = pos + 8;
    size_t avail = size - body;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (len < 16 || avail < 16) return fail("truncated format chunk at byte " + std::to_string(pos));
      format = U16(d + body);
      channels = U16(d + body + 2);
      rate = U32(d + body + 4);
      bits = U16(d + body + 14);
      // WAVE_FORMAT_EXTENSIBLE carries the real format in its sub-format GUID.
      if (format == 0xFFFE) {
        if (len < 40 || avail < 40) return fail("truncated extensible format chunk at byte " + std::to_string(pos));
        format = U16(d + body + 24);
      }
      haveFmt = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFmt) return fail("data chunk before the format chunk");
      if (len > avail)
        return fail("truncated data chunk (" + std::to_string(avail) + " of " + std::to_string(len) +
                    " bytes present)");
      samples = d + body;
      sampleBytes = len;
      break;
    }
    if (len > avail) return fail("truncated chunk at byte " + std::to_string(pos));
    pos = body + len + (len & 1u);
  }
  if (!haveFmt) return fail("no format chunk");
  if (format != 1) return fail("unsupported encoding " + std::to_string(format) + " (only PCM is read)");
  if (channels != 1 && channels != 2) return fail("unsupported channel count " + std::to_string(channels));
  if (bits != 8 && bits != 16) return fail("unsupported sample size of " + std::to_string(bits) + " bits");
  if (rate < 1000 || rate > 192000) return fail("unsupported sample rate " + std::to_string(rate));
  if (!samples) return fail("no data chunk");
  const size_t frameBytes = static_cast<size_t>(channels) * (bits / 8);
  if (sampleBytes % frameBytes != 0) return fail("truncated data chunk (a partial sample frame at the end)");

  const long long frames = static_cast<long long>(sampleBytes / frameBytes);
  return Streamed(StemOf(path), channels, static_cast<int>(rate), frames,
                  std::make_unique<PcmSource>(samples, sampleBytes, bits, channels));
}

std::shared_ptr<AudioClip> AudioClip::Streamed(const std::string& name, int channels, int sourceRate,
                                               long long sourceFrames, std::unique_ptr<Source> source) {
  auto clip = std::make_shared<AudioClip>();
  clip->_name = name;
  clip->_channels = channels;
  clip->_sourceRate = sourceRate;
  clip->_sourceFrames = sourceFrames;
  clip->_frames = ResampledFrames(sourceFrames, sourceRate, kSampleRate);
  if (clip->_frames > 0) {
    clip->_source = std::move(source);
    // Reserved, not filled: pages the clip never plays are never touched.
    clip->_data.reserve(static_cast<size_t>(clip->_frames * channels));
  }
  return clip;
}

const float* AudioClip::DataUpTo(long long frames) const {
  long long ready = static_cast<long long>(_data.size()) / _channels;
  if (!_source || frames <= ready) return _data.data();
  // Whole blocks, so playing a long clip converts it in a few hundred steps.
  constexpr long long kBlock = 8192;
  long long last = std::min(_frames, std::max(frames, ready + kBlock));
  const int ch = _channels;
  if (_sourceRate == kSampleRate) {
    _data.resize(static_cast<size_t>(last * ch));
    _source->Read(_data.data() + ready * ch, last - ready);
  } else {
    // Source frames up to the one after the last output's; the final one leads back to 0.
    long long needIn = std::min(_sourceFrames, SourceFrameOf(last - 1, _sourceRate, kSampleRate, _sourceFrames) + 2);
    long long haveIn = static_cast<long long>(_input.size()) / ch;
    if (needIn > haveIn) {
      if (_input.empty()) _input.reserve(static_cast<size_t>(_sourceFrames * ch));
      _input.resize(static_cast<size_t>(needIn * ch));
      _source->Read(_input.data() + haveIn * ch, needIn - haveIn);
    }
    _data.resize(static_cast<size_t>(last * ch));
    ResampleRange(_input.data(), _sourceFrames, ch, _sourceRate, kSampleRate, ready, last, _data.data() + ready * ch);
  }
  if (last == _frames) {
    _source.reset();
    _input = std::vector<float>();
  }
  return _data.data();
}

std::shared_ptr<AudioClip> AudioClip::LoadFile(const std::string& fullPath, const std::string& path,
                                               std::string& error) {
  // A minute of CD-quality stereo is 10 MiB; game sounds are far shorter.
  constexpr size_t kMaxSoundFileBytes = size_t(32) << 20;
  Kept& kept = KeptClips();
  if (kept.on)
    if (auto it = kept.clips.find(fullPath); it != kept.clips.end()) return it->second;
  std::string bytes;
  if (!AssetStore::ReadFile(fullPath, path, kMaxSoundFileBytes, bytes, error)) return nullptr;
  auto clip = Decode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), path, error);
  if (clip && kept.on) kept.clips[fullPath] = clip;
  return clip;
}

void AudioClip::KeepDecoded(bool keep) {
  KeptClips().on = keep;
  if (!keep) KeptClips().clips.clear();
}

std::shared_ptr<AudioClip> AudioClip::Decode(const unsigned char* d, size_t size, const std::string& path,
                                             std::string& error) {
  if (size >= 4 && std::memcmp(d, "OggS", 4) == 0) return DecodeOgg(d, size, path, error);
  return DecodeWav(d, size, path, error);
}

REGISTER_ASSET_FILE_KIND(AudioClip, ".wav");
REGISTER_ASSET_FILE_KIND(AudioClip, ".ogg");
REGISTER_ASSET_LOADER(AudioClip, [](const std::string& full, const std::string& path, std::string& error) {
  return std::static_pointer_cast<Asset>(AudioClip::LoadFile(full, path, error));
});
