/*
 * Records interleaved float frames as a 16-bit PCM WAV file. Open writes a 44-byte header with
 * both size fields still zero, Write appends samples and counts their bytes, and Close patches the
 * sizes in before finishing the file. The first failed write stays in _error and blocks further
 * ones until Close.
 */
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/audio/AudioOutput.h"

namespace {
// Low byte first, as RIFF needs on any host: 44100 (0xAC44) is stored as 44 AC 00 00.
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
  Close();
  if (!_file.Open(path, error)) {
    error = path + ": cannot be written: " + error;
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
  Put32(h + 28, static_cast<uint32_t>(rate * channels * 2));
  Put16(h + 32, static_cast<uint16_t>(channels * 2));
  Put16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  Put(h, sizeof h);
  if (!_error.empty()) {
    error = _error;
    _file.Abandon();
    return false;
  }
  return true;
}

void WavRecorder::Put(const void* data, size_t n) {
  std::string why;
  if (_error.empty() && !_file.Write(data, n, why)) _error = _path + ": " + why;
}

void WavRecorder::Write(const float* frames, int count) {
  if (!_file.IsOpen() || count <= 0) return;
  if (!_error.empty()) return;  // the disk is full: stop, keeping what was written
  std::vector<unsigned char> bytes(static_cast<size_t>(count) * _channels * 2);
  for (size_t i = 0; i < static_cast<size_t>(count) * _channels; ++i) {
    float v = frames[i];
    v = v > 1.0f ? 1.0f : (v < -1.0f ? -1.0f : v);
    // The clamp above keeps this within int16_t: 1.0 gives 32767 and -1.0 gives -32767.
    auto s = static_cast<int16_t>(std::lrint(v * 32767.0f));
    Put16(&bytes[2 * i], static_cast<uint16_t>(s));
  }
  Put(bytes.data(), bytes.size());
  // Counted only once the whole block is written, so the header never claims samples from a failed
  // block.
  if (_error.empty()) _dataBytes += bytes.size();
}

void WavRecorder::PatchHeader() {
  // A WAV file cannot describe more than 4 GiB; cap the sizes rather than wrap them.
  unsigned long long data = _dataBytes > 0xFFFFFFFFull - 36 ? 0xFFFFFFFFull - 36 : _dataBytes;
  unsigned char b[4];
  std::string why;
  // The RIFF size leaves out its own first 8 bytes: 400 data bytes give 436 here and 400 at offset
  // 40.
  Put32(b, static_cast<uint32_t>(36 + data));
  bool ok = _file.Patch(b, 4, 4, why);
  Put32(b, static_cast<uint32_t>(data));
  ok = ok && _file.Patch(b, 4, 40, why);
  if (!ok && _error.empty()) _error = _path + ": " + why;
}

bool WavRecorder::Close() {
  if (!_file.IsOpen()) return _error.empty();
  // A write that failed leaves a shorter recording whose header says how much it holds.
  const std::string failed = _error;
  // Cleared so that the check below sees only patching errors; the earlier failure is put back at
  // the end.
  _error.clear();
  PatchHeader();
  if (_error.empty()) {
    std::string why;
    if (!_file.Finish(why)) _error = _path + ": " + why;
  }
  _file.Abandon();
  if (!failed.empty()) _error = failed;
  return _error.empty();
}
