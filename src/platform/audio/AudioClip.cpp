#include "platform/audio/AudioClip.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "platform/core/Assets.h"

namespace {
uint32_t U32(const unsigned char* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint16_t U16(const unsigned char* p) { return uint16_t(p[0] | (p[1] << 8)); }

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

// Output frames [first, last) from source frames held in `in` from frame `inStart` on, which
// covers every frame those need; `frame0` is source frame 0.
void ResampleRange(const float* in, long long inStart, long long framesIn, const float* frame0, int channels, int from,
                   int to, long long first, long long last, float* out) {
  const double step = static_cast<double>(from) / to;
  for (long long i = first; i < last; ++i) {
    double src = i * step;
    long long a = static_cast<long long>(src);
    if (a >= framesIn) a = framesIn - 1;
    // Past the last frame the step leads back to the first, so a looping clip joins up
    // (and a one-shot, which starts near silence, fades towards it).
    const float* va = in + (a - inStart) * channels;
    const float* vb = a + 1 < framesIn ? va + channels : frame0;
    float f = static_cast<float>(src - static_cast<double>(a));
    for (int c = 0; c < channels; ++c)
      out[static_cast<size_t>((i - first) * channels + c)] = va[c] + (vb[c] - va[c]) * f;
  }
}

std::vector<float> Resample(const std::vector<float>& in, int channels, int from, int to, long long& framesOut) {
  long long framesIn = static_cast<long long>(in.size()) / channels;
  framesOut = ResampledFrames(framesIn, from, to);
  if (from == to || framesIn == 0) return in;
  std::vector<float> out(static_cast<size_t>(framesOut * channels));
  ResampleRange(in.data(), 0, framesIn, in.data(), channels, from, to, 0, framesOut, out.data());
  return out;
}

// PCM samples of a WAV file's data chunk, converted as they are read.
class PcmSource : public AudioClip::Source {
 public:
  PcmSource(const unsigned char* bytes, size_t size, int bits, int channels)
      : _bytes(bytes), _count(size / static_cast<size_t>(bits / 8)), _bits(bits), _channels(channels) {}
  void Read(float* out, long long frames) override {
    const size_t count = static_cast<size_t>(frames) * static_cast<size_t>(_channels);
    const size_t have = std::min(count, _count - std::min(_next, _count));
    const unsigned char* p = _bytes;
    if (_bits == 8) {
      for (size_t i = 0; i < have; ++i) out[i] = (static_cast<int>(p[_next + i]) - 128) / 128.0f;
    } else {
      for (size_t i = 0; i < have; ++i) out[i] = static_cast<int16_t>(U16(p + 2 * (_next + i))) / 32768.0f;
    }
    std::fill(out + have, out + count, 0.0f);
    _next += count;
  }
  void Seek(long long frame) override { _next = static_cast<size_t>(frame) * static_cast<size_t>(_channels); }

 private:
  const unsigned char* _bytes;
  size_t _count;  // values in the chunk
  int _bits;
  int _channels;
  size_t _next = 0;  // the value read next
};

std::unique_ptr<AudioClip::Source> OpenPcm(const unsigned char* data, size_t size, int channels, int bits) {
  return std::make_unique<PcmSource>(data, size, bits, channels);
}
}  // namespace

// One reader's way through a file clip: the source, the window of source frames the next
// output frames need, and the output of the last read.
class AudioClip::Stream {
 public:
  Stream(const AudioClip& clip, std::unique_ptr<Source> source, const std::vector<float>& window)
      : _clip(clip), _source(std::move(source)), _window(window) {}
  const AudioClip& Clip() const { return _clip; }

  // Output frames [position, position + count) into `out`.
  void Read(long long position, long long count, float* out) {
    const AudioClip& c = _clip;
    const int ch = c._channels;
    if (!_source) {
      std::fill(out, out + count * ch, 0.0f);
      return;
    }
    if (c._sourceRate == kSampleRate) {
      Cover(position, position + count);
      std::copy(_window.begin(), _window.begin() + count * ch, out);
      return;
    }
    // Source frames up to the one after the last output's; the final one leads back to 0.
    const long long first = SourceFrameOf(position, c._sourceRate, kSampleRate, c._sourceFrames);
    const long long last = SourceFrameOf(position + count - 1, c._sourceRate, kSampleRate, c._sourceFrames);
    Cover(first, std::min(c._sourceFrames, last + 2));
    ResampleRange(_window.data(), _start, c._sourceFrames, c._firstFrame.data(), ch, c._sourceRate, kSampleRate,
                  position, position + count, out);
  }
  // Output frames from `position` on in the stream's own buffer.
  const float* Frames(long long position, long long count) {
    _out.resize(static_cast<size_t>(count * _clip._channels));
    Read(position, count, _out.data());
    return _out.data();
  }

 private:
  // The window holds source frames [first, end) afterwards, reading on or seeking as needed.
  void Cover(long long first, long long end) {
    const int ch = _clip._channels;
    long long have = _start + static_cast<long long>(_window.size()) / ch;
    if (first < _start || first > have) {
      _source->Seek(first);
      _window.clear();
      _start = have = first;
    } else if (first > _start) {
      _window.erase(_window.begin(), _window.begin() + (first - _start) * ch);
      _start = first;
    }
    if (end <= have) return;
    _window.resize(static_cast<size_t>((end - _start) * ch));
    _source->Read(_window.data() + (have - _start) * ch, end - have);
  }

