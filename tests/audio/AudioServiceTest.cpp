#include <gtest/gtest.h>

#include "app/GameSystems.h"
#include "kit/AudioKit.h"
#include "kit/UiKit.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/core/Screen.h"
#include "platform/prefs/Prefs.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "services/AudioService.h"
#include "services/AudioServiceExtensions.h"
#include "services/ButtonClickSound.h"
#include "services/RandomSoundPlayer.h"

namespace {
using Audio = RecordedTest;

// A service as the game has it: made on first use, with the given tracks.
AudioService* MakeService(std::vector<AudioClipWithSettings> music = {}) {
  // The tracks are handed over before the test steps its first frame, so the music routine finds
  // them when it begins.
  AudioService* s = AudioService::Instance();
  s->SetMusic(std::move(music));
  return s;
}

// A clickable control filling a 1000 x 1000 screen, with a click sound.
Button* MakeClickableButton(const std::shared_ptr<AudioClip>& clip) {
  Screen::SetSize(1000, 1000);
  Canvas* canvas = UiBuilder::MakeCanvas("Canvas");
  Image* image = UiBuilder::MakeImage("Play Button", canvas->GetTransform(), 0, 0, 1000, 1000);
  auto* button = image->GetObject()->AddComponent<Button>();
  image->GetObject()->AddComponent<ButtonClickSound>()->ClickSound = clip;
  return button;
}

// The point is the middle of the 1000 x 1000 control, so the press and the release both land on
// it.
void Tap() {
  Pointer::Press({500, 500});
  Pointer::Release({500, 500});
}
}  // namespace

// Setup must give the same result when repeated. The first run also has to clear away the child
// named Leftover, since exactly two children may remain; the second must replace or reuse its own
// sources rather than add more.
TEST_F(Audio, SetupBuildsTheSourcesThePlayerAndOneListener) {
  MakeScene();
  SceneObject* o = SceneObject::Create("Audio");
  o->SetActive(false);
  auto* service = o->AddComponent<AudioService>();
  SceneObject::Create("Leftover", o->GetTransform());
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    AudioService::AudioServiceSetup::Execute(service);
    Transform* t = o->GetTransform();
    ASSERT_EQ(t->ChildCount(), 2);
    EXPECT_EQ(t->GetChild(0)->Name(), "Sound Source");
    EXPECT_EQ(t->GetChild(1)->Name(), "Music Source");
    ASSERT_TRUE(service->SoundSource() && service->MusicSource() && service->GetMusicPlayer());
    EXPECT_EQ(service->SoundSource()->GetObject(), t->GetChild(0)->GetObject());
    EXPECT_EQ(service->MusicSource()->GetObject(), t->GetChild(1)->GetObject());
    EXPECT_FALSE(service->SoundSource()->Loop());
    EXPECT_TRUE(service->MusicSource()->Loop());
    EXPECT_FALSE(service->SoundSource()->PlayOnAwake());
    EXPECT_FALSE(service->MusicSource()->PlayOnAwake());
    // The music player sits on the music source's object and drives that same source.
    EXPECT_EQ(service->GetMusicPlayer()->GetObject(), service->MusicSource()->GetObject());
    EXPECT_EQ(service->GetMusicPlayer()->Source(), service->MusicSource());
    // The list is gathered afresh in each run, so a second listener added by the repeated setup
    // would show as a size of 2.
    std::vector<AudioListener*> listeners;
    o->GetComponents(listeners);
    EXPECT_EQ(listeners.size(), 1u);
  }
}

