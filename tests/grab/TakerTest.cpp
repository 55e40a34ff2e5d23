// The grab-and-throw controller, driven as a finger drives it: pointer input into the event
// system, then frames. Frames are 1/16 s and physics steps 1/64 s, four to a frame, so the
// take timings and the pull towards the held position come out exact.

#include <map>
#include <optional>
#include <string>

#include "foundation/ILevelManager.h"
#include "grab/CameraRotator.h"
#include "grab/ItemPosTag.h"
#include "grab/Loadout.h"
#include "grab/TakeableObject.h"
#include "grab/Taker.h"
#include "grab/Weapon.h"
#include "kit/FieldConfig.h"
#include "kit/TempFolder.h"
#include "kit/TestEngine.h"
#include "platform/core/Application.h"
#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/core/TemplateStore.h"
#include "platform/data/LevelData.h"
#include "platform/device/Vibration.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Camera.h"
#include "platform/render/Texture.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"
#include "services/CameraService.h"
#include "services/VibrationService.h"

namespace {
constexpr float Frame = 1.0f / 16;
constexpr float TakeTime = 0.25f;  // four frames
constexpr float FollowSpeed = 32;  // half the remaining distance each physics step
constexpr float ThrowForce = 20;

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << "x";
  EXPECT_NEAR(actual.y, expected.y, tolerance) << "y";
  EXPECT_NEAR(actual.z, expected.z, tolerance) << "z";
}

// Sprites are assets: the crosshair's are set the way a loaded file sets them.
class SpriteContext : public cfg::Context {
 public:
  std::shared_ptr<Asset> asset;
  std::shared_ptr<Asset> LoadAsset(std::type_index, const std::string&) override { return asset; }
};
void SetSprite(Component* c, const std::string& field, std::shared_ptr<Sprite> sprite) {
  SpriteContext ctx;
  ctx.field = field;
  ctx.asset = std::move(sprite);
  ASSERT_TRUE(Registry::Get().TypeOf(c)->FindField(field)->Read(c, cfg::Str("sprites/x.png"), ctx)) << field;
}

// The state of a loaded level as the controller sees it: only counted.
struct CountingLevel : ILevelManager {
  void Prepare() override { ++prepares; }
  void Start() override { ++starts; }
  void RestoreItems() override { ++restores; }
  bool Lose() override { return false; }
  bool Won() const override { return false; }
  int prepares = 0;
  int starts = 0;
  int restores = 0;
};

// The controller's world: a camera with its rotator and the held-position marker under it, a
// gun with its beam and crosshair, the controller on a full-screen surface with its start
// hint, and whatever items and walls a test adds in front of the camera (looking along +Z).
class TakerRig : public EngineTest {
 protected:
  EngineOptions Options() override {
    EngineOptions o;
    o.frameTime = Frame;
    o.fixedStep = Frame / 4;
    return o;
  }

  void SetUp() override {
    EngineTest::SetUp();
    // Analytics outboxes go to the test's own folder, never the player's.
    Application::SetPersistentDataPath(_data.string());
    MakeScene();
    SceneObject::Create("Vibration")->AddComponent<VibrationService>();

    SceneObject* cameraObject = SceneObject::Create("Main Camera");
    camera = cameraObject->AddComponent<Camera>();
    rotator = cameraObject->AddComponent<CameraRotator>();
    CameraService::Instance()->Add(camera);
    SceneObject* held = SceneObject::Create("HeldPosition", cameraObject->GetTransform());
    marker = held->AddComponent<ItemPosTag>();

    SceneObject* canvas = SceneObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
    MakeGun(cameraObject, canvas);
    // Without a layout rectangle the surface covers its canvas: the whole screen.
    SceneObject* surface = SceneObject::Create("TouchSurface", canvas->GetTransform());
    surface->AddComponent<Image>()->SetColor({0, 0, 0, 0});
    taker = surface->AddComponent<Taker>();
    hint = SceneObject::Create("StartHint", surface->GetTransform());
    hint->SetActive(false);
    cfg::Set(taker, "_text", cfg::RefTo(hint));
    cfg::Set(taker, "_followSpeed", cfg::Num(FollowSpeed));
  }

