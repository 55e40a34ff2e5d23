// Ogg Vorbis sounds through the reference decoder (libvorbisfile over libvorbis and libogg).
// The game's sounds ship in this form; the encoder runs when the sounds are generated. Loading
// reads the headers, the length and the first frame; the rest is decoded as it is played.
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <array>
#include <cstdint>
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

// The decoder reads the clip's bytes in memory through these.
struct MemoryFile {
  const unsigned char* data;
  size_t size;
  size_t at = 0;
};

size_t ReadMemory(void* out, size_t size, size_t count, void* source) {
  auto* m = static_cast<MemoryFile*>(source);
  if (size == 0) return 0;
  const size_t items = std::min(count, (m->size - m->at) / size);
  std::memcpy(out, m->data + m->at, items * size);
  m->at += items * size;
  return items;
}

int SeekMemory(void* source, ogg_int64_t offset, int whence) {
  auto* m = static_cast<MemoryFile*>(source);
  ogg_int64_t base = whence == SEEK_SET   ? 0
                     : whence == SEEK_CUR ? static_cast<ogg_int64_t>(m->at)
                                          : static_cast<ogg_int64_t>(m->size);
  ogg_int64_t to = base + offset;
  if (to < 0 || to > static_cast<ogg_int64_t>(m->size)) return -1;
  m->at = static_cast<size_t>(to);
  return 0;
}

long TellMemory(void* source) { return static_cast<long>(static_cast<MemoryFile*>(source)->at); }

const ov_callbacks kMemoryCallbacks = {ReadMemory, SeekMemory, nullptr, TellMemory};

std::string DecoderError(int code) {
  switch (code) {
    case OV_EREAD:
      return "a read failed";
    case OV_ENOTVORBIS:
      return "not Vorbis data";
    case OV_EVERSION:
      return "an unknown Vorbis version";
    case OV_EBADHEADER:
      return "a bad Vorbis header";
    case OV_EFAULT:
      return "the decoder's state is corrupt";
    case OV_EBADLINK:
      return "a broken link in the stream";
    case OV_EINVAL:
      return "no usable stream";
    default:
      return "decoder error " + std::to_string(code);
  }
}

// An open decoder on bytes that outlive it (the clip's own copy).
class OggFile {
 public:
  OggFile(const unsigned char* data, size_t size) : _memory{data, size} {}
  ~OggFile() {
    if (_open) ov_clear(&_file);
  }
  OggFile(const OggFile&) = delete;
  OggFile& operator=(const OggFile&) = delete;

  // 0, or the decoder's (negative) error code.
  int Open() {
    int code = ov_open_callbacks(&_memory, &_file, nullptr, 0, kMemoryCallbacks);
    _open = code == 0;
    return code;
  }
  OggVorbis_File* Get() { return &_file; }

  // Up to `frames` interleaved frames of `channels` into `out`; 0 at the end or on a fault
  // (a later link of a chained stream with another channel count ends the sound too).
  long Read(float* out, long frames, int channels) {
    for (int holes = 0; holes < 64;) {
      float** pcm = nullptr;
      int link = 0;
      long n = ov_read_float(&_file, &pcm, static_cast<int>(std::min<long>(frames, 4096)), &link);
      if (n == OV_HOLE) {
        ++holes;  // a gap in the data: the decoder goes on after it
        continue;
      }
      if (n <= 0) return 0;
      const vorbis_info* info = ov_info(&_file, link);
      if (!info || info->channels != channels) return 0;
      for (long i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c) out[i * channels + c] = pcm[c][i];
      return n;
    }
    return 0;
  }

 private:
  MemoryFile _memory;
  OggVorbis_File _file{};
  bool _open = false;
};

class OggSource : public AudioClip::Source {
 public:
  OggSource(std::unique_ptr<OggFile> file, int channels) : _file(std::move(file)), _channels(channels) {}

  void Read(float* out, long long frames) override {
    long long got = 0;
    while (got < frames && !_dry) {
      const long long want = std::min<long long>(frames - got, 4096);
      long n = _file->Read(out + got * _channels, static_cast<long>(want), _channels);
      if (n <= 0) _dry = true;
      got += std::max(n, 0L);
    }
    ClampToFullScale(out, static_cast<size_t>(got * _channels));
    // A stream cut short goes silent where it stops.
    std::fill(out + got * _channels, out + frames * _channels, 0.0f);
  }
  void Seek(long long frame) override { _dry = ov_pcm_seek(_file->Get(), frame) != 0; }

 private:
  std::unique_ptr<OggFile> _file;
  int _channels;
  bool _dry = false;
};

// What the pages show: a stream cut short (a copy or download broken off) still decodes its
// first pages and plays as a shorter sound. Every page must be whole, and the last must carry
// the end-of-stream mark.
struct Pages {
  std::string cut;       // empty when the stream is whole
  bool lastHasPosition;  // the last whole page tells the stream's length
};

// The page's checksum (CRC-32 with the polynomial 0x04c11db7, its own field taken as zero).
uint32_t PageChecksum(const unsigned char* page, size_t size) {
  static const auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t r = i << 24;
      for (int b = 0; b < 8; ++b) r = r & 0x80000000u ? (r << 1) ^ 0x04c11db7u : r << 1;
      t[i] = r;
    }
    return t;
  }();
  uint32_t crc = 0;
  for (size_t i = 0; i < size; ++i) {
    const unsigned char byte = i >= 22 && i < 26 ? 0 : page[i];
    crc = (crc << 8) ^ table[((crc >> 24) ^ byte) & 0xff];
  }
  return crc;
}

