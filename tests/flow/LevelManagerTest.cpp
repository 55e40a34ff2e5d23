#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "enemies/EnemyWave.h"
#include "flow/LevelGuide.h"
#include "flow/LevelManager.h"
#include "grab/Taker.h"
#include "kit/EnemyWorld.h"
#include "platform/animation/Animator.h"

namespace {

class LevelManagerTest : public EnemyWorldTest {
 protected:
  // The base set-up comes first, since the panel and the player are created in the world it
  // prepares. The player stands at z = -30, well away from the enemies around z = 0.
  void SetUp() override {
    EnemyWorldTest::SetUp();
    ui = MakeUi();
    SpawnPlayer({0, 0, -30}, false);
  }
  std::vector<Enemy*> SpawnEnemies(int count, float speed = 1) {
    std::vector<Enemy*> out;
    for (int i = 0; i < count; ++i) out.push_back(SpawnEnemy({i * 3.0f, 0, 0}, speed));
    return out;
  }
  // Knocks the enemy over; it dies at its next movement step.
  void Kill(Enemy* enemy) {
    enemy->ToggleRagdoll(true);
    // Without this frame the death would not have been reported yet and the manager's list would
    // be unchanged.
    engine->Frame();
  }
  // A wave object with `count` inactive enemies below it, arriving `delay` seconds after the
  // start.
  EnemyWave* MakeWave(float delay, int count, std::vector<Enemy*>& enemies) {
    SceneObject* o = SceneObject::Create("Wave");
    for (int i = 0; i < count; ++i) {
      // Wave enemies stand at x = -10, -13 and so on, clear of those from SpawnEnemies at 0, 3, 6.
      Enemy* e = SpawnEnemy({-10.0f - i * 3.0f, 0, 0}, 1);
      e->GetObject()->GetTransform()->SetParent(o->GetTransform());
      enemies.push_back(e);
    }
    // Added after the enemies are parented, so the wave has them below it from the moment it
    // exists.
    EnemyWave* wave = o->AddComponent<EnemyWave>();
    wave->SetDelay(delay);
    return wave;
  }
  Ui ui;
};

}  // namespace

TEST_F(LevelManagerTest, TheWinComesExactlyWithTheLastDeathAndEachEnemyCountsOnce) {
  std::vector<Enemy*> enemies = SpawnEnemies(3);
  // Inactive when the level has loaded: not part of the level.
  SpawnEnemy({20, 0, 0}, 1)->GetObject()->SetActive(false);
  engine->Frame();
  LevelManager manager;
  manager.Prepare();
  ASSERT_EQ(manager.Enemies().size(), 3u);
  manager.Start();

  Kill(enemies[0]);
  // A second death report of the same enemy is not received.
  enemies[0]->StartMove();
  Kill(enemies[1]);
  // Three enemies less two deaths. Had the repeated report of the first one counted, the list
  // would be shorter and the win would come one enemy early.
  EXPECT_EQ(manager.Enemies().size(), 1u);
  EXPECT_FALSE(ui.WinShown());
  EXPECT_EQ(Reports("Level_Completed"), 0);

  Kill(enemies[2]);
  EXPECT_TRUE(manager.Enemies().empty());
  EXPECT_TRUE(ui.WinShown());
  EXPECT_EQ(Reports("Level_Completed"), 1);
  enemies[2]->StartMove();
  engine->Frames(5);
  EXPECT_EQ(Reports("Level_Completed"), 1);
}

TEST_F(LevelManagerTest, AWinBeforeTheStartShowsAtOnceAndALevelWithoutEnemiesNeverWins) {
  {
    // With no enemies there is no death to trigger the win, so an empty list by itself is not
    // enough. The scope ends this manager before the next one prepares.
    LevelManager empty;
    empty.Prepare();
    empty.Start();
    EXPECT_FALSE(ui.WinShown());
  }
  Enemy* enemy = SpawnEnemies(1)[0];
  engine->Frame();
  LevelManager manager;
  manager.Prepare();
  enemy->ToggleRagdoll(true);
  // The second-chance panel sets enemies running without the manager's start.
  enemy->StartMove();
  EXPECT_TRUE(ui.WinShown());
  EXPECT_EQ(Reports("Level_Completed"), 1);
  EXPECT_EQ(Reports("Level_Started"), 1);  // the empty level's
}