  void MakeGun(SceneObject* cameraObject, SceneObject* canvas) {
    SceneObject* cross = SceneObject::Create("Crosshair", canvas->GetTransform());
    RectTransform* crossRect = cross->AddComponent<RectTransform>();
    crossRect->SetSizeDelta({96, 96});
    crossImage = cross->AddComponent<Image>();
    crossImage->SetRaycastTarget(false);
    SceneObject* barObject = SceneObject::Create("Bar", cross->GetTransform());
    barObject->AddComponent<RectTransform>()->SetSizeDelta({0, 8});
    Image* barImage = barObject->AddComponent<Image>();
    barImage->SetRaycastTarget(false);
    bar = barObject->AddComponent<SlicedProgressBar>();
    cfg::Set(bar, "_progressBar", cfg::RefTo(barImage));
    cfg::Set(bar, "maxWidth", cfg::Num(100));
    auto* scope = cross->AddComponent<GunScope>();
    cfg::Set(scope, "_scope", cfg::RefTo(crossImage));
    cfg::Set(scope, "_progressBar", cfg::RefTo(bar));
    SetSprite(scope, "_taken", takenSprite);
    SetSprite(scope, "_notTaken", notTakenSprite);

    SceneObject* beamTemplate = engine->Templates().CreatePrototype("Beam");
    beamTemplate->AddComponent<LineRenderer>();
    SceneObject* end = SceneObject::Create("End", beamTemplate->GetTransform());
    auto* beam = beamTemplate->AddComponent<WeaponBeam>();
    cfg::Set(beam, "_lineRenderer", cfg::RefTo(beamTemplate->GetComponent<LineRenderer>()));
    cfg::Set(beam, "_beamTo", cfg::RefTo(end));
    SceneObject* gun = SceneObject::Create("Gun", cameraObject->GetTransform());
    gun->GetTransform()->SetLocalPosition({0.3f, -0.3f, 0.5f});
    weapon = gun->AddComponent<Weapon>();
    cfg::Set(weapon, "_beamParent", cfg::RefTo(gun));
    cfg::Set(weapon, "_beamTemplate", cfg::TemplateOf(beamTemplate));
  }

  // A floating item (gravity off, so it stays put until it is moved or thrown).
  TakeableObject* MakeItem(const std::string& name, Vector3 position, float takeTime = TakeTime, int layer = 0) {
    SceneObject* o = SceneObject::Create(name);
    o->SetLayer(layer);
    o->GetTransform()->SetPosition(position);
    auto* body = o->AddComponent<RigidBody>();
    body->SetUseGravity(false);
    auto* box = o->AddComponent<BoxCollider>();
    auto* item = o->AddComponent<TakeableObject>();
    cfg::Set(item, "_root", cfg::RefTo(body));
    cfg::Set(item, "_collider", cfg::RefTo(box));
    cfg::Set(item, "_takeTime", cfg::Num(takeTime));
    cfg::Set(item, "_throwForce", cfg::Num(ThrowForce));
    return item;
  }
  // Static scenery: a box whose near face (towards the camera) is at `nearZ`.
  void MakeWall(Vector3 centre, Vector3 size) {
    SceneObject* o = SceneObject::Create("Wall");
    o->GetTransform()->SetPosition(centre);
    o->AddComponent<BoxCollider>()->SetSize(size);
  }
  void MakeWallAt(float nearZ) { MakeWall({0, 0, nearZ + 0.5f}, {200, 200, 1}); }

  // The level scene has loaded: the level loader hands over a new level state (and drops the
  // last one), then a first frame.
  void LevelLoaded() {
    level = std::make_shared<CountingLevel>();
    taker->Init(level);
    engine->Frame();
  }
  std::shared_ptr<CountingLevel> level;

  Vector2 ScreenCentre() const { return {Screen::Width() / 2.0f, Screen::Height() / 2.0f}; }
  void Press(int finger = 0) {
    _finger[finger] = ScreenCentre();
    Pointer::Press(_finger[finger], finger);
  }
  void Drag(Vector2 pixels, int finger = 0) {
    _finger[finger] = _finger[finger] + pixels;
    Pointer::Move(_finger[finger], finger);
  }
  void Release(int finger = 0) { Pointer::Release(_finger[finger], finger); }

  // Pressed on the first item ahead, held through its take and a few frames more.
  void TakeAndHold() {
    Press();
    engine->Frames(5 + 4);
    ASSERT_TRUE(taker->CurrentTakenObject() && taker->CurrentTakenObject()->WasTaken());
  }