// An absent key or 0 means not muted, and the other values tried, 1, 2 and -1, mean muted. Each
// case runs twice, once for the music key and once for the sound key.
TEST_F(Audio, MuteSettingsComeFromTheStoreBeforeTheFirstFrame) {
  struct Case {
    const char* what;
    bool store;
    int stored;
    bool muted;
  };
  const Case cases[] = {{"absent", false, 0, false},
                        {"0", true, 0, false},
                        {"1", true, 1, true},
                        {"2", true, 2, true},
                        {"-1", true, -1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The old engine is destroyed first; assigning the new one directly would construct it while
    // the old one still existed. A new engine also keeps a key stored by one half from reaching
    // the other.
    engine.reset();
    engine = std::make_unique<Engine>();
    AddGameSystems(*engine);
    // The key is written before the service is made, as a setting left by an earlier session would
    // be.
    MakeScene();
    // Each key on its own, so a mix-up between them shows.
    if (c.store) Prefs::SetInt("MusicMuted", c.stored);
    AudioService* s = MakeService();
    engine->Frame();
    EXPECT_EQ(s->MusicMuted(), c.muted);
    EXPECT_EQ(s->MusicSource()->Mute(), c.muted);
    EXPECT_FALSE(s->SoundMuted());
    EXPECT_FALSE(s->SoundSource()->Mute());

    engine.reset();
    engine = std::make_unique<Engine>();
    AddGameSystems(*engine);
    MakeScene();
    if (c.store) Prefs::SetInt("SoundMuted", c.stored);
    s = MakeService();
    engine->Frame();
    EXPECT_EQ(s->SoundMuted(), c.muted);
    EXPECT_EQ(s->SoundSource()->Mute(), c.muted);
    EXPECT_FALSE(s->MusicMuted());
    EXPECT_FALSE(s->MusicSource()->Mute());
  }
}

// Pointers to members let one body check both settings. Each row also names the other setting's
// event, which must stay quiet.
TEST_F(Audio, SettersApplyRaiseThenStore) {
  struct Case {
    const char* key;
    void (AudioService::*set)(bool);
    bool (AudioService::*get)() const;
    Event<> AudioService::*changed;
    Event<> AudioService::*other;
    AudioSource* (AudioService::*source)() const;
  };
  const Case cases[] = {
      {"SoundMuted", &AudioService::SetSoundMuted, &AudioService::SoundMuted, &AudioService::SoundChanged,
       &AudioService::MusicChanged, &AudioService::SoundSource},
      {"MusicMuted", &AudioService::SetMusicMuted, &AudioService::MusicMuted, &AudioService::MusicChanged,
       &AudioService::SoundChanged, &AudioService::MusicSource},
  };
  MakeScene();
  AudioService* s = MakeService();
  engine->Frame();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    struct Seen {
      bool property, sourceMuted;
      int stored;
    };
    // The handlers hold these locals by reference, so both events are cleared before the iteration
    // ends; otherwise a later raise would write into variables that no longer exist.
    std::vector<Seen> seen;
    int others = 0;
    (s->*c.changed).Subscribe([&] {
      // The default of -7 stands for a key not stored yet, which neither 0 nor 1 could show.
      seen.push_back({(s->*c.get)(), (s->*c.source)()->Mute(), Prefs::GetInt(c.key, -7)});
    });
    (s->*c.other).Subscribe([&] { ++others; });
    // Setting true twice shows that an unchanged value raises the event as well, hence three
    // entries.
    for (bool value : {true, true, false}) (s->*c.set)(value);
    // In the handler the new value is in force and on the source, and not yet stored.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(seen[0].property && seen[0].sourceMuted);
    // Each handler sees what the call before it stored: nothing at first, then 1 from the first
    // call, then 1 from the second. The 0 of the last call is in the store only after its handler
    // has returned.
    EXPECT_EQ(seen[0].stored, -7);
    EXPECT_TRUE(seen[1].property && seen[1].sourceMuted);
    EXPECT_EQ(seen[1].stored, 1);
    EXPECT_FALSE(seen[2].property || seen[2].sourceMuted);
    EXPECT_EQ(seen[2].stored, 1);
    EXPECT_EQ(Prefs::GetInt(c.key, -7), 0);
    EXPECT_EQ(others, 0);
    (s->*c.changed).Clear();
    (s->*c.other).Clear();
  }
}

// Muting for an ad touches the sources and leaves the settings, the store and the events alone.
// That is how UpdateIsMuted can undo it: sound comes back, while music stays silent because its
// stored value is 1.
TEST_F(Audio, MuteForAdSilencesBothUntilTheStoredSettingsAreReadAgain) {
  MakeScene();
  Prefs::SetInt("MusicMuted", 1);
  AudioService* s = MakeService();
  engine->Frame();
  int events = 0;
  s->SoundChanged.Subscribe([&] { ++events; });
  s->MusicChanged.Subscribe([&] { ++events; });
  s->MuteSoundsForAd();
  EXPECT_TRUE(s->SoundSource()->Mute());
  EXPECT_TRUE(s->MusicSource()->Mute());
  EXPECT_TRUE(s->MusicMuted());
  EXPECT_FALSE(s->SoundMuted());
  // The key was absent before the ad and must stay so; a stored mute would outlast the ad.
  EXPECT_FALSE(Prefs::HasKey("SoundMuted"));
  s->UpdateIsMuted();
  EXPECT_FALSE(s->SoundSource()->Mute());
  EXPECT_TRUE(s->MusicSource()->Mute());
  EXPECT_EQ(events, 0);
}

