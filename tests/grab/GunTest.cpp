/*
 * Checks the gun's visible parts by building small scenes in code, running engine frames and
 * reading back the resulting transforms, colours and materials. Fields that a level file would
 * fill are set by name through cfg::Set before the first frame, so components start with their
 * references in place. The weapon test follows one beam from template to copy to drawn line, and
 * the finger tests compare a guide's progress with the position it shows. The skin and beam tests
 * pass styles through the shared Loadout, so there the order of choosing, showing and stepping a
 * frame decides what is expected.
 */
#include "grab/FingerRoot.h"
#include "grab/GunGlow.h"
#include "grab/GunLook.h"
#include "grab/Loadout.h"
#include "grab/Weapon.h"
#include "kit/FieldConfig.h"
#include "kit/TestEngine.h"
#include "platform/core/TemplateStore.h"
#include "platform/render/Material.h"
#include "platform/render/ParticleEffect.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

namespace {
// Field names are passed as strings, which the compiler does not check, so renaming a component's
// field means changing it here too.
class GunTest : public EngineTest {
 protected:
  EngineOptions Options() override {
    EngineOptions o;
    // An eighth of a second is exact in binary, which keeps the per-frame arithmetic below easy to
    // follow.
    o.frameTime = 0.125f;
    return o;
  }
  void SetUp() override {
    EngineTest::SetUp();
    MakeScene();
  }
  // The crosshair with its bar, in a canvas.
  GunScope* MakeScope() {
    SceneObject* canvas = SceneObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
    SceneObject* o = SceneObject::Create("Crosshair", canvas->GetTransform());
    Image* cross = o->AddComponent<Image>();
    SceneObject* barObj = SceneObject::Create("Bar", o->GetTransform());
    barObj->AddComponent<RectTransform>()->SetSizeDelta({0, 8});
    Image* barImage = barObj->AddComponent<Image>();
    auto* bar = barObj->AddComponent<SlicedProgressBar>();
    cfg::Set(bar, "_progressBar", cfg::RefTo(barImage));
    cfg::Set(bar, "minWidth", cfg::Num(0));
    cfg::Set(bar, "maxWidth", cfg::Num(100));
    auto* scope = o->AddComponent<GunScope>();
    cfg::Set(scope, "_scope", cfg::RefTo(cross));
    cfg::Set(scope, "_progressBar", cfg::RefTo(bar));
    return scope;
  }
  // A beam template: the beam object with its line and an end marker as a child.
  SceneObject* MakeBeamTemplate() {
    SceneObject* proto = engine->Templates().CreatePrototype("Beam");
    // The pose differs from the identity in both position and rotation, so a copy that lost its
    // local pose under the new parent would fail the checks.
    proto->GetTransform()->SetLocalPosition({0, 0, 0.5f});
    proto->GetTransform()->SetLocalRotation(Quaternion::Euler(0, 90, 0));
    proto->AddComponent<LineRenderer>();
    SceneObject* end = SceneObject::Create("End", proto->GetTransform());
    auto* beam = proto->AddComponent<WeaponBeam>();
    cfg::Set(beam, "_lineRenderer", cfg::RefTo(proto->GetComponent<LineRenderer>()));
    // Both references point inside the template, so each copy needs them redirected to its own
    // line and marker.
    cfg::Set(beam, "_beamTo", cfg::RefTo(end));
    return proto;
  }
};
}  // namespace