  Vector3 Eye() const { return camera->GetTransform()->Position(); }
  Vector3 LineOfSight() const { return camera->GetTransform()->Forward(); }
  Vector3 HeldPosition() const { return marker->GetTransform()->Position(); }
  Vector3 PositionOf(TakeableObject* item) const { return item->GetTransform()->Position(); }
  float BarValue() const { return bar->CurrentProgressValue(); }
  bool BeamShown() const { return weapon->Beam()->GetObject()->ActiveInHierarchy(); }
  Vector3 BeamEnd() const { return weapon->Beam()->BeamTo()->Position(); }
  bool CrosshairShowsTaken() const {
    EXPECT_TRUE(crossImage->GetSprite() == takenSprite || crossImage->GetSprite() == notTakenSprite);
    return crossImage->GetSprite() == takenSprite;
  }

  TempFolder _data{"taker"};
  Camera* camera = nullptr;
  CameraRotator* rotator = nullptr;
  ItemPosTag* marker = nullptr;
  SlicedProgressBar* bar = nullptr;
  Image* crossImage = nullptr;
  std::shared_ptr<Sprite> takenSprite = std::make_shared<Sprite>();
  std::shared_ptr<Sprite> notTakenSprite = std::make_shared<Sprite>();
  Weapon* weapon = nullptr;
  Taker* taker = nullptr;
  SceneObject* hint = nullptr;
  // Where each finger is on the screen.
  std::map<int, Vector2> _finger;
};

using TakerTest = TakerRig;
}  // namespace

TEST_F(TakerTest, HoldingThroughTheTakeFillsTheBarThenPullsTheItemInAndItFollows) {
  TakeableObject* item = MakeItem("Crate", {0, 0, 5});
  // Scenery behind the item: the ray meets it once the item has begun to follow.
  MakeWallAt(30);
  LevelLoaded();
  const int pops = Vibration::PopCount();

  Press();
  for (int frame = 1; frame <= 4; ++frame) {
    engine->Frame();
    SCOPED_TRACE(frame);
    // The first pass of the take runs inside the press; the bar is full in the fourth frame.
    EXPECT_FLOAT_EQ(BarValue(), frame * Frame / TakeTime);
    EXPECT_EQ(taker->CurrentTakenObject(), item);
    EXPECT_EQ(taker->LastTakenObject(), item);
    EXPECT_FALSE(item->WasTaken());
    EXPECT_TRUE(CrosshairShowsTaken());
    EXPECT_TRUE(BeamShown());
    ExpectNear(BeamEnd(), {0, 0, 4.5f}, 1e-3f);
    // The physics steps of these frames come before the bar is full.
    ExpectNear(PositionOf(item), {0, 0, 5}, 1e-5f);
  }
  // The held position: left of the centre and low in the view, 3.5 units out.
  ExpectNear(HeldPosition(), camera->ViewportToWorldPoint({0.3f, 0.3f, 3.5f}), 1e-4f);
  const float start = Vector3::Distance(PositionOf(item), HeldPosition());

  // The completion runs a frame after the bar is full, and the item has followed for the four
  // steps before it, each closing half the distance.
  engine->Frame();
  EXPECT_TRUE(item->WasTaken());
  EXPECT_FALSE(item->GetRigidbody()->UseGravity());
  EXPECT_FALSE(BeamShown());
  EXPECT_TRUE(CrosshairShowsTaken());
  EXPECT_EQ(Vibration::PopCount(), pops + 1);
  EXPECT_NEAR(Vector3::Distance(PositionOf(item), HeldPosition()), start / 16, 1e-3f);
  engine->Frames(3);
  ExpectNear(PositionOf(item), HeldPosition(), 1e-3f);

  // The marker sits under the camera: turning the camera takes the held item with it.
  const Vector3 before = HeldPosition();
  Drag({50, 0});
  engine->Frames(4);
  EXPECT_GT(Vector3::Distance(HeldPosition(), before), 0.3f);
  ExpectNear(PositionOf(item), HeldPosition(), 1e-3f);
  EXPECT_EQ(taker->CurrentTakenObject(), item);
  EXPECT_EQ(Vibration::PopCount(), pops + 1);
}

