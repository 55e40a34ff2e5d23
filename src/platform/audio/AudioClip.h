#pragma once
// Sound data at the mixer's rate as 32-bit floats. A clip made in code holds its samples. A
// clip loaded from a file (Ogg Vorbis, or PCM WAV at 8 or 16 bit, mono or stereo, any rate)
// checks the file at once and decodes nothing more: a short one converts its samples into
// memory only as far as they are played, and a long one (music) is never held whole: every
// voice that plays it decodes and resamples its own stretch on the mixer's demand, so neither
// start-up nor memory pays for minutes of sound.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Registry.h"

class AudioClip : public Asset {
 public:
  // The rate every clip is held at and the mixer runs at.
  static constexpr int kSampleRate = 44100;
  // File clips longer than this (source frames over the source rate) are streamed.
  static constexpr float kStreamSeconds = 8.0f;

  // A clip from interleaved samples in [-1, 1] at `sourceRate`, resampled to kSampleRate.
  static std::shared_ptr<AudioClip> Create(const std::string& name, int channels, int sourceRate,
                                           const std::vector<float>& interleaved);
  // Decodes a sound file, Ogg Vorbis or WAV (told apart by their first bytes). `displayPath`
  // names the file in the one-line error.
  static std::shared_ptr<AudioClip> LoadFile(const std::string& fullPath, const std::string& displayPath,
                                             std::string& error);
  // The same from bytes already in memory (the clip keeps its own copy).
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
  // Whether every voice decodes its own stretch of this clip instead of reading it from memory.
  bool Streamed() const { return _streamed; }
  // What is wrong with a file that still gave a clip (an Ogg stream cut short plays as far as
  // it goes); empty when the file is whole.
  const std::string& Warning() const { return _warning; }

  // Where one reader of a clip has got to: a voice keeps one per clip it plays. Empty for
  // clips held in memory.
  class Stream;
  class Playhead {
   public:
    Playhead();
    Playhead(Playhead&&) noexcept;
    Playhead& operator=(Playhead&&) noexcept;
    ~Playhead();

   private:
    friend class AudioClip;
    std::unique_ptr<Stream> _stream;
  };
  // The frames from `position` on, for the mixer: `count` (at least 1 when position is inside
  // the clip) is cut down to how many the returned pointer holds. Streamed clips decode into
  // the playhead (seeking when `position` does not follow on from its last read); the others
  // read from memory.
  const float* Frames(Playhead& playhead, long long position, long long& count) const;

  // Every sample at once, converted first where that is still to do. Tools and tests only: a
  // streamed clip decodes itself whole into memory for it.
  const float* Data() const { return DataUpTo(_frames); }
  // The samples of frames [0, frames) at least.
  const float* DataUpTo(long long frames) const;

  // Reads a file clip's samples, in order, at the source rate.
  class Source {
   public:
    virtual ~Source() = default;
    // The next `frames` interleaved frames into `out`, silence past the data's end.
    virtual void Read(float* out, long long frames) = 0;
    // The next Read starts at source frame `frame` (inside the clip).
    virtual void Seek(long long frame) = 0;
  };
  // Opens a new source on a clip's encoded samples; null when the decoder cannot start.
  using SourceOpener = std::unique_ptr<Source> (*)(const unsigned char* data, size_t size, int channels, int bits);

 private:
  // A file clip whose encoded samples are `bytes[begin, begin + size)`. `first` is a source
  // already opened on exactly those bytes (moving a vector keeps its buffer) that has read
  // `firstFrame`; the first reader takes it over.
  static std::shared_ptr<AudioClip> FromFile(const std::string& name, int channels, int bits, int sourceRate,
                                             long long sourceFrames, std::vector<unsigned char> bytes, size_t begin,
                                             size_t size, SourceOpener open, std::unique_ptr<Source> first,
                                             std::vector<float> firstFrame);
  std::unique_ptr<Stream> OpenStream() const;

  std::string _name;
  int _channels = 1;
  int _sourceRate = kSampleRate;
  long long _frames = 0;
  bool _streamed = false;
  std::string _warning;
  // Converted samples. For a file clip the capacity is the whole clip, so the pointer stays
  // put while more is converted.
  mutable std::vector<float> _data;
  // File clips: the file, how to read it, and what still converts into _data.
  std::vector<unsigned char> _bytes;
  size_t _begin = 0, _size = 0;
  int _bits = 0;
  SourceOpener _open = nullptr;
  long long _sourceFrames = 0;
  std::vector<float> _firstFrame;  // source frame 0: a resampled loop's last frame leads back to it
  mutable std::unique_ptr<Source> _spare;
  mutable std::unique_ptr<Stream> _filling;
};
