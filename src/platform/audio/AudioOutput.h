#pragma once
// Private to the audio module: where the mix goes. Library headers stay in the .cpp files.

#include <cstdio>
#include <memory>
#include <string>

#include "platform/core/FileRead.h"

// A sound device that plays the mix on another thread and reports how much it still holds.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  // Frames queued and not yet played.
  virtual long long Buffered() const = 0;
  // Queues interleaved stereo frames; what does not fit is dropped.
  virtual void Push(const float* frames, int count) = 0;
  // A paused device plays nothing and keeps what it holds for later.
  virtual void SetPaused(bool paused) = 0;
};

// The platform's output (SDL on the desktop, Web Audio in a browser), or none with the
// reason in `error`.
std::unique_ptr<AudioDevice> OpenAudioDevice(int rate, int channels, std::string& error);

// Writes the mix as a 16-bit PCM WAV file; the header is completed on Close.
// The mix as a WAV file, written under a temporary name beside the path and renamed into
// place when closed: only a regular file (or a new one) is written, never a FIFO or a device.
class WavRecorder {
 public:
  ~WavRecorder();
  bool Open(const std::string& path, int rate, int channels, std::string& error);
  void Write(const float* frames, int count);
  // False when any write failed (a full disk, a file-size limit): the recording is then
  // incomplete, and what was written stays under the path.
  bool Close();
  bool IsOpen() const { return _file.IsOpen(); }
  // The first write error ("" while there is none).
  const std::string& Error() const { return _error; }

 private:
  void PatchHeader();
  void Put(const void* data, size_t n);
  FileBeingWritten _file;
  std::string _path, _error;
  int _channels = 2;
  unsigned long long _dataBytes = 0;
};