  const AudioClip& _clip;
  std::unique_ptr<Source> _source;
  std::vector<float> _window;
  long long _start = 0;  // the source frame _window starts with
  std::vector<float> _out;
};

AudioClip::Playhead::Playhead() = default;
AudioClip::Playhead::Playhead(Playhead&&) noexcept = default;
AudioClip::Playhead& AudioClip::Playhead::operator=(Playhead&&) noexcept = default;
AudioClip::Playhead::~Playhead() = default;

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
  std::vector<unsigned char> bytes(d, d + size);
  const size_t begin = static_cast<size_t>(samples - d);
  auto first = OpenPcm(bytes.data() + begin, sampleBytes, channels, bits);
  std::vector<float> firstFrame(static_cast<size_t>(channels), 0.0f);
  if (frames > 0) first->Read(firstFrame.data(), 1);
  return FromFile(StemOf(path), channels, bits, static_cast<int>(rate), frames, std::move(bytes), begin, sampleBytes,
                  OpenPcm, std::move(first), std::move(firstFrame));
}

std::shared_ptr<AudioClip> AudioClip::FromFile(const std::string& name, int channels, int bits, int sourceRate,
                                               long long sourceFrames, std::vector<unsigned char> bytes, size_t begin,
                                               size_t size, SourceOpener open, std::unique_ptr<Source> first,
                                               std::vector<float> firstFrame) {
  auto clip = std::make_shared<AudioClip>();
  clip->_name = name;
  clip->_channels = channels;
  clip->_sourceRate = sourceRate;
  clip->_sourceFrames = sourceFrames;
  clip->_frames = ResampledFrames(sourceFrames, sourceRate, kSampleRate);
  if (clip->_frames > 0) {
    clip->_streamed = static_cast<double>(sourceFrames) > static_cast<double>(kStreamSeconds) * sourceRate;
    clip->_bytes = std::move(bytes);
    clip->_begin = begin;
    clip->_size = size;
    clip->_bits = bits;
    clip->_open = open;
    clip->_spare = std::move(first);
    clip->_firstFrame = std::move(firstFrame);
    // Reserved, not filled: pages the clip never plays are never touched.
    if (!clip->_streamed) clip->_data.reserve(static_cast<size_t>(clip->_frames * channels));
  }
  return clip;
}

std::unique_ptr<AudioClip::Stream> AudioClip::OpenStream() const {
  // The source opened when the clip was loaded has read frame 0 already.
  if (_spare) return std::make_unique<Stream>(*this, std::move(_spare), _firstFrame);
  return std::make_unique<Stream>(*this, _open(_bytes.data() + _begin, _size, _channels, _bits), std::vector<float>());
}

const float* AudioClip::Frames(Playhead& playhead, long long position, long long& count) const {
  // Blocks of a bounded size, so a voice's buffer stays small whatever it is asked for.
  constexpr long long kMostFrames = 4096;
  count = std::max(0LL, std::min({count, _frames - position, kMostFrames}));
  if (!_streamed) return DataUpTo(position + count) + position * _channels;
  if (!playhead._stream || &playhead._stream->Clip() != this) playhead._stream = OpenStream();
  return playhead._stream->Frames(position, count);
}

const float* AudioClip::DataUpTo(long long frames) const {
  long long ready = static_cast<long long>(_data.size()) / _channels;
  frames = std::min(frames, _frames);
  if (frames <= ready) return _data.data();
  if (!_filling) {
    _filling = OpenStream();
    _data.reserve(static_cast<size_t>(_frames * _channels));
  }
  // Whole blocks, so playing a long clip converts it in a few hundred steps.
  constexpr long long kBlock = 8192;
  long long last = std::min(_frames, std::max(frames, ready + kBlock));
  _data.resize(static_cast<size_t>(last * _channels));
  _filling->Read(ready, last - ready, _data.data() + ready * _channels);
  if (last == _frames) _filling.reset();
  return _data.data();
}

std::shared_ptr<AudioClip> AudioClip::LoadFile(const std::string& fullPath, const std::string& path,
                                               std::string& error) {
  // A minute of CD-quality stereo is 10 MiB; game sounds are far shorter.
  constexpr size_t kMaxSoundFileBytes = size_t(32) << 20;
  std::string bytes;
  if (!AssetStore::ReadFile(fullPath, path, kMaxSoundFileBytes, bytes, error)) return nullptr;
  return Decode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), path, error);
}

std::shared_ptr<AudioClip> AudioClip::Decode(const unsigned char* d, size_t size, const std::string& path,
                                             std::string& error) {
  if (size >= 4 && std::memcmp(d, "OggS", 4) == 0) return DecodeOgg(d, size, path, error);
  // Neither kind by its bytes: said as what its name promised.
  const bool namedOgg = path.size() >= 4 && path.compare(path.size() - 4, 4, ".ogg") == 0;
  if (namedOgg && !(size >= 4 && std::memcmp(d, "RIFF", 4) == 0)) {
    error = path + ": not an Ogg Vorbis file (no Ogg page at its start)";
    return nullptr;
  }
  return DecodeWav(d, size, path, error);
}

void RegisterAudioClipAssets() {
  AssetStore::RegisterFileKind(".wav", typeid(AudioClip));
  AssetStore::RegisterFileKind(".ogg", typeid(AudioClip));
  AssetStore::Register<AudioClip>([](const std::string& full, const std::string& path, std::string& error) {
    auto clip = AudioClip::LoadFile(full, path, error);
    if (clip && !clip->Warning().empty()) AssetStore::Warn(path, clip->Warning());
    return std::static_pointer_cast<Asset>(clip);
  });
}