TEST_F(TakerTest, ReleasingDuringATakeThrowsNothingAndCancelsIt) {
  TakeableObject* item = MakeItem("Crate", {0, 0, 5});
  LevelLoaded();
  const int pops = Vibration::PopCount();

  Press();
  engine->Frames(2);
  Release();
  engine->Frame();
  EXPECT_EQ(taker->CurrentTakenObject(), nullptr);
  EXPECT_EQ(taker->LastTakenObject(), item);
  EXPECT_FLOAT_EQ(BarValue(), 0);
  EXPECT_FALSE(BeamShown());
  EXPECT_FALSE(CrosshairShowsTaken());
  // The take never completes, and the item lies where it was.
  engine->Frames(8);
  EXPECT_FALSE(item->WasTaken());
  EXPECT_EQ(item->GetRigidbody()->Velocity(), Vector3::zero());
  ExpectNear(PositionOf(item), {0, 0, 5}, 1e-5f);
  EXPECT_EQ(Vibration::PopCount(), pops);
}

// An item of no take time, a little off the centre of the view so that the line of sight
// runs through it: the throw ray passes through its own object (on the ray-skipped layer
// during the cast) unless the camera has turned away first.
class TakerInstantTakeTest : public TakerRig, public ::testing::WithParamInterface<Vector2> {};

TEST_P(TakerInstantTakeTest, TakesAtOnceNeverPullsAndThrowsFromWhereTheItemLies) {
  const Vector3 lies(0.3f, 0, 5);
  TakeableObject* item = MakeItem("Crate", lies, 0, 3);
  MakeWallAt(20);
  LevelLoaded();
  const int pops = Vibration::PopCount();

  Press();
  engine->Frame();
  EXPECT_TRUE(item->WasTaken());
  EXPECT_EQ(taker->CurrentTakenObject(), item);
  EXPECT_FLOAT_EQ(BarValue(), 0);
  EXPECT_FALSE(BeamShown());
  EXPECT_EQ(Vibration::PopCount(), pops + 1);
  engine->Frames(4);
  ExpectNear(PositionOf(item), lies, 1e-5f);

  // The aim ray stopped with the take: turning to the wall lets nothing go.
  Drag(GetParam());
  engine->Frame();
  EXPECT_EQ(taker->CurrentTakenObject(), item);
  Release();
  engine->Frame();
  const Vector3 sight = LineOfSight();
  const Vector3 aimPoint = Eye() + sight * ((20 - Eye().z) / sight.z);
  ExpectNear(item->GetRigidbody()->Velocity(), (aimPoint - lies).Normalized() * ThrowForce, 1e-3f);
  EXPECT_EQ(item->GetObject()->Layer(), 3);
  EXPECT_EQ(Vibration::PopCount(), pops + 2);
}

INSTANTIATE_TEST_SUITE_P(Turns, TakerInstantTakeTest, ::testing::Values(Vector2(0, 0), Vector2(50, 0)),
                         [](const ::testing::TestParamInfo<Vector2>& i) {
                           return std::string(i.param.x == 0 ? "facingTheItem" : "turnedAway");
                         });

// The throw: far aim points are hit straight from the held position; near ones (or none)
// are replaced by a point 100 units down the line of sight.
struct ThrowCase {
  const char* name;
  std::optional<float> wallAt;  // distance of the wall ahead, none for open sky
  bool towardsAimPoint;
};
class TakerThrowTest : public TakerRig, public ::testing::WithParamInterface<ThrowCase> {};

TEST_P(TakerThrowTest, ReleaseThrowsAlongTheLineOfSight) {
  const ThrowCase& c = GetParam();
  // On a layer of its own, to see the throw ray's layer change undone.
  TakeableObject* item = MakeItem("Crate", {0, 0, 5}, TakeTime, 3);
  if (c.wallAt) MakeWallAt(*c.wallAt);
  LevelLoaded();
  TakeAndHold();
  const int pops = Vibration::PopCount();

  Release();
  engine->Frame();
  const Vector3 from = PositionOf(item);
  const Vector3 target = c.towardsAimPoint ? Vector3(0, 0, *c.wallAt) : Eye() + LineOfSight() * 100;
  ExpectNear(item->GetRigidbody()->Velocity(), (target - from).Normalized() * ThrowForce, 1e-3f);
  EXPECT_EQ(item->GetObject()->Layer(), 3);
  EXPECT_EQ(taker->CurrentTakenObject(), nullptr);
  EXPECT_FLOAT_EQ(BarValue(), 0);
  EXPECT_FALSE(BeamShown());
  EXPECT_FALSE(CrosshairShowsTaken());
  EXPECT_EQ(Vibration::PopCount(), pops + 1);
  // Gravity stays off: it flies straight.
  engine->Frame();
  ExpectNear(PositionOf(item), from + (target - from).Normalized() * (ThrowForce * Frame), 1e-2f);
}

