// Particle bursts, view shakes and hit flashes over game time, without drawing.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "kit/TestEngine.h"
#include "platform/core/Time.h"
#include "platform/render/CameraShake.h"
#include "platform/render/ParticleEffect.h"
#include "platform/render/PointLight.h"
#include "platform/render/Renderer.h"

namespace {
// Every Burst call makes a new object with its own effect, so a setting changed on one burst
// cannot touch another, and `plain` stays available for comparison throughout a test.
class Bursts : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    MakeScene();
  }
  // The numbers the tests build on: twelve particles of size 0.2 leave height 5 at speed 2 and
  // live one second.
  ParticleEffect* Burst() {
    SceneObject* o = SceneObject::Create("Fx");
    o->GetTransform()->SetPosition({0, 5, 0});
    auto* p = o->AddComponent<ParticleEffect>();
    p->SetCount(12);
    p->SetSize(0.2f);
    p->SetSpeed(2);
    p->SetLifetime(1);
    return p;
  }
  // The age counts from the effect's own StartTime, and Sample is asked for that moment directly,
  // so a test can look at several ages in any order without running frames.
  std::vector<ParticleEffect::Particle> At(ParticleEffect* p, double age) {
    std::vector<ParticleEffect::Particle> out;
    p->Sample(p->StartTime() + age, out);
    return out;
  }
};

// An empty sample gives 0 rather than a division by zero.
float MeanSize(const std::vector<ParticleEffect::Particle>& ps) {
  float s = 0;
  for (auto& p : ps) s += p.size;
  return ps.empty() ? 0 : s / static_cast<float>(ps.size());
}
float MeanY(const std::vector<ParticleEffect::Particle>& ps) {
  float s = 0;
  for (auto& p : ps) s += p.position.y;
  return ps.empty() ? 0 : s / static_cast<float>(ps.size());
}
float Farthest(const std::vector<ParticleEffect::Particle>& ps, Vector3 from) {
  float d = 0;
  for (auto& p : ps) d = std::max(d, (p.position - from).Magnitude());
  return d;
}
}  // namespace

