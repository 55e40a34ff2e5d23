/*
 * Plays music and one-shot sounds through two sources and keeps the player's mute and volume
 * settings. OnCreate builds the sources when the object has none, then Start applies the stored
 * settings and hands the list to the music player. Mutes act on the two sources, while volumes act
 * on the music and sound buses. The setters update field, audio and preference store together.
 */
#include "services/AudioService.h"

#include <algorithm>

#include "platform/prefs/Prefs.h"

void AudioService::AudioServiceSetup::Execute(AudioService* service) {
  Transform* t = service->GetTransform();
  // Counting down keeps the remaining indices valid while children are destroyed at once.
  for (int i = t->ChildCount() - 1; i >= 0; --i) Engine::Current().DestroyImmediate(t->GetChild(i)->GetObject());
  service->_soundSource.Reset(CreateAudioSource(t, "Sound Source", false));
  service->_musicSource.Reset(CreateAudioSource(t, "Music Source", true));
  service->_musicSource->SetBus(AudioSource::Bus::Music);
  service->_musicPlayer.Reset(service->_musicSource->GetObject()->AddComponent<MusicPlayer>());
  service->_musicPlayer->SetAudioSource(service->_musicSource.Get());
  // An existing listener is kept, so running the setup again adds no second one.
  if (!service->GetComponent<AudioListener>()) service->GetObject()->AddComponent<AudioListener>();
}

AudioSource* AudioService::CreateAudioSource(Transform* parent, const std::string& name, bool loop) {
  SceneObject* o = SceneObject::Create(name, parent);
  auto* source = o->AddComponent<AudioSource>();
  source->SetLoop(loop);
  source->SetPlayOnAwake(false);
  return source;
}

void AudioService::OnCreate() {
  // A service made on demand (no level data in reach) builds its own sources rather than
  // failing at its first sound.
  if (!_soundSource && !_musicSource && !_musicPlayer && GetTransform()->ChildCount() == 0)
    AudioServiceSetup::Execute(this);
}

void AudioService::Start() {
  // The mutes and volumes must be in place before the first note plays.
  UpdateIsMuted();
  _musicPlayer->PlayMusic(_music);
}

// Any nonzero stored value means muted, and a missing key means audible. This raises neither
// change event.
void AudioService::UpdateIsMuted() {
  _musicMuted = Prefs::GetInt(MUSIC_MUTED_KEY, 0) != 0;
  _soundMuted = Prefs::GetInt(SOUND_MUTED_KEY, 0) != 0;
  _soundSource->SetMute(_soundMuted);
  _musicSource->SetMute(_musicMuted);
  _musicVolume = std::clamp(Prefs::GetInt(MUSIC_VOLUME_KEY, DefaultVolume), 0, 100);
  _soundVolume = std::clamp(Prefs::GetInt(SOUND_VOLUME_KEY, DefaultVolume), 0, 100);
  AudioSource::SetBusVolume(AudioSource::Bus::Music, VolumeGain(_musicVolume));
  AudioSource::SetBusVolume(AudioSource::Bus::Sounds, VolumeGain(_soundVolume));
}

// Squares the level: 70 gives 0.7 * 0.7 = 0.49, and 150 is clamped to 100 and gives 1.
float AudioService::VolumeGain(int percent) {
  const float f = static_cast<float>(std::clamp(percent, 0, 100)) / 100.0f;
  return f * f;
}

void AudioService::SetMusicVolume(int percent) {
  // Clamped first, so the field, the bus and the store all hold the same value.
  _musicVolume = std::clamp(percent, 0, 100);
  AudioSource::SetBusVolume(AudioSource::Bus::Music, VolumeGain(_musicVolume));
  Prefs::SetInt(MUSIC_VOLUME_KEY, _musicVolume);
  Prefs::Save();
}

void AudioService::SetSoundVolume(int percent) {
  _soundVolume = std::clamp(percent, 0, 100);
  AudioSource::SetBusVolume(AudioSource::Bus::Sounds, VolumeGain(_soundVolume));
  Prefs::SetInt(SOUND_VOLUME_KEY, _soundVolume);
  Prefs::Save();
}

void AudioService::SetMusicMuted(bool muted) {
  _musicMuted = muted;
  _musicSource->SetMute(muted);
  // Listeners run before the store is written, so they should read MusicMuted(), which is already
  // new, and not the preference.
  MusicChanged.Invoke();
  Prefs::SetInt(MUSIC_MUTED_KEY, muted ? 1 : 0);
  Prefs::Save();
}

void AudioService::SetSoundMuted(bool muted) {
  _soundMuted = muted;
  _soundSource->SetMute(muted);
  SoundChanged.Invoke();
  Prefs::SetInt(SOUND_MUTED_KEY, muted ? 1 : 0);
  Prefs::Save();
}

// The fields keep the player's choice, so MusicMuted() and SoundMuted() don't report this silence.
void AudioService::MuteSoundsForAd() {
  _soundSource->SetMute(true);
  _musicSource->SetMute(true);
}

void AudioService::PlaySound(const std::shared_ptr<AudioClip>& clip, float volume) {
  if (clip) _soundSource->PlayOneShot(clip, volume);
}

void AudioService::Reflect(TypeBuilder<AudioService>& t) {
  t.Field("_musicSource", &AudioService::_musicSource)
      .Field("_soundSource", &AudioService::_soundSource)
      .Field("_music", &AudioService::_music)
      .Field("_musicPlayer", &AudioService::_musicPlayer)
      .Method("SetMusicMuted", &AudioService::SetMusicMuted)
      .Method("SetSoundMuted", &AudioService::SetSoundMuted)
      .Method("UpdateIsMuted", &AudioService::UpdateIsMuted)
      .Method("MuteSoundsForAd", &AudioService::MuteSoundsForAd);
}