INSTANTIATE_TEST_SUITE_P(AimPoints, TakerThrowTest,
                         ::testing::Values(ThrowCase{"near", 9.9f, false}, ThrowCase{"atTen", 10.0f, true},
                                           ThrowCase{"far", 30.0f, true}, ThrowCase{"sky", std::nullopt, false}),
                         [](const ::testing::TestParamInfo<ThrowCase>& i) { return std::string(i.param.name); });

// What the aim ray finds after the camera turns during a take.
struct TurnCase {
  const char* name;
  Vector2 drag;
  enum { Sky, Scenery, OtherItem } finds;
};
class TakerTurnTest : public TakerRig, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(TakerTurnTest, TurningDuringATake) {
  const TurnCase& c = GetParam();
  TakeableObject* first = MakeItem("First", {0, 0, 5});
  // Drags of 100 pixels turn the camera 20 degrees.
  TakeableObject* other = MakeItem("Other", Quaternion::Euler(0, 20, 0) * Vector3(0, 0, 8));
  MakeWall(Quaternion::Euler(0, -20, 0) * Vector3(0, 0, 15), {4, 4, 1});
  LevelLoaded();

  Press();
  engine->Frame();
  Drag(c.drag);
  engine->Frame();
  switch (c.finds) {
    case TurnCase::Sky:
      // Looking at nothing does not cancel the take: it goes on and completes.
      ExpectNear(BeamEnd(), Eye() + LineOfSight() * 1000, 1e-2f);
      EXPECT_EQ(taker->CurrentTakenObject(), first);
      EXPECT_FALSE(CrosshairShowsTaken());
      EXPECT_FLOAT_EQ(BarValue(), 2 * Frame / TakeTime);
      engine->Frames(3 + 4);
      EXPECT_TRUE(first->WasTaken());
      ExpectNear(PositionOf(first), HeldPosition(), 1e-3f);
      break;
    case TurnCase::Scenery:
      EXPECT_EQ(taker->CurrentTakenObject(), nullptr);
      EXPECT_EQ(taker->LastTakenObject(), first);
      EXPECT_FLOAT_EQ(BarValue(), 0);
      EXPECT_FALSE(CrosshairShowsTaken());
      EXPECT_TRUE(BeamShown());
      engine->Frames(6);
      EXPECT_FALSE(first->WasTaken());
      break;
    case TurnCase::OtherItem:
      // The old take stops and the new one starts over.
      EXPECT_EQ(taker->CurrentTakenObject(), other);
      EXPECT_EQ(taker->LastTakenObject(), other);
      EXPECT_TRUE(CrosshairShowsTaken());
      EXPECT_FLOAT_EQ(BarValue(), Frame / TakeTime);
      engine->Frames(4);
      EXPECT_TRUE(other->WasTaken());
      EXPECT_FALSE(first->WasTaken());
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Finds, TakerTurnTest,
                         ::testing::Values(TurnCase{"sky", {0, 150}, TurnCase::Sky},
                                           TurnCase{"scenery", {-100, 0}, TurnCase::Scenery},
                                           TurnCase{"otherItem", {100, 0}, TurnCase::OtherItem}),
                         [](const ::testing::TestParamInfo<TurnCase>& i) { return std::string(i.param.name); });

TEST_F(TakerTest, SecondPressWhileHoldingLetsTheItemGoWithoutAThrow) {
  TakeableObject* item = MakeItem("Crate", {0, 0, 5});
  MakeWallAt(30);
  LevelLoaded();
  TakeAndHold();
  const int pops = Vibration::PopCount();
  const Vector3 held = PositionOf(item);

  // A second finger: the bar empties, the aim ray starts again and finds the wall.
  Press(1);
  engine->Frame();
  EXPECT_EQ(taker->CurrentTakenObject(), nullptr);
  EXPECT_FLOAT_EQ(BarValue(), 0);
  EXPECT_TRUE(BeamShown());
  ExpectNear(BeamEnd(), {0, 0, 30}, 1e-3f);
  EXPECT_FALSE(CrosshairShowsTaken());
  // Nothing holds it now and nothing threw it: it stays, gravity still off.
  Drag({50, 0});
  engine->Frames(4);
  ExpectNear(PositionOf(item), held, 1e-4f);
  EXPECT_FALSE(item->GetRigidbody()->UseGravity());

  Release(0);
  Release(1);
  engine->Frames(2);
  EXPECT_EQ(item->GetRigidbody()->Velocity(), Vector3::zero());
  ExpectNear(PositionOf(item), held, 1e-4f);
  EXPECT_EQ(Vibration::PopCount(), pops);
}

TEST_F(TakerTest, ResetTakenDataThrowsAHeldItemAndForgetsIt) {
  TakeableObject* item = MakeItem("Crate", {0, 0, 5});
  MakeWallAt(30);
  LevelLoaded();
  TakeAndHold();

  taker->ResetTakenData();
  EXPECT_EQ(taker->CurrentTakenObject(), nullptr);
  EXPECT_EQ(taker->LastTakenObject(), nullptr);
  EXPECT_NEAR(item->GetRigidbody()->Velocity().Magnitude(), ThrowForce, 1e-3f);
  // The finger lifted afterwards finds nothing left to throw.
  Release();
  engine->Frame();
  EXPECT_NEAR(item->GetRigidbody()->Velocity().Magnitude(), ThrowForce, 1e-3f);
}

// A press for the next item soon after a throw looks along the same line of sight as the
// throw, which closes in on the crosshair on its way to the aim point: the item on its way out
// must not be taken back, however short the take.
TEST_F(TakerTest, AThrowOnItsWayOutIsNotTakenBackByTheNextPress) {
  MakeWallAt(60);
  for (float takeFactor : {1.0f, 0.5f, 0.2f}) {
    SCOPED_TRACE(takeFactor);
    Loadout::SetUpgrades(takeFactor, 1);
    TakeableObject* item = MakeItem("Crate", {0, 0, 5});
    LevelLoaded();
    TakeAndHold();
    Release();
    engine->Frame();
    const Vector3 thrown = item->GetRigidbody()->Velocity();
    ASSERT_NEAR(thrown.Magnitude(), ThrowForce, 1e-3f);

    Press();
    // Until it is well down the line of sight, short of the wall.
    for (int frame = 1; frame <= 40; ++frame) {
      engine->Frame();
      ASSERT_EQ(taker->CurrentTakenObject(), nullptr) << "taken back " << frame << " frames after the throw";
    }
    Release();
    ExpectNear(item->GetRigidbody()->Velocity(), thrown, 1e-3f);
    engine->DestroyImmediate(item->GetObject());
  }
  Loadout::SetUpgrades(1, 1);
}


// The shop's upgrades: a take that lasts its item's take time times the factor, a throw that
// leaves at its throw force times the other; the speed a hit needs stays the item's own.
struct UpgradeCase {
  const char* name;
  float takeFactor, throwFactor;
  int framesToTake;  // from the press until the item is held
  float speed;       // the throw's, in throw forces
};
class TakerUpgradeTest : public TakerRig, public ::testing::WithParamInterface<UpgradeCase> {};

TEST_P(TakerUpgradeTest, TheTakeIsShortenedAndTheThrowSpedUpByTheUpgrades) {
  const UpgradeCase& c = GetParam();
  Loadout::SetUpgrades(c.takeFactor, c.throwFactor);
  TakeableObject* item = MakeItem("Crate", {0, 0, 5});
  MakeWallAt(30);
  LevelLoaded();
  Press();
  engine->Frames(c.framesToTake - 1);
  EXPECT_FALSE(item->WasTaken()) << "taken a frame early";
  engine->Frame();
  EXPECT_TRUE(item->WasTaken());
  engine->Frames(4);
  Release();
  engine->Frame();
  EXPECT_NEAR(item->GetRigidbody()->Velocity().Magnitude(), ThrowForce * c.speed, 1e-3f);
  EXPECT_TRUE(item->IsEnoughVelocityToActivate(Vector3(0, 0, ThrowForce * 0.5f)));
  EXPECT_FALSE(item->IsEnoughVelocityToActivate(Vector3(0, 0, ThrowForce * 0.49f)));
}

// The take time is four frames; its completion runs a frame after the bar is full.
INSTANTIATE_TEST_SUITE_P(Levels, TakerUpgradeTest,
                         ::testing::Values(UpgradeCase{"none", 1, 1, 5, 1}, UpgradeCase{"halfTheTake", 0.5f, 1, 3, 1},
                                           UpgradeCase{"both", 0.75f, 1.3f, 4, 1.3f},
                                           UpgradeCase{"throwOnly", 1, 1.2f, 5, 1.2f},
                                           // Past what an upgrade may do: held to 0.2 and 3.
                                           UpgradeCase{"beyondTheBounds", 0.01f, 9, 2, 3}),
                         [](const ::testing::TestParamInfo<UpgradeCase>& i) { return std::string(i.param.name); });

TEST_F(TakerTest, FirstPressStartsTheLevelItWasHandedOnce) {
  LevelLoaded();
  EXPECT_TRUE(hint->ActiveSelf());
  engine->Frames(3);
  EXPECT_EQ(level->starts, 0);

  Press();
  Release();
  engine->Frame();
  EXPECT_FALSE(hint->ActiveSelf());
  EXPECT_EQ(level->starts, 1);

  // Later presses only aim.
  Press();
  Release();
  engine->Frame();
  EXPECT_EQ(level->starts, 1);

  // The next level load shows the hint again and its first press starts the new level only.
  std::weak_ptr<CountingLevel> first = level;
  LevelLoaded();
  EXPECT_TRUE(first.expired());
  EXPECT_TRUE(hint->ActiveSelf());
  Press();
  Release();
  engine->Frame();
  EXPECT_EQ(level->starts, 1);
  // The controller never prepares or restores a level: its owner does.
  EXPECT_EQ(level->prepares, 0);
  EXPECT_EQ(level->restores, 0);
}

TEST_F(TakerTest, ALevelDroppedByItsOwnerIsNotStarted) {
  LevelLoaded();
  level.reset();
  Log::Clear();
  Press();
  Release();
  engine->Frame();
  EXPECT_FALSE(hint->ActiveSelf());
  EXPECT_TRUE(Log::Contains(
      "Taker on Canvas/TouchSurface: no level state (no level has finished loading); the level is not started"));
}

TEST_F(TakerTest, LevelWithoutGunOrMarkerIsReportedAndThePressAimsAtNothing) {
  engine->DestroyImmediate(weapon->GetObject());
  engine->DestroyImmediate(marker->GetObject());
  MakeItem("Crate", {0, 0, 5});
  LevelLoaded();
  Log::Clear();

  Press();
  engine->Frames(6);
  Drag({50, 0});
  Release();
  engine->Frame();
  EXPECT_EQ(taker->CurrentTakenObject(), nullptr);
  EXPECT_TRUE(Log::Contains("Taker on Canvas/TouchSurface: no active Weapon among the loaded scenes"));
  EXPECT_TRUE(Log::Contains(
      "Taker on Canvas/TouchSurface: no active ItemPosTag among the loaded scenes; a taken item stays where it is"));
  EXPECT_TRUE(Log::Contains("Taker on Canvas/TouchSurface: no weapon; the press aims at nothing"));
}

TEST_F(TakerTest, TheGamesSurfaceTemplateTakesThePress) {
  engine->DestroyImmediate(taker->GetObject());
  std::string error;
  SceneObject* proto = LevelData::LoadTemplate("templates/touch_surface.json", error);
  ASSERT_NE(proto, nullptr) << error;
  SceneObject* copy = engine->Instantiate(proto);
  taker = copy->GetComponentInChildren<Taker>();
  ASSERT_NE(taker, nullptr);
  TakeableObject* item = MakeItem("Crate", {0, 0, 5});
  LevelLoaded();
  SceneObject* startHint = copy->GetTransform()->Find("TouchSurface/StartHint")->GetObject();
  EXPECT_TRUE(startHint->ActiveSelf());

  // A press anywhere on the screen lands on it.
  _finger[0] = {10, 10};
  Pointer::Press(_finger[0]);
  engine->Frame();
  EXPECT_FALSE(startHint->ActiveSelf());
  EXPECT_EQ(level->starts, 1);
  EXPECT_EQ(taker->CurrentTakenObject(), item);
}