// Each setting changes the burst the way its name says; the defaults keep the plain burst
// that shrinks away flying straight out.
TEST_F(Bursts, DelaySizeGravityDragAndLeanShapeTheBurst) {
  ParticleEffect* plain = Burst();
  // Half way through its life a particle has half its size left: 0.2 * 0.5 = 0.1.
  EXPECT_NEAR(MeanSize(At(plain, 0.5)), 0.1f, 1e-4f) << "shrinks to nothing over its life";
  // By now each particle may be one unit from the start (2 * 0.5). The directions only roughly
  // cancel out over twelve particles, hence the wide tolerance.
  EXPECT_NEAR(MeanY(At(plain, 0.5)), 5, 0.6f);
  // The end of the life is exclusive: at exactly one second nothing is left.
  EXPECT_TRUE(At(plain, 1.0).empty());

  ParticleEffect* late = Burst();
  late->SetDelay(0.3f);
  EXPECT_TRUE(At(late, 0.2).empty()) << "nothing before the delay";
  EXPECT_EQ(At(late, 0.4).size(), 12u);
  // With the delay the burst lasts from 0.3 to 1.3, so at 1.25 it is still whole, where a life
  // counted from zero would have ended at 1.
  EXPECT_EQ(At(late, 1.25).size(), 12u) << "its life counts from the delay";

  ParticleEffect* swell = Burst();
  swell->SetEndSize(3);
  // The end size is a factor on the start size: 0.2 grows towards 0.6 and passes 0.4 half way.
  EXPECT_NEAR(MeanSize(At(swell, 0.5)), 0.4f, 1e-4f);

  ParticleEffect* falling = Burst();
  // The same effect is sampled before and after gravity is set, so the particles' own flight
  // cancels out and only the fall remains: half of 9.81 times 0.8 squared, about 3.14 down.
  float floating = MeanY(At(falling, 0.8));
  falling->SetGravity(9.81f);
  EXPECT_NEAR(MeanY(At(falling, 0.8)) - floating, -0.5f * 9.81f * 0.64f, 1e-3f);

  ParticleEffect* slowed = Burst();
  slowed->SetDrag(10);
  // The limit is 2 / 10 = 0.2, while the plain burst has flown about 1.8 by the same age.
  EXPECT_LE(Farthest(At(slowed, 0.9), {0, 5, 0}), 2 / 10.0f + 1e-4f) << "drag bounds the reach by speed / drag";
  EXPECT_GT(Farthest(At(plain, 0.9), {0, 5, 0}), 1.0f);

  ParticleEffect* fountain = Burst();
  fountain->SetUpward(1);
  for (auto& p : At(fountain, 0.5)) EXPECT_GT(p.position.y, 5);

  ParticleEffect* ring = Burst();
  ring->SetFlat(1);
  for (auto& p : At(ring, 0.5)) EXPECT_NEAR(p.position.y, 5, 1e-4f) << "a flat burst stays in its plane";
  // Particles that never moved would pass the plane check too, so the ring must also have spread.
  EXPECT_GT(Farthest(At(ring, 0.5), {0, 5, 0}), 0.4f);

  ParticleEffect* cooling = Burst();
  cooling->SetEndColor({1, 0, 0, 1});
  cooling->SetParticleColor({1, 1, 0, 1});
  EXPECT_NEAR(At(cooling, 0.0)[0].color.g, 1, 1e-4f);
  // Green runs from 1 to 0, so three quarters through the life a quarter is left.
  EXPECT_NEAR(At(cooling, 0.75)[0].color.g, 0.25f, 1e-3f) << "the colour moves to the end colour with age";
  EXPECT_NEAR(At(plain, 0.75)[0].color.g, plain->ParticleColor().g, 1e-4f) << "none given: it keeps its colour";

  ParticleEffect* stream = Burst();
  stream->SetRepeat(0.25f);
  // Bursts start every 0.25 s and live for 1 s, so at 5.1 those begun at 4.25, 4.5, 4.75 and 5.0
  // are alive.
  EXPECT_EQ(At(stream, 5.1).size(), 12u * 4) << "a repeating burst keeps the bursts of its last lifetime";
  EXPECT_TRUE(At(plain, 5.1).empty());
}

// A kick shakes every eye at once for its time; switched off, nothing shakes, kicks or
// placed shakes.
TEST_F(Bursts, KicksShakeEveryEyeAndTheSwitchStopsAllShakes) {
  // Runs the engine in 5 ms frames and keeps the largest offset, since a single moment may catch a
  // shake near zero. The clock moves on, so each call continues where the last one stopped.
  auto peak = [&](double seconds) {
    float m = 0;
    for (int i = 0; i * 0.005 < seconds; ++i) {
      m = std::max(m, CameraShake::Offset({0, 0, 50}, Time::TimeSinceStart()).Magnitude());
      engine->Frame(0.005f);
    }
    return m;
  };
  CameraShake::Kick(0.2f, 0.3f);
  EXPECT_GT(peak(0.1), 0.05f);
  // Called only to pass the time: it takes the clock from 0.1 to 0.35 s, beyond the kick's 0.3 s.
  peak(0.25);
  EXPECT_EQ(peak(0.2), 0.0f) << "over after its time";
  CameraShake::SetEnabled(false);
  CameraShake::Kick(0.2f, 0.3f);
  EXPECT_EQ(peak(0.1), 0.0f);
  // The switch belongs to no single shake, so it is turned back on before the test ends.
  CameraShake::SetEnabled(true);
}