TEST_F(Audio, SoundsAreHeardOnlyWhileSoundIsOn) {
  StartRecording();
  AudioService* s = MakeService();
  auto clip = Tone("fx", 0.2f, 0.6f);

  // The control covers the whole screen, so the Tap in the sequence below reaches its click sound.
  MakeClickableButton(clip);

  SceneObject* randomObject = SceneObject::Create("Random");
  auto* ownSource = randomObject->AddComponent<AudioSource>();
  auto* random = randomObject->AddComponent<RandomSoundPlayer>();
  random->SetSource(ownSource);

  // Every half second one way of playing a sound, first with sound on, then muted.
  auto everyWay = [&] {
    s->PlaySound(clip);
    engine->Frames(30);
    AudioServiceExtensions::Play(clip, 0.5f);
    engine->Frames(30);
    Tap();
    engine->Frames(30);
    // An empty list has nothing to pick from and must play nothing.
    random->SetClips({});
    random->Play();
    engine->Frames(30);
    // Both entries are the same clip, so the expected level does not depend on the random pick.
    random->SetClips({clip, clip});
    random->Play();
    engine->Frames(30);
    s->PlaySound(nullptr);
    engine->Frames(30);
  };
  // This one frame before the sequence is the 1/60 s offset t0 used in the windows below.
  engine->Frame();
  everyWay();
  s->SetSoundMuted(true);
  everyWay();
  FinishRecording();

  const double t0 = 1.0 / 60;
  // The tone peaks at 0.6. Playing it at volume 0.5 gives 0.3, and the two zeros are the empty
  // list and the null clip.
  const float expected[] = {0.6f, 0.3f, 0.6f, 0.0f, 0.6f, 0.0f};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    // Each window ends 0.05 s before the next step begins, so a following sound cannot leak into
    // it.
    EXPECT_NEAR(Peak(t0 + 0.5 * i, t0 + 0.5 * i + 0.45), expected[i], 0.01f);
    // One pass is six steps of 30 frames, or 3 s, so the muted pass is measured 3 s later and must
    // be exactly silent.
    EXPECT_EQ(Peak(t0 + 3.0 + 0.5 * i, t0 + 3.0 + 0.5 * i + 0.45), 0.0f);
  }
}

// The click follows the pointer, not the button's action: a greyed-out control still
// answers a tap with its click, and a click raised by a hook is no tap.
TEST_F(Audio, ClickSoundAnswersEveryTapOnTheControlAndNothingElse) {
  StartRecording();
  MakeService();
  auto clip = Tone("click", 0.2f, 0.6f);
  Button* button = MakeClickableButton(clip);
  engine->Frame();
  Tap();
  engine->Frames(30);
  button->SetInteractable(false);
  Tap();
  engine->Frames(30);
  button->SetInteractable(true);
  button->Click();
  engine->Frames(30);
  FinishRecording();

  const double t0 = 1.0 / 60;
  // The taps with the button enabled and disabled both sound at full level; the third entry is the
  // click raised from code.
  const float expected[] = {0.6f, 0.6f, 0.0f};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(Peak(t0 + 0.5 * i, t0 + 0.5 * i + 0.45), expected[i], 0.01f);
  }
}

