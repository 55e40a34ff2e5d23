/*
 * Drives one enemy, or a few, through whole frames of a small test world and compares position,
 * facing, animator state, hooks and level reports with what the case predicts. Spawning comes
 * first, and at least one frame runs before any enemy is told to start moving. From there the
 * enemy runs at the player, stops and attacks, or is struck by an item, a blast or a chill. A
 * speed multiplier of 0 is the sign the tests use for an enemy that has stopped to attack. Hook
 * calls and death events are counted separately, because some ways of falling raise only one of
 * them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "enemies/EnemyHealth.h"
#include "enemies/EnemyMaterial.h"
#include "foundation/IMoveableExtensions.h"
#include "grab/SlowableObject.h"
#include "kit/EnemyWorld.h"
#include "platform/animation/Animator.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"

namespace {

// Stands in for whatever a level's hook calls: counts the calls and runs a probe.
class HookProbe : public Behaviour {
 public:
  int calls = 0;
  // Optional. It runs after the count is raised, so it sees the current call already included.
  std::function<void()> onCall;
  void Call() {
    ++calls;
    if (onCall) onCall();
  }
  // The name registered here is the string the tests hand to AddCall, so the two must change
  // together.
  static void Reflect(TypeBuilder<HookProbe>& t) { t.Method("Call", &HookProbe::Call); }
};
TEST_COMPONENT(HookProbe, "Tests.EnemyHookProbe");

HookProbe* MakeProbe() { return SceneObject::Create("Probe")->AddComponent<HookProbe>(); }

// Drops the height, since the enemy turns and runs in the ground plane even when the player stands
// higher.
Vector3 Flat(Vector3 v) { return {v.x, 0, v.z}; }

// Returns an empty string when there is no renderer or no material. The hit test relies on the
// first renderer found being one whose material changes when the enemy falls.
std::string FirstMaterial(Enemy* enemy) {
  auto renderers = enemy->GetComponentsInChildren<Renderer>();
  if (renderers.empty() || !renderers.front()->SharedMaterial()) return "";
  return renderers.front()->SharedMaterial()->AssetPath();
}

}  // namespace

struct RunCase {
  const char* name;
  Vector3 start;
  Vector3 player;
  float speed;
  float multiplier;  // applied through ModifySpeed for the whole run
  int frames;
};

class EnemyRun : public EnemyWorldTest, public ::testing::WithParamInterface<RunCase> {};

// Each expected position is computed from the position just before that frame, so rounding errors
// do not add up over the run.
TEST_P(EnemyRun, RunsStraightAtThePlayerAlongTheGroundAndNeverPassesIt) {
  const RunCase& c = GetParam();
  SpawnPlayer(c.player, false);
  Enemy* enemy = SpawnEnemy(c.start, c.speed);
  engine->Frame();
  // The duration of 100 seconds outlasts every case, so the multiplier cannot expire in the middle
  // of a run.
  if (c.multiplier != 1) IMoveableExtensions::ModifySpeed(enemy, c.multiplier, 100);
  enemy->StartMove();

  // The target takes the enemy's own height: a player at y 4 is chased along y 0.
  const Vector3 target(c.player.x, c.start.y, c.player.z);
  const float step = c.speed * c.multiplier * kDt;
  Transform* root = enemy->GetTransform();
  for (int i = 0; i < c.frames; ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    const Vector3 before = root->Position();
    engine->Frame();
    const Vector3 after = root->Position();
    const Vector3 expected = Vector3::MoveTowards(before, target, step);
    EXPECT_NEAR(after.x, expected.x, 1e-4f);
    EXPECT_NEAR(after.z, expected.z, 1e-4f);
    EXPECT_FLOAT_EQ(after.y, c.start.y);
    // Never beyond the target, seen from where it started.
    EXPECT_GE(Vector3::Dot(target - after, target - c.start), -1e-6f);
    const Vector3 toTarget = Flat(target - after);
    // Close to the target the remaining vector is too short to give a reliable direction, so
    // facing is checked only beyond a hundredth of a unit.
    if (toTarget.Magnitude() > 1e-2f) {
      const Vector3 facing = enemy->GetAnimator()->GetTransform()->Forward();
      EXPECT_NEAR(Vector3::Dot(facing, toTarget.Normalized()), 1.0f, 1e-4f);
    }
  }
  // The flag follows the effective speed and not actual displacement: an enemy that has arrived at
  // the point still reads as moving.
  EXPECT_EQ(enemy->GetAnimator()->GetBool("IsMoving"), c.speed * c.multiplier > 0);
  // Turning is applied to the animator's transform, while the root keeps its rotation.
  EXPECT_EQ(root->Rotation(), Quaternion::identity());
}

// The names become part of the test names, so they must be unique and contain no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Enemies, EnemyRun,
                         ::testing::Values(RunCase{"Straight", {0, 0, 10}, {0, 0, 0}, 2.5f, 1, 40},
                                           RunCase{"DiagonalToAHigherPlayer", {3, 0, -4}, {-1, 4, 2}, 5, 1, 40},
                                           RunCase{"ReachesThePointAndStays", {0, 0, 0.3f}, {0, 0, 0}, 10, 1, 6},
                                           RunCase{"StandingOnThePoint", {2, 0, 2}, {2, 1.5f, 2}, 3, 1, 5},
                                           RunCase{"HalvedForTheRun", {0, 0, -10}, {0, 0, 0}, 4, 0.5f, 30},
                                           RunCase{"ZeroSpeed", {1, 0, 5}, {0, 0, 0}, 0, 1, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EnemyWorldTest, StandingStillItKeepsFacingThePlayer) {
  Player* player = SpawnPlayer({0, 0, 0}, false);
  Enemy* enemy = SpawnEnemy({0, 0, 5}, 0);
  engine->Frame();
  enemy->StartMove();
  // Seen from (0, 0, 5) the three places lie along +x, -x and +z. One frame must complete each
  // turn, even the half turn from +x to -x.
  for (Vector3 p : {Vector3(5, 0, 5), Vector3(-5, 2, 5), Vector3(0, 0, 10)}) {
    player->GetTransform()->SetPosition(p);
    engine->Frame();
    const Vector3 facing = enemy->GetAnimator()->GetTransform()->Forward();
    EXPECT_NEAR(Vector3::Dot(facing, Flat(p - Vector3(0, 0, 5)).Normalized()), 1.0f, 1e-4f);
    EXPECT_EQ(enemy->GetTransform()->Position(), Vector3(0, 0, 5));
    EXPECT_FALSE(enemy->GetAnimator()->GetBool("IsMoving"));
  }
}

TEST_F(EnemyWorldTest, StopsInThePlayersVolumeAttacksAndTheAttackDealsDamage) {
  Player* player = SpawnPlayer({0, 0, 0});
  HookProbe* touched = MakeProbe();
  player->EnemyCollision().AddCall(touched, "Call");
  Enemy* enemy = SpawnEnemy({0, 0, 6}, 5);
  engine->Frame();
  enemy->StartMove();

  ASSERT_TRUE(engine->RunUntil([&] { return enemy->SpeedMultiplier() == 0; }, 200));
  EXPECT_EQ(touched->calls, 1);
  // Stopped at the edge of the volume (half-width 1.5) with the root capsule (radius 0.3).
  const Vector3 stop = enemy->GetTransform()->Position();
  // 1.5 + 0.3 = 1.8; the tolerance leaves room for the distance covered in a single step.
  EXPECT_NEAR(stop.z, 1.8f, 0.2f);
  engine->Frames(2);
  EXPECT_FALSE(enemy->GetAnimator()->GetBool("IsMoving"));
  EXPECT_TRUE(enemy->GetAnimator()->GetCurrentAnimatorStateInfo(0).IsName("Attack"));
  // The attack is already playing here, yet no damage is due before the clip's event.
  EXPECT_EQ(Reports("Level_Failed"), 0);

  // The attack clip's event reaches DealDamage half-way through the swing.
  engine->Frames(30);
  EXPECT_EQ(Reports("Level_Failed"), 1);
  EXPECT_EQ(enemy->GetTransform()->Position(), stop);
  EXPECT_EQ(touched->calls, 1);
}

struct HitCase {
  const char* name;
  float itemSpeed;  // across the enemy's path; the enemy runs at 1 along it
  bool knocksOver;
};

class EnemyHit : public EnemyWorldTest, public ::testing::WithParamInterface<HitCase> {};

// At 10 the contact speed is sqrt(101), about 10.05, just over the threshold; at 9.9 it is
// sqrt(99.01), about 9.95, just under it.
TEST_P(EnemyHit, AHardEnoughHitRagdollsItAndItDiesAtItsNextStep) {
  const HitCase& c = GetParam();
  SpawnPlayer({0, 0, -30}, false);
  Enemy* enemy = SpawnEnemy({0, 0, 0}, 1);
  HookProbe* hited = MakeProbe();
  enemy->Hited().AddCall(hited, "Call");
  int deaths = 0, deathsAtHit = -1;
  // Records how many deaths had been raised when the hook ran. The value 0 proves the hook comes
  // before the death event, and -1 would mean it never ran.
  hited->onCall = [&] { deathsAtHit = deaths; };
  enemy->DeathEvent.Subscribe([&](Enemy* e) {
    EXPECT_EQ(e, enemy);
    ++deaths;
  });
  engine->Frame();
  // Read before the item arrives, as the reference for the case in which the look must not change.
  const std::string look = FirstMaterial(enemy);
  enemy->StartMove();
  // Activation speed 10; with the enemy's own 1 across, the contact speed is sqrt(v² + 1).
  SpawnItem({-1.5f, 1.2f, -0.1f}, 20, {c.itemSpeed, 0, 0});

  engine->Frames(30);
  EXPECT_EQ(enemy->Ragdoll()->IsEnabled(), c.knocksOver);
  EXPECT_EQ(hited->calls, c.knocksOver ? 1 : 0);
  EXPECT_EQ(deaths, c.knocksOver ? 1 : 0);
  if (c.knocksOver) {
    EXPECT_EQ(deathsAtHit, 0);
    EXPECT_FALSE(enemy->GetCollider()->Enabled());
    EXPECT_TRUE(enemy->GetRigidbody()->IsKinematic());
    EXPECT_FALSE(enemy->GetAnimator()->GetBool("IsMoving"));
    EXPECT_EQ(FirstMaterial(enemy), "materials/enemy_fallen.json");
  } else {
    EXPECT_EQ(FirstMaterial(enemy), look);
    // After a hit that is too weak the enemy still runs at 1 towards the player at z -30, so ten
    // frames take it 10 * kDt further down z, neither slowed nor pushed back.
    const float z = enemy->GetTransform()->Position().z;
    engine->Frames(10);
    EXPECT_NEAR(enemy->GetTransform()->Position().z, z - 10 * kDt, 1e-3f);
  }
}

INSTANTIATE_TEST_SUITE_P(Enemies, EnemyHit,
                         ::testing::Values(HitCase{"JustFastEnough", 10, true}, HitCase{"Fast", 15, true},
                                           HitCase{"TooSlow", 9.9f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EnemyWorldTest, AnExplosionRagdollsALivingEnemyWithoutTheHitHookAndADeadOneNotAtAll) {
  SpawnPlayer({0, 0, -30}, false);
  Enemy* enemy = SpawnEnemy({0, 0, 0}, 0);
  HookProbe* hited = MakeProbe();
  enemy->Hited().AddCall(hited, "Call");
  int deaths = 0;
  enemy->DeathEvent.Subscribe([&](Enemy*) { ++deaths; });
  engine->Frame();
  enemy->StartMove();

  enemy->AddExplosionForce(20, {0, 1, 1}, 5);
  // The ragdoll is on as soon as the call returns; the death is checked only after the next frame.
  EXPECT_TRUE(enemy->Ragdoll()->IsEnabled());
  EXPECT_EQ(hited->calls, 0);
  engine->Frame();
  EXPECT_EQ(deaths, 1);

  // Dead: the root is kinematic and passes nothing on, however strong the blast.
  engine->Frames(20);
  RigidBody* hips = enemy->Ragdoll()->Rigidbodies().front().Get();
  const Vector3 before = hips->Velocity();
  // The blast is centred one unit from the hips, well inside its radius of 5, so distance cannot
  // be why it has no effect.
  enemy->AddExplosionForce(1e6f, hips->GetTransform()->Position() + Vector3(0, 0, 1), 5);
  engine->Frame();
  // The bound is loose because the fallen body may still be moving by itself.
  EXPECT_LT((hips->Velocity() - before).Magnitude(), 10.0f);
  EXPECT_EQ(hited->calls, 0);
  EXPECT_EQ(deaths, 1);
}

TEST_F(EnemyWorldTest, SpeedChangesComposeAndEachUndoesItselfWhenItExpires) {
  SpawnPlayer({0, 0, -30}, false);
  Enemy* enemy = SpawnEnemy({0, 0, 0}, 2);
  engine->Frame();
  // Adding a half rounds to the nearest frame; a plain cast would lose one whenever the division
  // lands just below a whole number.
  auto seconds = [&](float s) { engine->Frames(static_cast<int>(s / kDt + 0.5f)); };

  // The first change covers seconds 0 to 3 and the second 1 to 4. The checks at 2.9, 3.1 and 4.1
  // seconds therefore expect 0.25, 0.5 and 1.
  IMoveableExtensions::ModifySpeed(enemy, 0.5f, 3);
  EXPECT_FLOAT_EQ(enemy->SpeedMultiplier(), 0.5f);
  seconds(1);
  IMoveableExtensions::ModifySpeed(enemy, 0.5f, 3);
  EXPECT_FLOAT_EQ(enemy->SpeedMultiplier(), 0.25f);
  seconds(1.9f);
  EXPECT_FLOAT_EQ(enemy->SpeedMultiplier(), 0.25f);
  seconds(0.2f);  // the first has expired
  EXPECT_FLOAT_EQ(enemy->SpeedMultiplier(), 0.5f);
  seconds(1);
  EXPECT_FLOAT_EQ(enemy->SpeedMultiplier(), 1.0f);

  // A multiplier of 0 could never be undone: refused, nothing changes.
  IMoveableExtensions::ModifySpeed(enemy, 0, 1);
  EXPECT_TRUE(
      Log::Contains("ModifySpeed: multiplier 0 cannot be undone; " + enemy->GetObject()->Path() + " keeps its speed"));
  EXPECT_FLOAT_EQ(enemy->SpeedMultiplier(), 1.0f);
}

TEST_F(EnemyWorldTest, AfterTheAttackExpiringSpeedChangesLeaveTheEnemyStanding) {
  SpawnPlayer({0, 0, 0});
  Enemy* enemy = SpawnEnemy({0, 0, 3}, 5);
  engine->Frame();
  // At 2.5 units a second the enemy needs about half a second from z 3 to its stop near 1.8, so
  // this change is still active when the attack sets the multiplier to 0. Its expiry afterwards
  // must not bring any speed back.
  IMoveableExtensions::ModifySpeed(enemy, 0.5f, 1);
  enemy->StartMove();
  ASSERT_TRUE(engine->RunUntil([&] { return enemy->SpeedMultiplier() == 0; }, 40));
  const Vector3 stop = enemy->GetTransform()->Position();
  engine->Frames(60);
  EXPECT_EQ(enemy->SpeedMultiplier(), 0);
  EXPECT_EQ(enemy->GetTransform()->Position(), stop);
}

TEST_F(EnemyWorldTest, EveryDamageShowsTheLosePanelAndReportsTheFailure) {
  Ui ui = MakeUi();
  SpawnPlayer({0, 0, -30}, false);
  Enemy* enemy = SpawnEnemy({0, 0, 0}, 0);
  engine->Frame();
  enemy->DealDamage();
  EXPECT_TRUE(ui.LoseShown());
  EXPECT_FALSE(ui.WinShown());
  EXPECT_EQ(Reports("Level_Failed"), 1);
  // A second damage is reported again; the panel already being shown does not suppress it.
  enemy->DealDamage();
  EXPECT_TRUE(ui.LoseShown());
  EXPECT_EQ(Reports("Level_Failed"), 2);
}

TEST_F(EnemyWorldTest, AnEnemyWithHealthStaysUpUntilItsLastHit) {
  SpawnPlayer({0, 0, -30}, false);
  Enemy* enemy = SpawnEnemy({0, 0, 0}, 1);
  // Added before the enemy's first frame, as a component set up with the enemy would be.
  EnemyHealth* health = enemy->GetObject()->AddComponent<EnemyHealth>();
  health->SetHits(3);
  int deaths = 0;
  enemy->DeathEvent.Subscribe([&](Enemy*) { ++deaths; });
  engine->Frame();
  enemy->StartMove();
  for (int hit = 1; hit <= 3; ++hit) {
    // The enemy keeps running between hits, so each item is launched from beside its current
    // position.
    Vector3 at = enemy->GetTransform()->Position();
    SpawnItem(at + Vector3(-1.5f, 1.2f, 0), 20, {15, 0, 0});
    engine->Frames(30);
    bool last = hit == 3;
    EXPECT_EQ(enemy->Ragdoll()->IsEnabled(), last) << "hit " << hit;
    EXPECT_EQ(deaths, last ? 1 : 0) << "hit " << hit;
    // The count goes 2, 1, 1: the last hit knocks the enemy over without being deducted.
    EXPECT_EQ(health->HitsLeft(), last ? 1 : 3 - hit) << "hit " << hit;
  }
}

TEST_F(EnemyWorldTest, AnAbsorbedHitStaggersTheEnemyForAMoment) {
  SpawnPlayer({0, 0, -30}, false);
  Enemy* enemy = SpawnEnemy({0, 0, 0}, 1);
  enemy->GetObject()->AddComponent<EnemyHealth>()->SetHits(2);
  engine->Frame();
  enemy->StartMove();
  SpawnItem({-1.5f, 1.2f, 0}, 20, {15, 0, 0});
  // The item crosses 1.5 units at 15 a second, about 0.1 seconds, so this looks soon after the
  // contact, before the slowdown has worn off.
  engine->Frames(10);
  EXPECT_FALSE(enemy->Ragdoll()->IsEnabled());
  EXPECT_LT(enemy->SpeedMultiplier(), 1.0f);
  engine->Frames(60);
  EXPECT_FLOAT_EQ(enemy->SpeedMultiplier(), 1.0f);
}

TEST_F(EnemyWorldTest, AThrownIceBlockChillsTheEnemiesNearWhereItStrikes) {
  SpawnPlayer({0, 0, -30}, false);
  Enemy* near1 = SpawnEnemy({1, 0, 0}, 1);
  Enemy* near2 = SpawnEnemy({-1.5f, 0, 1}, 1);
  Enemy* far = SpawnEnemy({12, 0, 0}, 1);
  // Lying still, the ice chills nothing when it settles; once thrown, its first hit does.
  auto* ice = SpawnItem<SlowableObject>({0, 3, -0.5f}, 20);
  // On the ground the near enemies start about 1.1 and 2.1 units from the point below the ice and
  // the far one about 12, so a reach of 4 separates them clearly.
  ice->SetChill(0.5f, 1.0f, 4.0f);
  engine->Frame();
  for (Enemy* e : {near1, near2, far}) e->StartMove();
  ice->Throw({0, -1, 0});
  engine->Frames(20);
  EXPECT_FLOAT_EQ(near1->SpeedMultiplier(), 0.5f);
  EXPECT_FLOAT_EQ(near2->SpeedMultiplier(), 0.5f);
  EXPECT_FLOAT_EQ(far->SpeedMultiplier(), 1.0f);
  engine->Frames(60);
  EXPECT_FLOAT_EQ(near1->SpeedMultiplier(), 1.0f);
  EXPECT_FLOAT_EQ(near2->SpeedMultiplier(), 1.0f);
}