TEST_F(GunTest, WeaponMakesItsBeamFindsTheScopeAndShoots) {
  GunScope* scope = MakeScope();
  // A value other than 0 makes the later check for 0 meaningful: the first frame has to empty the
  // bar.
  scope->ProgressBar()->SetValue(0.7f);
  SceneObject* proto = MakeBeamTemplate();
  SceneObject* gun = SceneObject::Create("Gun");
  gun->GetTransform()->SetPosition({10, 0, 0});
  SceneObject* muzzle = SceneObject::Create("Muzzle", gun->GetTransform());
  muzzle->GetTransform()->SetLocalPosition({0, 1, 0});
  auto* weapon = gun->AddComponent<Weapon>();
  cfg::Set(weapon, "_beamParent", cfg::RefTo(muzzle));
  // The weapon gets the template, not a beam in the scene; its beam exists only once a frame has
  // run.
  cfg::Set(weapon, "_beamTemplate", cfg::TemplateOf(proto));

  engine->Frame();
  ASSERT_NE(weapon->Beam(), nullptr);
  Transform* beam = weapon->Beam()->GetTransform();
  EXPECT_EQ(beam->Parent(), muzzle->GetTransform());
  EXPECT_EQ(beam->LocalPosition(), Vector3(0, 0, 0.5f));
  // With no parent turned or scaled, the offsets add up: gun (10, 0, 0) + muzzle (0, 1, 0) + beam
  // (0, 0, 0.5) = (10, 1, 0.5).
  EXPECT_EQ(beam->Position(), Vector3(10, 1, 0.5f));
  EXPECT_TRUE(beam->LocalRotation() == Quaternion::Euler(0, 90, 0));
  // The scope was never handed to the weapon, which has to find it in the scene; that is why
  // MakeScope runs before the first frame.
  EXPECT_EQ(weapon->Scope(), scope);
  EXPECT_FLOAT_EQ(scope->ProgressBar()->CurrentProgressValue(), 0);
  // The copy's end marker is its own, not the template's.
  EXPECT_TRUE(weapon->Beam()->BeamTo()->IsChildOf(beam));

  // Switching the beam off first proves that ShootAt switches it on again.
  weapon->StopShooting();
  EXPECT_FALSE(weapon->Beam()->GetObject()->ActiveSelf());
  weapon->ShootAt({3, 4, 5});
  EXPECT_TRUE(weapon->Beam()->GetObject()->ActiveInHierarchy());
  // The marker moves within ShootAt itself, before any frame; the line's points are read only
  // after one.
  EXPECT_EQ(weapon->Beam()->BeamTo()->Position(), Vector3(3, 4, 5));
  engine->Frame();
  // The line runs from the beam's own object to the marker, both followed every frame.
  auto* line = weapon->Beam()->GetComponent<LineRenderer>();
  ASSERT_EQ(line->PositionCount(), 2);
  EXPECT_EQ(line->GetPosition(0), Vector3(10, 1, 0.5f));
  EXPECT_EQ(line->GetPosition(1), Vector3(3, 4, 5));
  gun->GetTransform()->SetPosition({20, 0, 0});
  // The marker is a child of the beam, so moving the gun carries it along. The target is set after
  // that move and is a world position, not an offset from the gun.
  weapon->Beam()->SetTargetPosition({0, 0, 9});
  engine->Frame();
  EXPECT_EQ(line->GetPosition(0), Vector3(20, 1, 0.5f));
  EXPECT_EQ(line->GetPosition(1), Vector3(0, 0, 9));
}

TEST_F(GunTest, FingerRootWalksThePathAndStartsOver) {
  struct Case {
    float speed;
    int frames;
    // Read after the last frame's advance, so it is one step ahead of the shown position: with
    // speed 24 and 4 frames the guide shows 0.9 of the path, x = 9, while progress has already
    // wrapped to 0.2.
    float progress;
    Vector3 shown;  // the position shown in the last frame: before its advance
  };
  // A straight path of length 10; each frame is 1/8 s.
  // Speed 24 advances 0.3 a frame: 0, 0.3, 0.6, 0.9, then 1.2 wraps to 0.2.
  // A negative speed runs below 0 and stays at the start: only values above 1 wrap.
  for (Case c : {Case{24, 4, 0.2f, {9, 0, 0}}, Case{24, 5, 0.5f, {2, 0, 0}}, Case{-8, 5, -0.5f, {0, 0, 0}}}) {
    SCOPED_TRACE(c.speed);
    SceneObject* path = SceneObject::Create("Path");
    SceneObject::Create("A", path->GetTransform());
    SceneObject::Create("B", path->GetTransform())->GetTransform()->SetPosition({10, 0, 0});
    auto* curve = path->AddComponent<CurveMovementTrajectory>();
    SceneObject* guide = SceneObject::Create("Guide");
    auto* finger = guide->AddComponent<FingerRoot>();
    cfg::Set(finger, "_trajectory", cfg::RefTo(curve));
    // A frame advances by speed * frame time / length: -8 * 0.125 / 10 = -0.1, so five frames give
    // -0.5.
    cfg::Set(finger, "_speed", cfg::Num(c.speed));
    engine->Frames(c.frames);
    EXPECT_NEAR(finger->Progress(), c.progress, 1e-5f);
    EXPECT_EQ(guide->GetTransform()->Position(), c.shown);
    // Both go at once, so the next case does not run beside the previous path and guide.
    engine->DestroyImmediate(path);
    engine->DestroyImmediate(guide);
  }
}

TEST_F(GunTest, FingerRootWaitsOnAPathWithoutLength) {
  SceneObject* path = SceneObject::Create("Path");
  SceneObject::Create("A", path->GetTransform());
  SceneObject::Create("B", path->GetTransform());  // both at the origin
  auto* curve = path->AddComponent<CurveMovementTrajectory>();
  auto* finger = SceneObject::Create("Guide")->AddComponent<FingerRoot>();
  cfg::Set(finger, "_trajectory", cfg::RefTo(curve));
  cfg::Set(finger, "_speed", cfg::Num(3));
  engine->Frames(3);
  // Dividing the step by a length of 0 gives no finite progress, so it is expected to stay exactly
  // 0.
  EXPECT_FLOAT_EQ(finger->Progress(), 0);
  EXPECT_EQ(finger->GetTransform()->Position(), Vector3(0, 0, 0));
}

