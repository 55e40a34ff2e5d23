/*
 * Tests the settings panel and its on/off switches against the services that store each choice. A
 * tap goes through the switch's button to the service and to the saved preferences, and the handle
 * then slides to its new side over several frames. The fixture builds the panel inactive and wires
 * it up, and brings up the services before a test opens it. Opening only reads the stored state;
 * the tests tell this from a change by counting the music events.
 */
#include <vector>

#include "kit/FieldConfig.h"
#include "kit/TestEngine.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/CameraShake.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "services/AudioService.h"
#include "services/EffectSettings.h"
#include "services/GameFeel.h"
#include "services/VibrationService.h"
#include "ui/SettingsPanel.h"

namespace {
// All four colours differ, so a mix-up of background and handle, or of on and off, shows in the
// checks.
const Color OnBack{0, 1, 0, 1}, OnHandle{1, 1, 1, 1}, OffBack{0.5f, 0.5f, 0.5f, 1}, OffHandle{0, 0, 0, 1};

class SettingsTest : public EngineTest {
 protected:
  // Eightieths of a second: a full slide of 0.1 s is exactly 8 frames.
  EngineOptions Options() override {
    EngineOptions o;
    o.frameTime = 1.0f / 80;
    return o;
  }
  void SetUp() override {
    EngineTest::SetUp();
    MakeScene("UIScene");
    SceneObject* canvas = SceneObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
    panelObject = SceneObject::Create("Settings", canvas->GetTransform());
    // Stays inactive until a test opens it, so that the switches and the panel have their
    // references, and a test can change the stored settings first.
    panelObject->SetActive(false);
    music = MakeSwitch("Music");
    sound = MakeSwitch("Sound");
    vibration = MakeSwitch("Vibration");
    shake = MakeSwitch("Shake");
    slowMotion = MakeSwitch("SlowMotion");
    panel = panelObject->AddComponent<SettingsPanel>();
    cfg::Set(panel, "_music", cfg::RefTo(music));
    cfg::Set(panel, "_sound", cfg::RefTo(sound));
    cfg::Set(panel, "_vibration", cfg::RefTo(vibration));
    cfg::Set(panel, "_shake", cfg::RefTo(shake));
    cfg::Set(panel, "_slowMotion", cfg::RefTo(slowMotion));
    // The services exist and have read their settings before the panel first opens.
    AudioService::Instance()->MusicChanged.Subscribe([this] { ++musicCalls; });
    VibrationService::Instance();
    GameFeel::Instance();
    engine->Frame();
  }
  // Builds one look of a switch as a config object; the colour lists are in the order red, green,
  // blue, alpha.
  static cfg::Value Look(Color back, Color handle, float x) {
    auto col = [](Color c) { return cfg::List({cfg::Num(c.r), cfg::Num(c.g), cfg::Num(c.b), cfg::Num(c.a)}); };
    return cfg::Obj({{"_background", col(back)}, {"_handle", col(handle)}, {"_xPos", cfg::Num(x)}});
  }
  OnOffSettings* MakeSwitch(const char* name) {
    SceneObject* o = SceneObject::Create(name, panelObject->GetTransform());
    auto* button = o->AddComponent<Button>();
    Image* back = o->AddComponent<Image>();
    SceneObject* h = SceneObject::Create("Handle", o->GetTransform());
    h->AddComponent<RectTransform>();
    Image* handle = h->AddComponent<Image>();
    auto* sw = o->AddComponent<OnOffSettings>();
    // On is at 40 and off at -40, so a full slide covers 80 units in 8 frames and passes 0 after
    // four.
    cfg::Set(sw, "_on", Look(OnBack, OnHandle, 40));
    cfg::Set(sw, "_off", Look(OffBack, OffHandle, -40));
    cfg::Set(sw, "_button", cfg::RefTo(button));
    cfg::Set(sw, "_background", cfg::RefTo(back));
    cfg::Set(sw, "_handle", cfg::RefTo(handle));
    return sw;
  }
  static Image* Handle(OnOffSettings* s) {
    // Finds the handle by its child name, which has to match the one MakeSwitch gives it.
    return s->GetObject()->GetTransform()->Find("Handle")->GetObject()->GetComponent<Image>();
  }
  static float X(OnOffSettings* s) { return Handle(s)->GetRectTransform()->AnchoredPosition().x; }
  static Color Back(OnOffSettings* s) { return s->GetObject()->GetComponent<Image>()->GetColor(); }
  // Clicks the button component itself, without the event system, so neither layout nor raycasts
  // matter here.
  static void Tap(OnOffSettings* s) { s->GetObject()->GetComponent<Button>()->Click(); }
  // Frames until the handle stops moving.
  int SlideFrames(OnOffSettings* s) {
    // Runs 40 frames, half a second, in every case and returns the number of the last one in which
    // the handle moved. A step made inside the tap isn't counted, as the starting position is read
    // after it. The slide is over when this returns.
    int frames = 0;
    float last = X(s);
    for (int i = 0; i < 40; ++i) {
      engine->Frame();
      if (X(s) != last) frames = i + 1;
      last = X(s);
    }
    return frames;
  }

  SceneObject* panelObject = nullptr;
  SettingsPanel* panel = nullptr;
  OnOffSettings *music = nullptr, *sound = nullptr, *vibration = nullptr, *shake = nullptr,
                 *slowMotion = nullptr;
  int musicCalls = 0;
};
}  // namespace

