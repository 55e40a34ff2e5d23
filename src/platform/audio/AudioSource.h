#pragma once
// A sound emitter on a scene object. It plays one clip at a time (Play, PlayDelayed, Stop,
// looping, time) and any number of overlapping one-shots on top (PlayOneShot). Volume and
// mute apply to both. Each one-shot may vary a little in pitch and volume (pitchVariation,
// volumeVariation, from data), so a sound repeated in quick succession is not the same each
// time; the variation comes from the audio's own generator, never the game's. The mixer pulls every enabled source each frame; a muted source keeps
// playing silently, so unmuting resumes where the sound has got to.

#include <memory>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"

class AudioSource : public Behaviour {
 public:
  const std::shared_ptr<AudioClip>& Clip() const { return _clip; }
  // Changing the clip stops what the source was playing of the old one.
  void SetClip(std::shared_ptr<AudioClip> clip);
  float Volume() const { return _volume; }
  void SetVolume(float v);
  bool Mute() const { return _mute; }
  void SetMute(bool m) { _mute = m; }
  bool Loop() const { return _loop; }
  void SetLoop(bool l) { _loop = l; }
  bool PlayOnAwake() const { return _playOnAwake; }
  void SetPlayOnAwake(bool p) { _playOnAwake = p; }
  // Each one-shot plays at a pitch factor drawn from [1 - v, 1 + v] and a volume factor from
  // [1 - w, 1]. Both 0 by default (every one-shot the same).
  float PitchVariation() const { return _pitchVariation; }
  float VolumeVariation() const { return _volumeVariation; }
  void SetVariation(float pitch, float volume);
  // Which of the player's two levels applies to this source: music or everything else.
  enum class Bus { Sounds, Music };
  Bus GetBus() const { return _bus; }
  void SetBus(Bus b) { _bus = b; }
  // The level of every source on a bus, 0..1 (1 by default), applied live on top of each
  // source's own volume, which fades and clips keep changing.
  static float BusVolume(Bus b);
  static void SetBusVolume(Bus b, float v);

  // Plays the clip from its beginning (restarting it if it is playing).
  void Play();
  // Plays the clip from its beginning after `delay` seconds of mixed audio.
  void PlayDelayed(float delay);
  // Plays `clip` once over whatever the source plays, at volume() * volumeScale (and the
  // source's variation). Further copies of the same clip started at the same moment, from
  // any source, play quieter (the n-th at 1/n^2), so a burst of them keeps the mix's headroom.
  void PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale = 1.0f);
  // The same at a fixed pitch factor (1 = as recorded; 2 = an octave up, twice as short).
  void PlayOneShotAt(const std::shared_ptr<AudioClip>& clip, float volumeScale, float pitch);
  // Stops the clip and every one-shot.
  void Stop();
  // The clip is playing or waiting for its delay (one-shots do not count).
  bool IsPlaying() const { return _playing; }
  // Whether a one-shot of a clip with this name (the file name without its folder and
  // extension) is still sounding.
  bool PlayingOneShot(const std::string& clipName) const;
  // Position in the clip, seconds.
  float Time() const;
  void SetTime(float seconds);

  void OnEnable() override;
  void OnDisable() override;
  static void Reflect(TypeBuilder<AudioSource>& t);

  // Mixer side: adds `frames` stereo frames of this source to `out` and advances. With no
  // `out` it only advances, exactly as far and with the same ends, loops and delays.
  void MixInto(float* out, int frames);

 private:
  struct Voice {
    std::shared_ptr<AudioClip> clip;
    long long position = 0;  // frames
    float scale = 1.0f;
    // Playback rate; a voice off 1 reads between frames (one-shots of clips held in memory).
    double pitch = 1.0;
    double fraction = 0.0;  // between `position` and the next frame
    float lastGain = -1.0f;        // gain at the end of the previous block; -1 = none yet
    AudioClip::Playhead playhead;  // after the clip: it reads from it
  };
  // Returns false when the voice has played to its end. A null `out` only advances the voice.
  static bool MixVoice(Voice& v, float gain, bool loop, float* out, int frames);
  static bool MixPitched(Voice& v, float gain, float* out, int frames);

  std::shared_ptr<AudioClip> _clip;
  float _volume = 1.0f;
  bool _mute = false;
  bool _loop = false;
  bool _playOnAwake = true;
  float _pitchVariation = 0.0f;
  float _volumeVariation = 0.0f;
  Bus _bus = Bus::Sounds;

  bool _playing = false;
  long long _delayFrames = 0;
  Voice _main;
  std::vector<Voice> _oneShots;
};

// The ears of the scene. Sound is not placed in space, so the listener only carries the
// master volume that the mixer applies to everything.
class AudioListener : public Behaviour {
 public:
  static float Volume();
  static void SetVolume(float v);
  static void Reflect(TypeBuilder<AudioListener>& t) {}
};
