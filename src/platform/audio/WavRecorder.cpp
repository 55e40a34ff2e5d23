/*
 * Streams float samples to disk as 16-bit PCM behind a 44-byte WAV header. Open writes that header
 * with sizes for no data, Write appends samples and counts their bytes, and Close patches the two
 * size fields before closing the file. The first error is kept in a string that stops later sample
 * writes and decides what Close returns.
 */
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/audio/AudioOutput.h"

namespace {
// WAV numbers are little-endian whatever the machine: 44100 (0xAC44) becomes the bytes 44 AC 00
// 00.
void Put32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void Put16(unsigned char* p, uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
}  // namespace

WavRecorder::~WavRecorder() { Close(); }

bool WavRecorder::Open(const std::string& path, int rate, int channels, std::string& error) {
  // A recording still running is completed first, or its file would stay open with stale sizes.
  Close();
  _file = std::fopen(path.c_str(), "wb");
  if (!_file) {
    error = path + ": cannot be written: " + std::strerror(errno);
    return false;
  }
  _channels = channels;
  _dataBytes = 0;
  _path = path;
  _error.clear();
  unsigned char h[44] = {};
  std::memcpy(h, "RIFF", 4);
  std::memcpy(h + 8, "WAVE", 4);
  std::memcpy(h + 12, "fmt ", 4);
  Put32(h + 16, 16);
  Put16(h + 20, 1);
  Put16(h + 22, static_cast<uint16_t>(channels));
  Put32(h + 24, static_cast<uint32_t>(rate));
  // Bytes per second and, below, bytes per frame follow from 2-byte samples: stereo at 44100 gives
  // 176400 and 4.
  Put32(h + 28, static_cast<uint32_t>(rate * channels * 2));
  Put16(h + 32, static_cast<uint16_t>(channels * 2));
  Put16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  Put(h, sizeof h);
  PatchHeader();
  if (!_error.empty()) {
    error = _error;
    Close();
    return false;
  }
  return true;
}

void WavRecorder::Put(const void* data, size_t n) {
  if (std::fwrite(data, 1, n, _file) != n && _error.empty()) _error = _path + ": write failed: " + std::strerror(errno);
}

void WavRecorder::Write(const float* frames, int count) {
  if (!_file || count <= 0) return;
  std::vector<unsigned char> bytes(static_cast<size_t>(count) * _channels * 2);
  for (size_t i = 0; i < static_cast<size_t>(count) * _channels; ++i) {
    float v = frames[i];
    // Clamping comes before scaling because a value above 1 would not fit in 16 bits. The range
    // ends at -32767 and 32767, so both signs scale alike.
    v = v > 1.0f ? 1.0f : (v < -1.0f ? -1.0f : v);
    auto s = static_cast<int16_t>(std::lrint(v * 32767.0f));
    Put16(&bytes[2 * i], static_cast<uint16_t>(s));
  }
  if (!_error.empty()) return;  // the disk is full: stop, keeping what was written
  Put(bytes.data(), bytes.size());
  _dataBytes += bytes.size();
}

void WavRecorder::PatchHeader() {
  // A WAV file cannot describe more than 4 GiB; cap the sizes rather than wrap them.
  unsigned long long data = _dataBytes > 0xFFFFFFFFull - 36 ? 0xFFFFFFFFull - 36 : _dataBytes;
  unsigned char b[4];
  long end = std::ftell(_file);
  // The RIFF size leaves out its own first 8 bytes, so the header adds 44 - 8 = 36. With 176400
  // bytes of samples it is 176436.
  Put32(b, static_cast<uint32_t>(36 + data));
  std::fseek(_file, 4, SEEK_SET);
  Put(b, 4);
  Put32(b, static_cast<uint32_t>(data));
  std::fseek(_file, 40, SEEK_SET);
  Put(b, 4);
  // Back to the end, so that samples written after the patch in Open follow the header instead of
  // overwriting it.
  std::fseek(_file, end, SEEK_SET);
}

bool WavRecorder::Close() {
  // Without an open file this repeats the last outcome, so closing twice does no harm.
  if (!_file) return _error.empty();
  PatchHeader();
  // Buffered data reaches the disk only here; a full disk shows in the flush.
  if (std::fflush(_file) != 0 && _error.empty()) _error = _path + ": write failed: " + std::strerror(errno);
  if (std::fclose(_file) != 0 && _error.empty()) _error = _path + ": write failed: " + std::strerror(errno);
  _file = nullptr;
  return _error.empty();
}