TEST_F(LevelManagerTest, EveryStartSetsAllEnemiesRunningThenReportsTheStart) {
  std::vector<Enemy*> enemies = SpawnEnemies(3);
  engine->Frame();
  LevelManager manager;
  manager.Prepare();
  // The last enemy has fallen before the start: it dies inside its StartMove, and the one
  // before it must be running by then, the report not yet sent.
  enemies[2]->ToggleRagdoll(true);
  bool othersRunning = false;
  // A value no count can have: finding 0 afterwards proves that the handler ran, and that it ran
  // before the report.
  int startsAtDeath = -1;
  enemies[2]->DeathEvent.Subscribe([&](Enemy*) {
    othersRunning = enemies[0]->GetAnimator()->GetBool("IsMoving") && enemies[1]->GetAnimator()->GetBool("IsMoving");
    startsAtDeath = Reports("Level_Started");
  });

  manager.Start();
  EXPECT_TRUE(othersRunning);
  EXPECT_EQ(startsAtDeath, 0);
  EXPECT_EQ(Reports("Level_Started"), 1);
  EXPECT_EQ(manager.Enemies().size(), 2u);
  // A second start is reported again, and the two enemies still standing keep the win away.
  manager.Start();
  EXPECT_EQ(Reports("Level_Started"), 2);
  EXPECT_FALSE(ui.WinShown());
}

TEST_F(LevelManagerTest, ADroppedManagerLeavesNoListenerBehind) {
  std::vector<Enemy*> enemies = SpawnEnemies(2);
  TakeableObject* item = SpawnItem({0, 0.5f, 10}, 0);
  engine->Frame();
  {
    // The scope ends the manager while enemies and item live on. A listener left behind would call
    // into a destroyed object at the next death.
    LevelManager manager;
    manager.Prepare();
    EXPECT_EQ(enemies[0]->DeathEvent.Count(), 1u);
    EXPECT_EQ(item->Disabling.Count(), 1u);
  }
  EXPECT_EQ(enemies[0]->DeathEvent.Count(), 0u);
  EXPECT_EQ(enemies[1]->DeathEvent.Count(), 0u);
  EXPECT_EQ(item->Disabling.Count(), 0u);
  Kill(enemies[0]);
  enemies[0]->StartMove();
  EXPECT_EQ(Reports("Level_Completed"), 0);
}

TEST_F(LevelManagerTest, TheLevelsEnemiesLoseItsAttemptOnceAndADroppedLevelLeavesThemNothingToReach) {
  std::vector<Enemy*> enemies = SpawnEnemies(1);
  std::vector<Enemy*> waveEnemies;
  MakeWave(1, 1, waveEnemies);
  engine->Frame();
  auto manager = std::make_shared<LevelManager>();
  manager->Prepare();
  manager->Start();

  // Every attack shows the lose panel; only the first one, by any enemy of the level, loses.
  enemies[0]->DealDamage();
  EXPECT_TRUE(ui.LoseShown());
  waveEnemies[0]->DealDamage();
  enemies[0]->DealDamage();
  EXPECT_EQ(Reports("Level_Failed"), 1);
  EXPECT_FALSE(manager->Lose());

  // The loader has dropped the level: the enemy's handle reads as none, every attack a loss.
  manager.reset();
  enemies[0]->DealDamage();
  EXPECT_EQ(Reports("Level_Failed"), 2);
}

TEST_F(LevelManagerTest, TheLevelsGuideWatchesTheControllerTheLevelWasHandedTo) {
  Taker* controller = SceneObject::Create("TouchSurface")->AddComponent<Taker>();
  LevelGuide* guide = SceneObject::Create("FirstSteps")->AddComponent<LevelGuide>();
  engine->Frame();
  {
    // A level state without a controller hands the guide nothing to watch.
    LevelManager unhanded;
    unhanded.Prepare();
    controller->TakeCompleted.Invoke(nullptr);
    EXPECT_FALSE(guide->Done());
  }
  auto manager = std::make_shared<LevelManager>(controller);
  manager->Prepare();
  EXPECT_EQ(manager->Controller(), controller);
  controller->TakeCompleted.Invoke(nullptr);
  EXPECT_TRUE(guide->Done());
  EXPECT_EQ(controller->TakeCompleted.Count(), 0u);
}

