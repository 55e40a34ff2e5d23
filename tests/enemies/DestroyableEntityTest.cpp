#include <gtest/gtest.h>

#include "enemies/DestroyKit.h"
#include "grab/TakeableObject.h"
#include "kit/AudioKit.h"
#include "platform/audio/AudioSource.h"
#include "services/AudioService.h"

using namespace destroykit;
using namespace itemkit;

namespace {
class Destroyables : public EngineTest {
 protected:
  // One physics step per frame, so velocities can be read frame by frame.
  EngineOptions Options() override { return EngineOptions{.frameTime = 0.02f}; }
  void SetUp() override {
    EngineTest::SetUp();
    level = MakeScene("Level");
    Physics::SetGravity(Vector3::zero());
  }
  Scene* level = nullptr;
};
}  // namespace

// A → B → C, and D → C: hitting A shatters the chain with F, F/2, F/4; C does not shatter
// again when D passes its own shattering on, and nothing shatters twice.
TEST_F(Destroyables, ChainShattersWithHalvingImpulses) {
  DestroyableEntity* a = Block("A", {0, 0, 0});
  DestroyableEntity* b = Block("B", {4, 0, 0});
  DestroyableEntity* c = Block("C", {8, 0, 0});
  DestroyableEntity* d = Block("D", {12, 0, 0});
  a->SetConnectedEntities({Ref<DestroyableEntity>(b)});
  b->SetConnectedEntities({Ref<DestroyableEntity>(c)});
  d->SetConnectedEntities({Ref<DestroyableEntity>(c)});
  engine->Frame();

  const Vector3 f(0, 0, 8);
  a->TryToDestroy(f);
  EXPECT_TRUE(a->Destroyed() && b->Destroyed() && c->Destroyed());
  EXPECT_FALSE(d->Destroyed());
  EXPECT_FALSE(a->GetObject()->ActiveSelf());
  EXPECT_FALSE(a->GetObject()->GetComponent<BoxCollider>()->Enabled());
  engine->Frames(3);
  struct Expect {
    const char* name;
    Vector3 impulse;
  } chain[] = {{"A", f}, {"B", f / 2}, {"C", f / 4}};
  size_t cPieces = 0;
  for (const Expect& e : chain) {
    std::vector<RigidBody*> pieces = Pieces(level, e.name);
    ASSERT_FALSE(pieces.empty()) << e.name;
    Vector3 got = ImpulsePerPiece(pieces);
    EXPECT_NEAR((got - e.impulse).Magnitude(), 0, 1e-3f) << e.name << " got z " << got.z;
    if (std::string(e.name) == "C") cPieces = pieces.size();
  }

  d->TryToDestroy(f);
  a->TryToDestroy(f * 3);
  engine->Frames(2);
  EXPECT_EQ(Pieces(level, "C").size(), cPieces);
  EXPECT_NEAR((ImpulsePerPiece(Pieces(level, "C")) - f / 4).Magnitude(), 0, 1e-3f);
  EXPECT_NEAR((ImpulsePerPiece(Pieces(level, "A")) - f).Magnitude(), 0, 1e-3f);
  EXPECT_NEAR((ImpulsePerPiece(Pieces(level, "D")) - f).Magnitude(), 0, 1e-3f);
}

// Connections that lead back to where they started end instead of recursing.
TEST_F(Destroyables, ConnectionsInACircleShatterEachOnce) {
  DestroyableEntity* a = Block("A", {0, 0, 0});
  DestroyableEntity* b = Block("B", {4, 0, 0});
  a->SetConnectedEntities({Ref<DestroyableEntity>(b)});
  b->SetConnectedEntities({Ref<DestroyableEntity>(a)});
  engine->Frame();
  a->TryToDestroy({0, 4, 0});
  engine->Frames(2);
  EXPECT_TRUE(b->Destroyed());
  EXPECT_NEAR((ImpulsePerPiece(Pieces(level, "A")) - Vector3(0, 4, 0)).Magnitude(), 0, 1e-3f);
  EXPECT_NEAR((ImpulsePerPiece(Pieces(level, "B")) - Vector3(0, 2, 0)).Magnitude(), 0, 1e-3f);
}

