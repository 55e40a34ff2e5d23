#include <gtest/gtest.h>

#include "grab/ExplodableObject.h"
#include "grab/ItemSounds.h"
#include "kit/AudioKit.h"
#include "kit/ItemKit.h"
#include "platform/audio/AudioSource.h"
#include "services/AudioService.h"

using namespace itemkit;

namespace {
constexpr double kFrame = 735.0 / AudioClip::kSampleRate;

class Sounds : public RecordedTest {
 protected:
  void SetUp() override {
    RecordedTest::SetUp();
    StartRecording();
    StaticBox("Floor", {0, -0.5f, 0}, {40, 1, 40});
  }
  // An item with its sounds on a child, as the item templates have them: resting on the
  // floor, or floating without touching anything.
  template <class T>
  T* SoundingItem(float take, float throwLen, float destroy, bool resting = true) {
    T* item = resting ? Item<T>("Barrel", {0, 0.495f, 0}, {1, 1, 1}, 2, 20)
                      : Item<T>("Barrel", {0, 3, 0}, {1, 1, 1}, 2, 20, false, false);
    SceneObject* child = SceneObject::Create("Sounds", item->GetTransform());
    child->SetActive(false);
    source = child->AddComponent<AudioSource>();
    source->SetLoop(true);
    source->SetPlayOnAwake(false);
    sounds = child->AddComponent<ItemSounds>();
    sounds->SetSource(source);
    sounds->SetClips(Tone("take", take, 0.3f), Tone("hold", 1, 0.15f), Tone("throw", throwLen, 0.45f),
                     Tone("destroy", destroy, 0.6f));
    child->SetActive(true);
    return item;
  }
  double Now() const { return static_cast<double>(engine->TimeData().frame) * kFrame; }
  AudioSource* source = nullptr;
  ItemSounds* sounds = nullptr;
};
}  // namespace

// Take, hold, throw: the take sound, then the hold loop once it has played out, and on the
// throw the hold loop ends and the throw sound plays alone.
TEST_F(Sounds, TakeThenHoldThenThrow) {
  TakeableObject* item = SoundingItem<TakeableObject>(0.2f, 0.1f, 0.1f, false);
  engine->Frames(6);
  EXPECT_EQ(source->Clip()->Name(), "hold");
  double t0 = Now();
  item->Take();
  engine->Frames(36);
  double t1 = Now();
  item->Throw({0, 0, 0});
  engine->Frames(30);
  FinishRecording();

  EXPECT_NEAR(Peak(t0 + kFrame, t0 + 0.19), 0.3f, 0.02f);
  EXPECT_NEAR(Peak(t0 + 0.22, t1), 0.15f, 0.02f);
  EXPECT_NEAR(Peak(t1 + kFrame, t1 + 0.09), 0.45f, 0.02f);
  EXPECT_LT(Peak(t1 + 0.12, t1 + 0.45), 0.01f);
}

// The destroy sound is heard although the exploding item is switched off at once: its sound
// object plays from the scene root and goes back under the item afterwards.
TEST_F(Sounds, DestroySoundOutlivesTheExplodedItem) {
  ExplodableObject* barrel = SoundingItem<ExplodableObject>(0.1f, 0.1f, 0.3f);
  Transform* soundObject = sounds->GetTransform();
  engine->Frames(6);
  double t0 = Now();
  barrel->Throw({0, 1, 0});
  ASSERT_FALSE(barrel->GetObject()->ActiveSelf());
  EXPECT_EQ(soundObject->Parent(), nullptr);
  EXPECT_TRUE(soundObject->GetObject()->ActiveInHierarchy());
  engine->Frames(30);
  EXPECT_EQ(soundObject->Parent(), barrel->GetTransform());
  FinishRecording();
  EXPECT_NEAR(Peak(t0 + kFrame, t0 + 0.28), 0.6f, 0.05f);
  EXPECT_LT(Peak(t0 + 0.33, t0 + 0.45), 0.01f);
}

TEST_F(Sounds, FollowTheSoundSetting) {
  SoundingItem<TakeableObject>(0.1f, 0.1f, 0.1f);
  AudioService::Instance()->SetSoundMuted(true);
  engine->Frames(2);
  EXPECT_TRUE(source->Mute());
  AudioService::Instance()->SetSoundMuted(false);
  EXPECT_FALSE(source->Mute());
}