TEST_F(SettingsTest, OpeningShowsTheStoredSettingsAtOnce) {
  AudioService::Instance()->SetMusicMuted(true);
  VibrationService::Instance()->SetVibrationEnabled(false);
  // Muting above raised the music event; the count starts again so that it covers only the
  // opening.
  musicCalls = 0;
  panelObject->SetActive(true);
  EXPECT_FALSE(music->IsEnabled());
  EXPECT_TRUE(sound->IsEnabled());
  EXPECT_FALSE(vibration->IsEnabled());
  // No frame has run since the activation, so the handle has to be placed directly instead of
  // sliding there.
  EXPECT_EQ(X(music), -40);
  EXPECT_EQ(Back(music), OffBack);
  EXPECT_EQ(X(sound), 40);
  EXPECT_EQ(Back(sound), OnBack);
  // Showing the stored state must not write it back, which would announce a change nobody made.
  EXPECT_EQ(musicCalls, 0);
  EXPECT_EQ(Prefs::GetInt(AudioService::MUSIC_MUTED_KEY, -1), 1);
}

TEST_F(SettingsTest, TogglesReachTheServicesThenSlide) {
  panelObject->SetActive(true);
  engine->Frame();
  Tap(music);
  EXPECT_EQ(musicCalls, 1);
  EXPECT_TRUE(AudioService::Instance()->MusicMuted());
  // The muted keys hold the opposite of the switch: music off stores 1. The vibration key below
  // holds the enabled state, so off stores 0 there.
  EXPECT_EQ(Prefs::GetInt(AudioService::MUSIC_MUTED_KEY, -1), 1);
  EXPECT_GT(X(music), -40);          // the first step runs inside the tap
  EXPECT_EQ(SlideFrames(music), 7);  // 8 steps of 1/80 s, the first inside the tap
  EXPECT_EQ(X(music), -40);
  EXPECT_EQ(Back(music), OffBack);
  EXPECT_EQ(Handle(music)->GetColor(), OffHandle);

  Tap(sound);
  EXPECT_TRUE(AudioService::Instance()->SoundMuted());
  EXPECT_EQ(Prefs::GetInt(AudioService::SOUND_MUTED_KEY, -1), 1);
  Tap(vibration);
  EXPECT_FALSE(VibrationService::Instance()->IsEnabled());
  EXPECT_EQ(Prefs::GetInt(VibrationService::VibrationEnabledKey, -1), 0);
  Tap(vibration);
  EXPECT_EQ(Prefs::GetInt(VibrationService::VibrationEnabledKey, -1), 1);

  // Shake off: no shake reaches the drawn view, and the choice is stored; slow motion apart.
  EXPECT_TRUE(shake->IsEnabled());
  Tap(shake);
  EXPECT_FALSE(EffectSettings::ShakeOn());
  EXPECT_TRUE(EffectSettings::SlowMotionOn());
  EXPECT_EQ(Prefs::GetInt(EffectSettings::ShakeKey, -1), 0);
  // With shake on, a kick could move the view; switched off, the offset has to be zero even right
  // after one.
  CameraShake::Kick(0.5f, 1.0f);
  EXPECT_EQ(CameraShake::Offset(Vector3::zero(), 0), Vector3::zero());
  Tap(shake);
  EXPECT_TRUE(EffectSettings::ShakeOn());
  EXPECT_TRUE(CameraShake::Enabled());
  Tap(slowMotion);
  EXPECT_FALSE(EffectSettings::SlowMotionOn());
  EXPECT_EQ(Prefs::GetInt(EffectSettings::SlowMotionKey, -1), 0);
  // The choice has to reach the running service as well as the stored setting.
  EXPECT_FALSE(GameFeel::Instance()->MotionEnabled());
}

TEST_F(SettingsTest, ASecondTapSlidesBackFromWhereTheHandleIs) {
  panelObject->SetActive(true);
  engine->Frame();
  Tap(music);
  // The tap made the first step and these frames make three more: 40 - 80 * 4 / 8 = 0.
  engine->Frames(3);  // half way: 4 of 8 steps
  EXPECT_FLOAT_EQ(X(music), 0);
  Tap(music);
  EXPECT_FALSE(AudioService::Instance()->MusicMuted());
  // Each tap is announced at once, even while the handle is still sliding from the one before.
  EXPECT_EQ(musicCalls, 2);
  // From 0 to 40 is half the way, so 4 steps; the first ran inside the tap, which leaves 3 frames.
  EXPECT_EQ(SlideFrames(music), 3);  // half the time: 4 steps
  EXPECT_EQ(X(music), 40);
  EXPECT_EQ(Back(music), OnBack);
}

TEST_F(SettingsTest, SlideTimeFollowsTheHandlePosition) {
  // The steps follow the distance left to 40, at 10 units a step, less the one made in the tap.
  // From 20 there are 20 units, so 2 steps, and 1 of them is left to count.
  struct Case {
    float startX;
    int steps;  // steps after the one inside the start call
  };
  panelObject->SetActive(true);
  engine->Frame();
  for (Case c : {Case{-40, 7}, Case{0, 3}, Case{20, 1}, Case{40, 0}}) {
    SCOPED_TRACE(c.startX);
    // Puts the switch back to off, so that the tap below turns it on in every round.
    music->SetState(false);
    // Moves the handle by hand to set the distance. The height of 5 has to survive, as a slide
    // changes x alone.
    Handle(music)->GetRectTransform()->SetAnchoredPosition({c.startX, 5});
    Tap(music);  // towards on, at 40
    EXPECT_EQ(SlideFrames(music), c.steps);
    EXPECT_EQ(X(music), 40);
    EXPECT_EQ(Handle(music)->GetRectTransform()->AnchoredPosition().y, 5);
    // Already there: nothing changes, the colours neither.
    if (c.startX == 40)
      EXPECT_EQ(Back(music), OffBack);
    else
      EXPECT_EQ(Back(music), OnBack);
  }
}
