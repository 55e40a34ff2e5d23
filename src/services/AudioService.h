#pragma once
// The game's audio service: one source for sound effects, one for music, the player's two
// mute settings in the preference store, one-shot sounds for everyone, and the music list
// handed to a MusicPlayer.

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

  // Builds the two sources, the music player and the listener on the service's object.
  class AudioServiceSetup {
   public:
    static void Execute(AudioService* service);
  };

  bool MusicMuted() const { return _musicMuted; }
  bool SoundMuted() const { return _soundMuted; }
  void SetMusicMuted(bool muted);
  void SetSoundMuted(bool muted);
  // Plays `clip` once on the sound source; no clip, no sound.
  void PlaySound(const std::shared_ptr<AudioClip>& clip, float volume = 1.0f);
  // Reads both settings from the store and applies them to the two sources.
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
  Ref<AudioSource> _musicSource;
  Ref<AudioSource> _soundSource;
  std::vector<AudioClipWithSettings> _music;
  Ref<MusicPlayer> _musicPlayer;
};