TEST_F(Audio, MusicFadesInToItsVolumeAndFollowsTheMusicSetting) {
  StartRecording();
  AudioService* s = MakeService({AudioClipWithSettings(Tone("track", 10.0f, 0.8f), 0.5f)});
  // These 150 frames end at 2.5 s. The music is then muted until 3.0 s and heard again until 3.5
  // s.
  engine->Frames(150);
  EXPECT_EQ(s->MusicSource()->Volume(), 0.5f);
  s->SetMusicMuted(true);
  engine->Frames(30);
  s->SetMusicMuted(false);
  engine->Frames(30);
  FinishRecording();

  // The fade starts in the first frame and reaches 0.5 after 1.5 s (90 frames).
  const float dt = 1.0f / 60;
  float previous = 0.0f;
  for (int k = 1; k <= 90; ++k) {
    SCOPED_TRACE(k);
    float heard = FramePeak(k);
    // Within frame k the fade lies between its values at the frame's start and end, with 0.002
    // allowed for the waveform. At frame 45 the upper limit is 0.4 x 0.5 + 0.002 = 0.202 and the
    // lower about 0.194.
    EXPECT_LE(heard, 0.8f * 0.5f * std::min(1.0f, k * dt / 1.5f) + 0.002f);
    EXPECT_GE(heard, 0.8f * 0.5f * (k - 1) * dt / 1.5f - 0.002f);
    EXPECT_GE(heard, previous - 0.002f);
    previous = heard;
  }
  EXPECT_LT(FramePeak(1), 0.01f);
  EXPECT_NEAR(Peak(1.5, 2.5), 0.4f, 0.005f);
  // The window opens just after the frame that starts at 2.5 s, leaving that frame for the volume
  // to ramp down.
  EXPECT_EQ(Peak(2.52, 3.0), 0.0f);
  EXPECT_NEAR(Peak(3.02, 3.5), 0.4f, 0.005f);
}

TEST_F(Audio, MusicRoutineKeepsItsScheduleOnAFixedFrameTime) {
  // Track A is 10 s, B is 6 s, T = 1.5 s: a change waits length - 3 s, a repeat length - 1.5 s.
  const uint64_t seed = 99;
  const int decisions = 14;
  // The test draws the picks first and then seeds again, so the player receives the same sequence.
  // Any other draw from Random during the run would shift the picks and break the prediction.
  Random::InitState(seed);
  std::vector<int> picks;
  for (int i = 0; i < decisions; ++i) picks.push_back(Random::Range(0, 2));
  Random::InitState(seed);

  MakeScene();
  auto a = Silence("A", 10.0f), b = Silence("B", 6.0f);
  const float maxVolume[] = {0.8f, 0.4f};
  AudioService* s = MakeService({AudioClipWithSettings(a, 0.8f), AudioClipWithSettings(b, 0.4f)});

  // Expected frames of the changes of track, from the picks.
  std::vector<std::pair<int, int>> expectedChanges;  // frame, track
  // The first decision falls in frame 1, and -1 matches no track, so the first pick counts as a
  // change.
  int frame = 1, current = -1;
  bool sawRepeat = false;
  for (int i = 0; i < decisions; ++i) {
    const int len = picks[i] == 0 ? 600 : 360;  // frames
    if (picks[i] == current) {
      sawRepeat = true;
      // If A starts in frame 1, the next decision comes at 1 + 600 - 180 = 421. Should A be picked
      // again there, the one after comes at 421 + 600 - 90 = 931.
      frame += len - 90;
    } else {
      expectedChanges.push_back({frame, picks[i]});
      current = picks[i];
      frame += len - 180;
    }
  }
  ASSERT_TRUE(sawRepeat && expectedChanges.size() > 2) << "the seed should give both kinds of step";

  std::vector<std::pair<int, int>> changes;
  AudioSource* source = s->MusicSource();
  std::shared_ptr<AudioClip> playing;
  const float dt = 1.0f / 60;
  // After the loop above, frame is the moment of the first decision that was not predicted, so the
  // run stops just before it.
  for (int f = 1; f < frame; ++f) {
    engine->Frame();
    // The player is watched from outside through the source's clip, so a repeat of the same track
    // leaves no entry here.
    if (source->Clip() != playing) {
      playing = source->Clip();
      int track = playing == a ? 0 : 1;
      changes.push_back({f, track});
      // The new track is heard from the start of its fade-in, whatever the fade-out writes.
      EXPECT_FLOAT_EQ(source->Volume(), Mathf::Lerp(0.0f, maxVolume[track], dt / 1.5f)) << f;
      EXPECT_LT(source->Time(), 0.02f);
    }
    // Float steps of 1/60 s reach 1.5 s in the 91st step, which writes exactly the target.
    if (!changes.empty() && f == changes.back().first + 90) {
      EXPECT_EQ(source->Volume(), maxVolume[changes.back().second]) << f;
    }
    EXPECT_TRUE(source->IsPlaying());
  }
  // Comparing the whole list catches a missing or extra change as well as one that comes a frame
  // early or late.
  EXPECT_EQ(changes, expectedChanges);
}