// Falloff 1 - distance / radius inside the radius, 0 on and beyond it; the entity shatters
// in every case, along the line from the explosion outwards.
TEST_F(Destroyables, ExplosionImpulseFallsOffLinearly) {
  struct Case {
    const char* name;
    float distance;
    float falloff;
  } cases[] = {{"At1", 1, 0.75f}, {"At2", 2, 0.5f}, {"At4", 4, 0}, {"At5", 5, 0}};
  const Vector3 away = Vector3(1, 0, 1).Normalized();
  float x = 0;
  for (const Case& c : cases) {
    DestroyableEntity* e = Block(c.name, {x, 0, 0});
    x += 6;
    engine->Frame();
    Vector3 centre = e->GetTransform()->Position() - away * c.distance;
    e->ExplosionDestroy(8, centre, 4);
    EXPECT_TRUE(e->Destroyed()) << c.name;
    engine->Frames(2);
    Vector3 got = ImpulsePerPiece(Pieces(level, c.name));
    EXPECT_NEAR((got - away * (8 * c.falloff)).Magnitude(), 0, 1e-3f) << c.name;
  }
}

// Any item that touches an entity shatters it, however gently; other bodies do not.
TEST_F(Destroyables, AnItemTouchingShattersWhatElseTouchesDoesNot) {
  Physics::SetGravity({0, -9.81f, 0});
  DestroyableEntity* underItem = Block("UnderItem", {0, 0, 0});
  DestroyableEntity* underBody = Block("UnderBody", {4, 0, 0});
  auto* item = Item<TakeableObject>("Crate", {0, 0.75f, 0}, {0.5f, 0.5f, 0.5f}, 1, 100);
  Body("Stone", {4, 0.75f, 0}, {0.5f, 0.5f, 0.5f}, 1);
  engine->Frames(30);
  EXPECT_TRUE(underItem->Destroyed());
  EXPECT_FALSE(underBody->Destroyed());
  EXPECT_FALSE(Pieces(level, "UnderItem").empty());
  EXPECT_TRUE(underBody->GetObject()->ActiveSelf());
  EXPECT_TRUE(item->GetObject()->ActiveSelf());
}

namespace {
class ShatterSounds : public RecordedTest {
 protected:
  void SetUp() override {
    RecordedTest::SetUp();
    StartRecording();
    Physics::SetGravity(Vector3::zero());
  }
  // A block with its shatter sound on a child, as the scenery templates have it.
  DestroyableEntity* SoundingBlock(const std::string& name, Vector3 at, float amplitude) {
    DestroyableEntity* e = Block(name, at);
    SceneObject* child = SceneObject::Create("ShatterSound", e->GetTransform());
    auto* source = child->AddComponent<AudioSource>();
    source->SetPlayOnAwake(false);
    e->SetShatterSound(source, Tone(name, 0.2f, amplitude));
    return e;
  }
  static constexpr double kFrame = 735.0 / AudioClip::kSampleRate;
  double Now() const { return static_cast<double>(engine->TimeData().frame) * kFrame; }
};
}  // namespace

// The struck block sounds from the scene root, where it stood, though its object is switched
// off; the block it takes with it shatters under the same sound, not with a second one on top;
// with the sound setting off, nothing is heard.
TEST_F(ShatterSounds, TheStruckEntitySoundsOnceAndFollowsTheSetting) {
  DestroyableEntity* a = SoundingBlock("A", {0, 0, 0}, 0.5f);
  DestroyableEntity* b = SoundingBlock("B", {4, 0, 0}, 0.3f);
  a->SetConnectedEntities({Ref<DestroyableEntity>(b)});
  DestroyableEntity* c = SoundingBlock("C", {8, 0, 0}, 0.5f);
  engine->Frames(3);
  Transform* sound = a->GetTransform()->GetChild(0);
  const double t0 = Now();
  a->TryToDestroy({0, 0, 1});
  EXPECT_FALSE(a->GetObject()->ActiveSelf());
  EXPECT_EQ(sound->Parent(), nullptr);
  EXPECT_TRUE(sound->GetObject()->ActiveInHierarchy());
  EXPECT_TRUE(b->Destroyed());
  engine->Frames(20);
  ASSERT_NE(AudioService::Instance(), nullptr);
  AudioService::Instance()->SetSoundMuted(true);
  const double t1 = Now();
  c->TryToDestroy({0, 0, 1});
  engine->Frames(20);
  AudioService::Instance()->SetSoundMuted(false);
  FinishRecording();
  // Both at once would peak near 0.8.
  EXPECT_NEAR(Peak(t0 + kFrame, t0 + 0.18), 0.5f, 0.05f);
  EXPECT_LT(Peak(t1, t1 + 0.3), 0.01f);
}
