#pragma once
// Sound data, kept at the mixer's rate as 32-bit floats, so mixing is a plain walk through
// the samples. A WAV file clip checks the file at once but converts its samples only as far
// as they are played, so loading every sound costs the game's start little and a long track
// is converted block by block while it plays; an Ogg Vorbis clip is decoded whole when
// loaded. Loaded from Ogg Vorbis or PCM WAV files (8 or 16 bit, mono or stereo, any rate)
// through the asset store, or made in code.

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
  // For a tool that starts many runs from one prepared process: while on, LoadFile keeps
  // every clip it decodes by its file path and hands the same clip to later runs (a new
  // run's asset cache starts empty, and decoding the sounds again cost more than a short
  // play). The files must not change meanwhile. Off by default; turning it off drops them.
  static void KeepDecoded(bool keep);

  const std::string& Name() const { return _name; }
  // Duration in seconds.
  float Length() const { return static_cast<float>(_frames) / kSampleRate; }
  int Channels() const { return _channels; }
  int Frequency() const { return kSampleRate; }
  // Sample frames (one value per channel each).
  long long Samples() const { return _frames; }
  // The rate of the data the clip was made from.
  int SourceFrequency() const { return _sourceRate; }
  // Every sample, converted first where that is still to do.
  const float* Data() const { return DataUpTo(_frames); }
  // The samples of frames [0, frames) at least, for the mixer: it asks only for what it plays.
  const float* DataUpTo(long long frames) const;

  // Where the samples of a file clip come from, in order, at the source rate.
  class Source {
   public:
    virtual ~Source() = default;
    // The next `frames` interleaved frames into `out`.
    virtual void Read(float* out, long long frames) = 0;
  };

 private:
  static std::shared_ptr<AudioClip> Streamed(const std::string& name, int channels, int sourceRate,
                                             long long sourceFrames, std::unique_ptr<Source> source);

  std::string _name;
  int _channels = 1;
  int _sourceRate = kSampleRate;
  long long _frames = 0;
  // Converted samples; for a file clip its capacity is the whole clip, so the pointer the
  // mixer holds stays put while more is converted.
  mutable std::vector<float> _data;
  // File clips: what is still to read, and the source frames read so far.
  mutable std::unique_ptr<Source> _source;
  mutable std::vector<float> _input;
  long long _sourceFrames = 0;
};