// Whether every page the decoder would find (a capture pattern with a good checksum, wherever
// it sits) belongs to one logical stream. The game's sounds are one stream each; the decoder's
// search across the links of a chained file leaks memory on broken ones.
bool OneLogicalStream(const unsigned char* d, size_t size) {
  const unsigned char* serial = nullptr;
  for (size_t at = 0; at + 27 <= size; ++at) {
    // Any version: the decoder's page search takes the serial of every page it finds.
    if (std::memcmp(d + at, "OggS", 4) != 0) continue;
    const size_t segments = d[at + 26];
    if (at + 27 + segments > size) continue;
    size_t body = 0;
    for (size_t i = 0; i < segments; ++i) body += d[at + 27 + i];
    const size_t length = 27 + segments + body;
    if (at + length > size) continue;
    uint32_t stored = 0;
    for (int k = 0; k < 4; ++k) stored |= static_cast<uint32_t>(d[at + 22 + static_cast<size_t>(k)]) << (8 * k);
    if (PageChecksum(d + at, length) != stored) continue;
    if (!serial) serial = d + at + 14;
    if (std::memcmp(d + at + 14, serial, 4) != 0) return false;
  }
  return true;
}

Pages ReadPages(const unsigned char* d, size_t size) {
  Pages p{"the Ogg stream stops inside a page at byte " + std::to_string(size) + ": the file is cut short", false};
  size_t at = 0;
  bool ended = false;
  while (at < size) {
    if (size - at < 4 || std::memcmp(d + at, "OggS", 4) != 0) {
      // A page header that merely stops early is a cut, not a stray byte.
      if (size - at < 4 && std::memcmp(d + at, "OggS", size - at) == 0) return p;
      p.cut = "no Ogg page where one should begin, at byte " + std::to_string(at);
      return p;
    }
    if (size - at < 27 || size - at < 27 + size_t(d[at + 26])) return p;
    const size_t segments = d[at + 26];
    size_t body = 0;
    for (size_t i = 0; i < segments; ++i) body += d[at + 27 + i];
    const size_t end = at + 27 + segments + body;
    if (end > size) return p;
    ended = (d[at + 5] & 4) != 0;
    // A granule position of -1 (all bits set) says no packet ends on the page.
    p.lastHasPosition = std::any_of(d + at + 6, d + at + 14, [](unsigned char b) { return b != 0xff; });
    at = end;
  }
  p.cut = ended ? "" : "the Ogg stream has no last page (its end-of-stream mark): the file is cut short";
  return p;
}

// Every sample of a stream whose length is not known beforehand, decoded at once.
std::shared_ptr<AudioClip> DecodeWhole(OggFile& file, int channels, long long rate, const std::string& path,
                                       std::string& error) {
  const size_t limit = static_cast<size_t>(kMaxSeconds * rate * channels);
  std::vector<float> values, chunk(4096 * static_cast<size_t>(channels));
  long frames;
  while ((frames = file.Read(chunk.data(), 4096, channels)) > 0) {
    values.insert(values.end(), chunk.begin(), chunk.begin() + frames * channels);
    if (values.size() > limit) {
      error = path + ": longer than " + std::to_string(kMaxSeconds) + " seconds";
      return nullptr;
    }
  }
  if (values.empty()) {
    error = path + ": no audio in the Ogg Vorbis stream";
    return nullptr;
  }
  ClampToFullScale(values.data(), values.size());
  return AudioClip::Create(std::filesystem::path(path).stem().string(), channels, static_cast<int>(rate), values);
}

std::unique_ptr<AudioClip::Source> OpenOgg(const unsigned char* data, size_t size, int channels, int) {
  auto file = std::make_unique<OggFile>(data, size);
  if (file->Open() != 0) return nullptr;
  return std::make_unique<OggSource>(std::move(file), channels);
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
  if (!OneLogicalStream(d, size)) return fail("holds more than one Ogg stream; a sound is one stream");
  auto file = std::make_unique<OggFile>(bytes.data(), size);
  if (int code = file->Open(); code != 0) return fail("not a readable Ogg Vorbis stream (" + DecoderError(code) + ")");
  const vorbis_info* info = ov_info(file->Get(), -1);
  if (!info) return fail("not a readable Ogg Vorbis stream (no stream information)");
  const int channels = info->channels;
  const long long rate = info->rate;
  if (channels != 1 && channels != 2) return fail("unsupported channel count " + std::to_string(channels));
  if (rate < 1000 || rate > 192000) return fail("unsupported sample rate " + std::to_string(rate));
  // The last page's position gives the length without decoding; a stream cut short ends at
  // its last whole page. One whose end tells no position is decoded whole now.
  const Pages pages = ReadPages(d, size);
  const ogg_int64_t length = pages.lastHasPosition ? ov_pcm_total(file->Get(), -1) : 0;
  std::shared_ptr<AudioClip> clip;
  if (length <= 0) {
    clip = DecodeWhole(*file, channels, rate, path, error);
  } else {
    if (length > kMaxSeconds * rate) return fail("longer than " + std::to_string(kMaxSeconds) + " seconds");
    std::vector<float> firstFrame(static_cast<size_t>(channels));
    if (file->Read(firstFrame.data(), 1, channels) != 1) return fail("no audio in the Ogg Vorbis stream");
    ClampToFullScale(firstFrame.data(), firstFrame.size());
    auto source = std::make_unique<OggSource>(std::move(file), channels);
    clip = FromFile(std::filesystem::path(path).stem().string(), channels, 0, static_cast<int>(rate), length,
                    std::move(bytes), 0, size, OpenOgg, std::move(source), std::move(firstFrame));
  }
  if (clip) clip->_warning = pages.cut;
  return clip;
}
