#pragma once
// Sound data, decoded once and kept at the mixer's rate as 32-bit floats, so mixing is a
// plain walk through the samples. Loaded from Ogg Vorbis or PCM WAV files (8 or 16 bit, mono
// or stereo, any rate) through the asset store, or made in code.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Registry.h"

class AudioClip : public Asset {
 public:
  // The rate every clip is held at and the mixer runs at.
  static constexpr int kSampleRate = 44100;

  // A clip from interleaved samples in [-1, 1] at `sourceRate`, resampled to kSampleRate.
  static std::shared_ptr<AudioClip> Create(const std::string& name, int channels, int sourceRate,
                                           const std::vector<float>& interleaved);
  // Decodes a sound file, Ogg Vorbis or WAV (told apart by their first bytes). `displayPath`
  // names the file in the one-line error.
  static std::shared_ptr<AudioClip> LoadFile(const std::string& fullPath, const std::string& displayPath,
                                             std::string& error);
  // The same from bytes already in memory.
  static std::shared_ptr<AudioClip> Decode(const unsigned char* data, size_t size, const std::string& displayPath,
                                           std::string& error);
  static std::shared_ptr<AudioClip> DecodeWav(const unsigned char* data, size_t size, const std::string& displayPath,
                                              std::string& error);
  static std::shared_ptr<AudioClip> DecodeOgg(const unsigned char* data, size_t size, const std::string& displayPath,
                                              std::string& error);

  const std::string& Name() const { return _name; }
  // Duration in seconds.
  float Length() const { return static_cast<float>(_frames) / kSampleRate; }
  int Channels() const { return _channels; }
  int Frequency() const { return kSampleRate; }
  // Sample frames (one value per channel each).
  long long Samples() const { return _frames; }
  // The rate of the data the clip was made from.
  int SourceFrequency() const { return _sourceRate; }
  const float* Data() const { return _data.data(); }

 private:
  std::string _name;
  int _channels = 1;
  int _sourceRate = kSampleRate;
  long long _frames = 0;
  std::vector<float> _data;
};