// A shake dies away within its time, is felt less with distance and not at all beyond its
// radius; the camera it moves is only the drawn one, so no transform changes.
TEST_F(Bursts, AShakeFadesWithTimeAndDistance) {
  SceneObject* o = SceneObject::Create("Shake");
  o->GetTransform()->SetPosition({0, 0, 0});
  auto* s = o->AddComponent<CameraShake>();
  s->SetAmplitude(0.2f);
  s->SetDuration(0.5f);
  s->SetRadius(20);
  s->SetEnabled(false);
  s->SetEnabled(true);
  // Ages below count from here, right after the shake was switched off and on with its settings in
  // place.
  double t0 = Time::TimeSinceStart();
  // Unlike the kick test, this looks ahead from t0 and leaves the engine's clock alone, so the
  // windows can be asked for in any order.
  auto peak = [&](Vector3 eye, double from, double to) {
    float m = 0;
    for (double t = from; t < to; t += 0.005) m = std::max(m, CameraShake::Offset(eye, t0 + t).Magnitude());
    return m;
  };
  float nearEarly = peak({0, 0, 2}, 0, 0.1), nearLate = peak({0, 0, 2}, 0.35, 0.45);
  EXPECT_GT(nearEarly, 0.05f);
  // The length of the offset may exceed the amplitude itself; the bound here is 0.2 * 1.5 = 0.3.
  EXPECT_LE(nearEarly, 0.2f * 1.5f);
  EXPECT_LT(nearLate, nearEarly / 4);
  EXPECT_EQ(peak({0, 0, 2}, 0.5, 1.0), 0) << "over after its duration";
  EXPECT_LT(peak({0, 0, 15}, 0, 0.1), nearEarly / 2);
  EXPECT_EQ(peak({0, 0, 25}, 0, 0.1), 0) << "out of reach";
  s->SetEnabled(false);
  EXPECT_EQ(peak({0, 0, 2}, 0, 0.1), 0) << "a disabled shake is not felt";
}

// The flash fades in a straight line: 1 at the start, 0.5 after half of its 0.2 s and exactly 0 at
// the end. No frame runs in between, so `now` is also the moment Flash is called.
TEST_F(Bursts, AFlashFadesOverItsTime) {
  auto* r = SceneObject::Create("Body")->AddComponent<MeshRenderer>();
  double now = Time::TimeSinceStart();
  EXPECT_EQ(r->FlashAmount(now), 0);
  r->Flash(0.2f);
  EXPECT_FLOAT_EQ(r->FlashAmount(now), 1);
  EXPECT_NEAR(r->FlashAmount(now + 0.1), 0.5f, 1e-4f);
  EXPECT_EQ(r->FlashAmount(now + 0.2), 0);
}

// A flash flares in full when enabled and dies away to nothing within its time (a steady
// light stays lit); it flares again on its next play, and the shake's switch puts it out.
TEST_F(Bursts, AFlashFlaresAndDiesAwayEachPlay) {
  SceneObject* o = SceneObject::Create("Flash");
  auto* flash = o->AddComponent<PointLight>();
  flash->SetIntensity(4);
  flash->SetDuration(0.5f);
  const double start = Time::TimeSinceStart();
  struct Case {
    double age;
    float strength;
  };
  // The strength falls with the square of the time left: at 0.25 of 0.5 s it is 4 * 0.5 * 0.5 = 1,
  // not the 2 of a straight fade.
  for (Case c : {Case{0, 4}, Case{0.25, 1}, Case{0.5, 0}, Case{2, 0}})
    EXPECT_NEAR(flash->IntensityAt(start + c.age), c.strength, 1e-4f) << "at " << c.age << " s";
  EXPECT_EQ(PointLight::Active().size(), 1u);

  // A second is twice the flash's life, so the full strength seen after switching the object back
  // on can only come from a new start.
  engine->Frame(1.0f);
  o->SetActive(false);
  EXPECT_TRUE(PointLight::Active().empty());
  o->SetActive(true);
  EXPECT_NEAR(flash->IntensityAt(Time::TimeSinceStart()), 4, 1e-4f) << "played again from the start";

  // A duration of 0 means no fade at all, so the light is as strong a hundred seconds on.
  flash->SetDuration(0);
  EXPECT_NEAR(flash->IntensityAt(Time::TimeSinceStart() + 100), 4, 1e-4f) << "a steady light";
  PointLight::SetEnabled(false);
  EXPECT_EQ(flash->IntensityAt(Time::TimeSinceStart()), 0.0f);
  PointLight::SetEnabled(true);
}
