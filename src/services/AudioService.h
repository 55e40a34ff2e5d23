#pragma once
// The game's audio service: one source for sound effects, one for music, the player's two
// mute settings and two volume levels in the preference store, one-shot sounds for everyone,
// and the music list handed to a MusicPlayer.
//
// The levels (0..100 %) are those of the whole music or sound mix, items' own sources
// included; a switch turned off mutes its mix whatever its level, and turned on again plays at
// the level it had. The level follows the ear: half way is a quarter of the amplitude.

#include <memory>
#include <string>
#include <vector>

#include "foundation/Singleton.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Event.h"
#include "services/AudioClipWithSettings.h"
#include "services/MusicPlayer.h"

class AudioService : public Singleton<AudioService> {
 public:
  static constexpr const char* MUSIC_MUTED_KEY = "MusicMuted";
  static constexpr const char* SOUND_MUTED_KEY = "SoundMuted";
  static constexpr const char* MUSIC_VOLUME_KEY = "MusicVolume";
  static constexpr const char* SOUND_VOLUME_KEY = "SoundVolume";
  static constexpr int DefaultVolume = 100;

  // Builds the two sources, the music player and the listener on the service's object.
  class AudioServiceSetup {
   public:
    static void Execute(AudioService* service);
  };

  bool MusicMuted() const { return _musicMuted; }
  bool SoundMuted() const { return _soundMuted; }
  void SetMusicMuted(bool muted);
  void SetSoundMuted(bool muted);
  // Percent, 0..100 (stored values outside it are clamped).
  int MusicVolume() const { return _musicVolume; }
  int SoundVolume() const { return _soundVolume; }
  void SetMusicVolume(int percent);
  void SetSoundVolume(int percent);
  // The mix gain of a level in percent.
  static float VolumeGain(int percent);
  // Plays `clip` once on the sound source; no clip, no sound.
  void PlaySound(const std::shared_ptr<AudioClip>& clip, float volume = 1.0f);
  // Reads the settings from the store and applies them to the two sources and the mix.
  void UpdateIsMuted();
  // Silences both sources without touching the settings; UpdateIsMuted undoes it.
  void MuteSoundsForAd();

  Event<> SoundChanged;
  Event<> MusicChanged;

  AudioSource* SoundSource() const { return _soundSource.Get(); }
  AudioSource* MusicSource() const { return _musicSource.Get(); }
  MusicPlayer* GetMusicPlayer() const { return _musicPlayer.Get(); }
  const std::vector<AudioClipWithSettings>& Music() const { return _music; }
  void SetMusic(std::vector<AudioClipWithSettings> music) { _music = std::move(music); }

  void OnCreate() override;
  void Start() override;
  static void Reflect(TypeBuilder<AudioService>& t);

 private:
  static AudioSource* CreateAudioSource(Transform* parent, const std::string& name, bool loop);

  bool _musicMuted = false;
  bool _soundMuted = false;
  int _musicVolume = DefaultVolume;
  int _soundVolume = DefaultVolume;
  Ref<AudioSource> _musicSource;
  Ref<AudioSource> _soundSource;
  std::vector<AudioClipWithSettings> _music;
  Ref<MusicPlayer> _musicPlayer;
};