TEST_F(Audio, OneLongTrackChosenAgainPlaysOn) {
  MakeScene();
  AudioService* s = MakeService({AudioClipWithSettings(Silence("minute", 60.0f), 0.7f)});
  AudioSource* source = s->MusicSource();
  // The fade-in needs 91 steps to land exactly on its target, as in the schedule test.
  engine->Frames(91);
  EXPECT_EQ(source->Volume(), 0.7f);
  // Chosen again at 57 s: no restart, the looping source carries on past its end.
  for (int f = 92; f <= 62 * 60; ++f) {
    engine->Frame();
    // The run lasts 62 s, so the position wraps once: at frame 3660, 61 s in, the source should
    // stand at 1 s.
    EXPECT_NEAR(source->Time(), std::fmod(f / 60.0f, 60.0f), 0.01f) << f;
    EXPECT_EQ(source->Volume(), 0.7f);
  }
}

TEST_F(Audio, PlayMusicRestartsOnlyForAnotherList) {
  MakeScene();
  AudioService* s = MakeService({AudioClipWithSettings(Silence("one", 20.0f), 0.6f)});
  engine->Frames(120);
  AudioSource* source = s->MusicSource();
  MusicPlayer* player = s->GetMusicPlayer();
  // This is the service's own list, the one already playing, so the position must run on to frame
  // 121.
  player->PlayMusic(s->Music());
  engine->Frame();
  EXPECT_NEAR(source->Time(), 121 / 60.0f, 0.01f);
  EXPECT_EQ(source->Volume(), 0.6f);

  std::vector<AudioClipWithSettings> copy = s->Music();
  // The copy has equal contents but is another object, and it does restart the music: the list's
  // identity counts, not what it holds. The volume drops within the call, before a frame has
  // passed.
  player->PlayMusic(copy);
  EXPECT_LT(source->Volume(), 0.01f);
  engine->Frame();
  EXPECT_LT(source->Time(), 0.02f);

  std::vector<AudioClipWithSettings> none;
  player->PlayMusic(none);
  engine->Frames(120);
  // Stopping the routines left the fades unfinished; nothing new started.
  EXPECT_LT(source->Volume(), 0.1f);
}

// The two levels come from the store with the mute settings; a save from before the levels
// existed plays at full level, and a level out of range is clamped rather than trusted.
TEST_F(Audio, VolumeLevelsComeFromTheStoreAndSetTheMix) {
  struct Case {
    const char* what;
    bool store;
    int stored;
    int percent;
  };
  const Case cases[] = {{"absent", false, 0, 100}, {"40", true, 40, 40}, {"250", true, 250, 100}, {"-5", true, -5, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine.reset();
    engine = std::make_unique<Engine>();
    AddGameSystems(*engine);
    MakeScene();
    // Music and sounds with different levels, so a mix-up between them shows.
    if (c.store) Prefs::SetInt(AudioService::MUSIC_VOLUME_KEY, c.stored);
    Prefs::SetInt(AudioService::SOUND_VOLUME_KEY, 70);
    AudioService* service = MakeService();
    engine->Frame();
    EXPECT_EQ(service->MusicVolume(), c.percent);
    EXPECT_EQ(service->SoundVolume(), 70);
    EXPECT_NEAR(AudioSource::BusVolume(AudioSource::Bus::Music), AudioService::VolumeGain(c.percent), 1e-6f);
    EXPECT_NEAR(AudioSource::BusVolume(AudioSource::Bus::Sounds), 0.49f, 1e-6f);
    EXPECT_EQ(service->MusicSource()->GetBus(), AudioSource::Bus::Music);
    EXPECT_EQ(service->SoundSource()->GetBus(), AudioSource::Bus::Sounds);
  }
  // A level set is stored at once; muting leaves it as it was.
  AudioService* service = AudioService::Instance();
  service->SetSoundVolume(30);
  EXPECT_EQ(Prefs::GetInt(AudioService::SOUND_VOLUME_KEY, -1), 30);
  EXPECT_FALSE(Prefs::HasUnsavedChanges());
  service->SetSoundMuted(true);
  EXPECT_EQ(service->SoundVolume(), 30);
  EXPECT_NEAR(AudioSource::BusVolume(AudioSource::Bus::Sounds), 0.09f, 1e-6f);
}