// The gun's skin: body and accent materials replaced, the coil's colours handed to its glow,
// whose own material stays; nothing chosen keeps the model's materials.
TEST_F(GunTest, TheGunTakesOnTheChosenSkinAndKeepsItsOwnWithoutOne) {
  SceneObject* model = SceneObject::Create("Model");
  auto* renderer = model->AddComponent<MeshRenderer>();
  // Each call makes a separate material, so comparing pointers later tells which object sits in a
  // slot.
  auto own = [](const char* name) {
    auto m = std::make_shared<Material>();
    m->name = name;
    return m;
  };
  // The slot order matters: 0 is the body, 1 the coil and 2 the accent.
  renderer->SetSharedMaterials({own("body"), own("coil"), own("accent")});
  auto* glow = model->AddComponent<GunGlow>();
  auto* gunLook = model->AddComponent<GunLook>();
  cfg::Set(gunLook, "_renderer", cfg::RefTo(renderer));
  cfg::Set(gunLook, "_glow", cfg::RefTo(glow));
  cfg::Set(glow, "_renderer", cfg::RefTo(renderer));
  engine->Frames(2);
  // Taken from the renderer after the first frames, so it is the material in the coil's slot once
  // the components have started.
  const std::shared_ptr<Material> coil = renderer->SharedMaterials()[1];
  // These two checks need a Loadout with no gun chosen, so they come before SetGun.
  EXPECT_EQ(renderer->SharedMaterials()[0]->name, "body");
  EXPECT_EQ(renderer->SharedMaterials()[2]->name, "accent");

  auto style = std::make_shared<GunStyle>();
  style->body = own("gold body");
  style->accent = own("gold accent");
  style->idleGlow = Color(1, 0.8f, 0.2f, 1);
  Loadout::SetGun(style);
  engine->Frame();
  EXPECT_EQ(renderer->SharedMaterials()[0], style->body);
  EXPECT_EQ(renderer->SharedMaterials()[1], coil);
  EXPECT_EQ(renderer->SharedMaterials()[2], style->accent);
  EXPECT_EQ(glow->IdleColor(), style->idleGlow);
  // The coil eases into the new colour while idle.
  engine->Frames(20);
  // Twenty frames are 2.5 s of easing; the tolerance allows for a colour that is close but not
  // fully there.
  EXPECT_NEAR(coil->color.g, 0.8f, 0.02f);
}

// The beam's colour reaches its lines, sparks and halo: at once when it is shown, and on the
// next frame when it changes while shown.
TEST_F(GunTest, TheBeamTakesOnTheChosenColourWhenShownAndWhenChanged) {
  SceneObject* beam = SceneObject::Create("Beam");
  // Switched off before its components are added, so they are fully wired by the time the beam is
  // first shown.
  beam->SetActive(false);
  auto* core = beam->AddComponent<LineRenderer>();
  auto* glowLine = SceneObject::Create("Glow", beam->GetTransform())->AddComponent<LineRenderer>();
  SceneObject* end = SceneObject::Create("End", beam->GetTransform());
  auto* sparks = end->AddComponent<ParticleEffect>();
  auto* halo = SceneObject::Create("Halo", end->GetTransform())->AddComponent<ParticleEffect>();
  auto* look = beam->AddComponent<BeamLook>();
  cfg::Set(look, "_core", cfg::RefTo(core));
  cfg::Set(look, "_glow", cfg::RefTo(glowLine));
  cfg::Set(look, "_sparks", cfg::RefTo(sparks));
  cfg::Set(look, "_halo", cfg::RefTo(halo));
  // Blue is the known starting colour that shows whether the red style has been applied yet.
  core->SetStartColor(Color(0, 0, 1, 1));

  auto red = std::make_shared<BeamStyle>();
  red->coreStart = Color(1, 0, 0, 1);
  red->glowEnd = Color(0.5f, 0, 0, 0.2f);
  red->sparks = Color(1, 0.2f, 0, 1);
  red->halo = Color(1, 0, 0, 0.3f);
  Loadout::SetBeam(red);
  EXPECT_EQ(core->StartColor(), Color(0, 0, 1, 1)) << "an unshown beam waits";
  beam->SetActive(true);
  // No frame runs between SetActive and these checks, so the colours must be applied during the
  // switch-on itself.
  EXPECT_EQ(core->StartColor(), red->coreStart);
  EXPECT_EQ(glowLine->EndColor(), red->glowEnd);
  EXPECT_EQ(sparks->ParticleColor(), red->sparks);
  EXPECT_EQ(halo->ParticleColor(), red->halo);

  // A separate copy, so the style already in use stays unchanged and only the core's start colour
  // differs.
  auto green = std::make_shared<BeamStyle>(*red);
  green->coreStart = Color(0, 1, 0, 1);
  Loadout::SetBeam(green);
  engine->Frame();
  EXPECT_EQ(core->StartColor(), green->coreStart);
}