TEST_F(LevelManagerTest, RestorePutsTakenItemsBackAndLeavesUntakenOnesWhereTheyLie) {
  SceneObject* wall = SceneObject::Create("Wall");
  wall->GetTransform()->SetPosition({0, 2, 20});
  // One unit deep around z = 20, so its near face is at 19.5, in the path of items thrown along z
  // from 10.
  wall->AddComponent<BoxCollider>()->SetSize({20, 4, 1});
  auto* bomb = SpawnItem<ExplodableObject>({-2, 1, 10}, 10);
  // The ball flies 4 units to the side, so a radius of 1 keeps the bomb's explosion away from it.
  bomb->SetRadius(1);
  bomb->SetForce(5);
  TakeableObject* ball = SpawnItem({2, 1, 10}, 10);
  TakeableObject* pushed = SpawnItem({6, 1, 10}, 10);
  // Not the identity, so a restore that merely reset the rotation would fail.
  const Quaternion turned = Quaternion::Euler(0, 40, 10);
  for (TakeableObject* item : {static_cast<TakeableObject*>(bomb), ball, pushed})
    item->GetTransform()->SetRotation(turned);
  engine->Frame();
  LevelManager manager;
  // Must come before the throws, because the poses found here are the ones RestoreItems brings
  // back.
  manager.Prepare();

  for (TakeableObject* item : {static_cast<TakeableObject*>(bomb), ball}) {
    item->Take();
    item->Throw({0, 0, 1});
  }
  // Moves the item without Take, so it still counts as untaken when the items are restored.
  pushed->AddExplosionForce(200, {6, 1, 9}, 5);
  engine->Frames(60);
  ASSERT_FALSE(bomb->GetObject()->ActiveSelf());  // used up against the wall
  ASSERT_GT(ball->GetTransform()->Position().z, 15.0f);
  EXPECT_EQ(bomb->Disabling.Count(), 0u);
  EXPECT_EQ(ball->Disabling.Count(), 0u);
  const Vector3 pushedAt = pushed->GetTransform()->Position();
  ASSERT_GT((pushedAt - Vector3(6, 1, 10)).Magnitude(), 0.5f);

  manager.RestoreItems();
  struct Expect {
    TakeableObject* item;
    Vector3 position;
  };
  for (const Expect& e : {Expect{bomb, {-2, 1, 10}}, Expect{ball, {2, 1, 10}}}) {
    SCOPED_TRACE(e.item->GetObject()->Name());
    EXPECT_TRUE(e.item->GetObject()->ActiveSelf());
    EXPECT_EQ(e.item->GetTransform()->Position(), e.position);
    EXPECT_EQ(e.item->GetTransform()->Rotation(), turned);
    // Position alone would not do: the ball was thrown, and leftover velocity would carry it off
    // again from its old place.
    EXPECT_EQ(e.item->GetRigidbody()->Velocity(), Vector3::zero());
    EXPECT_EQ(e.item->GetRigidbody()->AngularVelocity(), Vector3::zero());
    EXPECT_FALSE(e.item->WasTaken());
    // Listened to again, once.
    EXPECT_EQ(e.item->Disabling.Count(), 1u);
  }
  // No frame runs between RestoreItems and this check, so the position can be compared exactly.
  EXPECT_EQ(pushed->GetTransform()->Position(), pushedAt);
  EXPECT_EQ(pushed->Disabling.Count(), 1u);
}

TEST_F(LevelManagerTest, AWaveJoinsAfterItsDelayAndTheWinWaitsForIt) {
  std::vector<Enemy*> first = SpawnEnemies(1);
  std::vector<Enemy*> later;
  MakeWave(2.0f, 2, later);
  engine->Frame();
  for (Enemy* e : later) EXPECT_FALSE(e->GetObject()->ActiveInHierarchy());
  LevelManager manager;
  manager.Prepare();
  ASSERT_EQ(manager.Enemies().size(), 1u);
  ASSERT_EQ(manager.PendingWaves().size(), 1u);
  manager.Start();

  engine->Frames(30);  // half a second: the wave is still to come
  EXPECT_FALSE(later[0]->GetObject()->ActiveInHierarchy());
  // Together with the 30 frames before, 130 frames at 60 a second make about 2.17 seconds, just
  // past the delay of 2.
  engine->Frames(100);
  ASSERT_TRUE(later[0]->GetObject()->ActiveInHierarchy());
  EXPECT_EQ(manager.Enemies().size(), 3u);
  EXPECT_TRUE(manager.PendingWaves().empty());
  // The wave's enemies run like the others.
  const float x = later[0]->GetTransform()->Position().x;
  engine->Frames(10);
  EXPECT_NE(later[0]->GetTransform()->Position().x, x);

  Kill(first[0]);
  Kill(later[0]);
  // Two of three are dead here, including everyone who stood in the level at the start; the last
  // wave enemy holds back the win.
  EXPECT_FALSE(ui.WinShown());
  Kill(later[1]);
  EXPECT_TRUE(ui.WinShown());
  EXPECT_EQ(Reports("Level_Completed"), 1);
}

TEST_F(LevelManagerTest, AClearFieldCallsTheNextWaveAtOnce) {
  std::vector<Enemy*> first = SpawnEnemies(1);
  std::vector<Enemy*> soon, late;
  // The later wave is created first, so picking by creation order instead of by delay would call
  // the wrong one.
  MakeWave(30.0f, 1, late);
  MakeWave(20.0f, 1, soon);
  engine->Frame();
  LevelManager manager;
  manager.Prepare();
  manager.Start();
  Kill(first[0]);
  engine->Frames(3);
  // The earlier of the two waiting waves comes, long before its time; the other still waits.
  EXPECT_TRUE(soon[0]->GetObject()->ActiveInHierarchy());
  EXPECT_FALSE(late[0]->GetObject()->ActiveInHierarchy());
  EXPECT_FALSE(ui.WinShown());
  Kill(soon[0]);
  // Gives the manager time to call the last wave, whose enemy has to be active before it can be
  // killed.
  engine->Frames(3);
  Kill(late[0]);
  EXPECT_TRUE(ui.WinShown());
  EXPECT_EQ(Reports("Level_Completed"), 1);
}
