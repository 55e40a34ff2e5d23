// The game as a newcomer plays it, through pointer events only: the first level teaches,
// pauses hold, the second chance comes, and the aids and fixes a player meets are there.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <string>

#include "GameRun.h"
#include "app/GameSystems.h"
#include "enemies/DestroyableEntity.h"
#include "enemies/Enemy.h"
#include "flow/LevelGuide.h"
#include "flow/LevelLoader.h"
#include "flow/Progress.h"
#include "grab/CameraRotator.h"
#include "grab/FingerRoot.h"
#include "grab/SlowableObject.h"
#include "grab/TakeableObject.h"
#include "grab/Taker.h"
#include "grab/ThrowTrajectory.h"
#include "grab/Weapon.h"
#include "grab/WeaponBeam.h"
#include "platform/audio/AudioMixer.h"
#include "platform/core/Application.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "services/AudioService.h"
#include "ui/BaseGameOverPanel.h"
#include "ui/LessonHints.h"
#include "ui/LevelCellsCaption.h"
#include "ui/MechanicCard.h"
#include "ui/LevelProgressBar.h"
#include "ui/SettingsPanel.h"
#include "ui/UIManager.h"

namespace fs = std::filesystem;

namespace {

class FirstTimePlayer : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/beamgame-newcomer-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    run.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  // A run without the bot on a profile that has reached `level`; steps until the level has
  // loaded and shows its first frame.
  void Start(int level = 0, bool debug = false) {
    if (level > 0) {
      Engine engine;
      AddGameSystems(engine);
      Prefs::SetPath(dir + "/prefs.json");
      Prefs::SetInt(Progress::CurrentLevelIndexKey, level);
      Prefs::Save();
    }
    GameOptions o;
    o.bot = GameOptions::BotMode::None;
    o.prefs = dir + "/prefs.json";
    o.persistentDataPath = dir + "/player";
    o.debug = debug;
    run = std::make_unique<GameRun>(o);
    std::string error;
    ASSERT_TRUE(run->Start(error)) << error;
    Log::SetEcho(false, false);
    ASSERT_TRUE(StepUntil([&] { return LevelLoaded(); }, 300));
    Steps(2);
  }
  bool LevelLoaded() { return Level() && !Engine::Current().FindAllActive<Enemy>().empty(); }
  Taker* Controller() { return Engine::Current().FindFirstActive<Taker>(); }
  // The state of the level loaded last; compared by address only.
  const LevelManager* Level() {
    LevelLoader* loader = Engine::Current().FindFirstActive<LevelLoader>();
    return loader ? loader->Level() : nullptr;
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) run->Step();
  }
  bool StepUntil(const std::function<bool()>& done, int limit) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      run->Step();
    }
    return done();
  }
  // The tap that closes the start panel and starts the level, then `frames` of play.
  void TapToStart(int frames) {
    Pointer::Press(Centre());
    Steps(1);
    Pointer::Release(Centre());
    Steps(frames);
  }
  static Vector2 Centre() {
    return {static_cast<float>(Screen::Width()) / 2, static_cast<float>(Screen::Height()) / 2};
  }
  // A tap on the named control of the user interface, where it is drawn.
  bool Tap(const std::string& name) {
    for (RectTransform* r : Engine::Current().FindAllActive<RectTransform>())
      if (r->GetObject()->Name() == name) {
        Rect rect = r->ScreenRect();
        Pointer::Press(rect.center());
        Steps(1);
        Pointer::Release(rect.center());
        Steps(1);
        return true;
      }
    return false;
  }
  BaseGameOverPanel* Panel(int which) {
    UIManager* ui = Engine::Current().FindFirstActive<UIManager>();
    if (!ui) return nullptr;
    IGameOverPresenter* p = which == 0 ? ui->WinPanel() : which == 1 ? ui->LosePanel() : ui->AddItemsPanel();
    return dynamic_cast<BaseGameOverPanel*>(p);
  }
  bool Up(int which) {
    BaseGameOverPanel* p = Panel(which);
    return p && p->GetObject()->ActiveInHierarchy();
  }
  static int Logged(const std::string& text) {
    int n = 0;
    for (const Log::Entry& e : Log::Entries()) n += e.text == text ? e.count : 0;
    return n;
  }
  static Enemy* FirstEnemy() {
    auto enemies = Engine::Current().FindAllActive<Enemy>();
    return enemies.empty() ? nullptr : enemies.front();
  }
  static bool BeamShown() {
    Weapon* w = Engine::Current().FindFirstActive<Weapon>();
    return w && w->Beam() && w->Beam()->GetObject()->ActiveInHierarchy();
  }
  static Text* TextReading(const std::string& s) {
    for (Text* t : Engine::Current().FindAllActive<Text>())
      if (t->GetText() == s) return t;
    return nullptr;
  }

  std::string dir;
  std::unique_ptr<GameRun> run;
};

}  // namespace

TEST_F(FirstTimePlayer, TheFirstLevelTeachesTheFirstTakeAndItsEnemyWaitsForIt) {
  Start();
  Camera* camera = Camera::Main();
  ASSERT_NE(camera, nullptr);
  // The first view: an item in the sights, the guide finger on screen, readable hints.
  RaycastHit hit;
  Transform* eye = camera->GetTransform();
  ASSERT_TRUE(Physics::Raycast(eye->Position(), eye->Forward(), hit));
  ASSERT_NE(hit.transform, nullptr);
  EXPECT_NE(hit.transform->GetObject()->GetComponent<TakeableObject>(), nullptr) << hit.transform->GetObject()->Path();
  FingerRoot* finger = Engine::Current().FindFirstActive<FingerRoot>();
  ASSERT_NE(finger, nullptr);
  Vector3 s = camera->WorldToScreenPoint(finger->GetTransform()->Position());
  EXPECT_GT(s.z, 0);
  EXPECT_TRUE(s.x > 0 && s.x < Screen::Width() && s.y > 0 && s.y < Screen::Height());
  // Before the tap only the start panel speaks: no lesson yet, and not the controller's own
  // hint saying the same thing again.
  for (const char* line : {"The ring in the middle aims", "Hold anywhere to take what is in the ring",
                           "Drag to aim at the enemy", "Let go to throw"})
    EXPECT_EQ(TextReading(line), nullptr) << line;
  if (Text* startHint = TextReading("Hold to grab, release to throw")) {
    EXPECT_FALSE(startHint->IsActiveAndEnabled());
  }

  // No arc before anything is held.
  ThrowTrajectory* idleArc = Engine::Current().FindFirstActive<ThrowTrajectory>();
  ASSERT_NE(idleArc, nullptr);
  EXPECT_FALSE(idleArc->GetComponent<LineRenderer>()->Enabled());

  Enemy* enemy = FirstEnemy();
  ASSERT_NE(enemy, nullptr);
  const Vector3 enemyAt = enemy->GetTransform()->Position();
  // The press lands on the tap-to-start panel, which starts the level once.
  Pointer::Press(Centre());
  ASSERT_TRUE(StepUntil([&] { return Controller()->Holding(); }, 120));
  EXPECT_EQ(Logged("LogEvent: Level_Started"), 1);
  EXPECT_LT(Vector3::Distance(enemy->GetTransform()->Position(), enemyAt), 0.01f) << "the enemy ran before the take";
  EXPECT_EQ(Engine::Current().FindFirstActive<FingerRoot>(), nullptr) << "the guide stays after the take";
  // Taken: one hint, the next step, readable over the sky.
  Steps(1);
  LessonHints* lesson = Engine::Current().FindFirstActive<LessonHints>();
  ASSERT_NE(lesson, nullptr);
  EXPECT_EQ(lesson->Current(), LessonHints::Step::Drag);
  Text* drag = TextReading("Drag to aim at the enemy");
  ASSERT_NE(drag, nullptr);
  EXPECT_GT(drag->OutlineWidth(), 0);
  for (const char* line : {"The ring in the middle aims", "Hold anywhere to take what is in the ring", "Let go to throw"})
    EXPECT_EQ(TextReading(line), nullptr) << line;
  Steps(30);
  EXPECT_GT(Vector3::Distance(enemy->GetTransform()->Position(), enemyAt), 0.05f) << "the enemy waits after the take";

  // While held, the throw arc shows; the release throws, stops the beam and hides the arc.
  ThrowTrajectory* arc = Engine::Current().FindFirstActive<ThrowTrajectory>();
  ASSERT_NE(arc, nullptr);
  LineRenderer* line = arc->GetComponent<LineRenderer>();
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(line->Enabled());
  EXPECT_GE(line->PositionCount(), 3);
  Pointer::Release(Centre());
  Steps(2);
  EXPECT_FALSE(BeamShown());
  EXPECT_FALSE(Controller()->Holding());
  EXPECT_FALSE(arc->Enabled());
  EXPECT_FALSE(line->Enabled());

  // Left alone now, the player loses; the row counts the player's own throw.
  ASSERT_TRUE(StepUntil([&] { return !run->Results().empty(); }, 60 * 60));
  EXPECT_EQ(run->Results()[0].throws, 1);
  EXPECT_EQ(Logged("LogEvent: Level_Started"), 1);
}

// The hints sit between the progress bar and the sights on tall and wide screens alike:
// anchored from the bottom at a tall screen's height, they rose past the top of a wide one,
// and at a fraction of the height they ran into the bar on a short, wide one.
class FirstTimePlayerScreens : public FirstTimePlayer, public ::testing::WithParamInterface<std::pair<int, int>> {};
TEST_P(FirstTimePlayerScreens, TheHintsAreOnScreenAboveTheSights) {
  Start();
  struct Restore {
    int w = Screen::Width(), h = Screen::Height();
    ~Restore() { Screen::SetSize(w, h); }
  } restore;
  Screen::SetSize(GetParam().first, GetParam().second);
  Steps(1);
  LevelProgressBar* bar = Engine::Current().FindFirstActive<LevelProgressBar>();
  ASSERT_NE(bar, nullptr);
  float below = bar->GetComponent<RectTransform>()->ScreenRect().yMin();
  // The lesson's first hint, under the bar and the line that explains the cells.
  TapToStart(2);
  for (const char* line : {"Each square is a level: fill the row for a bonus", "The ring in the middle aims"}) {
    Text* t = TextReading(line);
    ASSERT_NE(t, nullptr) << line;
    Rect r = t->GetComponent<RectTransform>()->ScreenRect();
    EXPECT_GE(r.xMin(), 0) << line;
    EXPECT_LE(r.xMax(), static_cast<float>(Screen::Width())) << line;
    EXPECT_GT(r.yMin(), static_cast<float>(Screen::Height()) / 2) << line << ": over the sights";
    EXPECT_LE(r.yMax(), below + 0.5f) << line << ": over what is above it, or off screen";
    below = r.yMin();
  }
}
INSTANTIATE_TEST_SUITE_P(Sizes, FirstTimePlayerScreens,
                         ::testing::Values(std::make_pair(540, 960), std::make_pair(1920, 1080),
                                           std::make_pair(1080, 2400), std::make_pair(720, 720),
                                           std::make_pair(1680, 720), std::make_pair(1024, 768)));

TEST_F(FirstTimePlayer, AnIdleNewcomerKeepsTheGuideForThePatienceThenMeetsTheEnemyAndLoses) {
  Start();
  LevelGuide* guide = Engine::Current().FindFirstActive<LevelGuide>();
  ASSERT_NE(guide, nullptr);
  const double patience = guide->Patience();
  ASSERT_GT(patience, 0) << "the first level's enemies would wait for ever";
  Enemy* enemy = FirstEnemy();
  ASSERT_NE(enemy, nullptr);
  const Vector3 enemyAt = enemy->GetTransform()->Position();
  TapToStart(0);
  const double started = Time::TimeSinceStart();
  auto waited = [&] { return Time::TimeSinceStart() - started; };

  // A pause while waiting uses none of the patience.
  Steps(60);
  Application::SetPaused(true);
  Steps(20 * 60);
  Application::SetPaused(false);

  // Up to the limit: the enemy stands, the finger and the hint stay.
  ASSERT_TRUE(StepUntil([&] { return waited() >= patience - 0.25; }, static_cast<int>(patience * 60) + 60));
  EXPECT_LT(Vector3::Distance(enemy->GetTransform()->Position(), enemyAt), 0.01f) << "the enemy ran before the limit";
  EXPECT_NE(Engine::Current().FindFirstActive<FingerRoot>(), nullptr);
  EXPECT_NE(TextReading("Hold anywhere to take what is in the ring"), nullptr);
  EXPECT_TRUE(guide->HoldsEnemies());

  // Then it comes, without a take, and the idle player loses well within half a minute.
  ASSERT_TRUE(StepUntil([&] { return Vector3::Distance(enemy->GetTransform()->Position(), enemyAt) > 0.05f; }, 60));
  EXPECT_LE(waited(), patience + 0.5);
  EXPECT_FALSE(guide->HoldsEnemies());
  EXPECT_FALSE(guide->Done());
  EXPECT_NE(Engine::Current().FindFirstActive<FingerRoot>(), nullptr) << "the guide still shows how to take";
  ASSERT_TRUE(StepUntil([&] { return !run->Results().empty(); }, 60 * 60));
  EXPECT_FALSE(run->Results()[0].won);
  EXPECT_LT(run->Results()[0].seconds, 30);
  EXPECT_TRUE(Up(1));
  EXPECT_EQ(run->Results()[0].throws, 0);
}

TEST_F(FirstTimePlayer, ThePressThatClosesTheStartPanelDragsAndReleasesTheController) {
  Start(1);
  CameraRotator* rotator = Camera::Main()->GetComponent<CameraRotator>();
  ASSERT_NE(rotator, nullptr);
  const Vector3 ahead = rotator->EulerAngles();
  Pointer::Press(Centre());
  Steps(3);
  EXPECT_TRUE(BeamShown());
  for (int i = 1; i <= 10; ++i) {
    Pointer::Move(Centre() + Vector2(12.0f * static_cast<float>(i), 0));
    Steps(1);
  }
  EXPECT_GT(rotator->EulerAngles().y, ahead.y + 5) << "the drag did not turn the view";
  Pointer::Release(Centre() + Vector2(120, 0));
  Steps(2);
  EXPECT_FALSE(BeamShown()) << "the beam stayed on after the release";
  EXPECT_EQ(Logged("LogEvent: Level_Started"), 1);

  // A restart looks ahead again.
  Engine::Current().FindFirstActive<LevelLoader>()->RestartLevel();
  const LevelManager* old = Level();
  ASSERT_TRUE(StepUntil([&] { return Level() != old; }, 300));
  Steps(1);
  EXPECT_NEAR(rotator->EulerAngles().y, ahead.y, 1e-3f);
  EXPECT_NEAR(rotator->EulerAngles().x, ahead.x, 1e-3f);
}

// The arc starts at the item in hand, however far the view has turned: an arc that began
// where the gun pointed at the level's start ran in from the side of a turned view.
TEST_F(FirstTimePlayer, TheThrowArcStartsAtTheHeldItemAfterATurn) {
  Start();
  Pointer::Press(Centre());
  ASSERT_TRUE(StepUntil([&] { return Controller()->Holding(); }, 120));
  CameraRotator* rotator = Camera::Main()->GetComponent<CameraRotator>();
  ASSERT_NE(rotator, nullptr);
  for (int i = 1; i <= 40; ++i) {
    Pointer::Move(Centre() + Vector2(12.0f * static_cast<float>(i), 0));
    Steps(1);
  }
  ASSERT_GT(rotator->EulerAngles().y, 60) << "the drag did not turn the view far";
  ASSERT_TRUE(Controller()->Holding());
  ThrowTrajectory* arc = Engine::Current().FindFirstActive<ThrowTrajectory>();
  ASSERT_NE(arc, nullptr);
  LineRenderer* line = arc->GetComponent<LineRenderer>();
  ASSERT_TRUE(line->Enabled());
  ASSERT_GE(line->PositionCount(), 3);
  const Vector3 held = Controller()->CurrentTakenObject()->GetTransform()->Position();
  EXPECT_LT(Vector3::Distance(line->GetPosition(0), held), 0.5f)
      << "the arc starts " << Vector3::Distance(line->GetPosition(0), held) << " units from the held item";
  const Vector3 s = Camera::Main()->WorldToScreenPoint(line->GetPosition(0));
  EXPECT_GT(s.z, 0) << "the arc starts behind the eye";
  Pointer::Release(Centre() + Vector2(480, 0));
  Steps(2);
}

// Once an enemy has got the player the attempt is over: the other attacks and an item still
// in flight that fells the last enemy neither report it again nor complete it.
TEST_F(FirstTimePlayer, ALostAttemptIsReportedOnceAndALaterKillDoesNotCompleteIt) {
  Start(1);
  TapToStart(5);
  std::vector<Enemy*> enemies = Engine::Current().FindAllActive<Enemy>();
  ASSERT_GE(enemies.size(), 2u);
  enemies[0]->DealDamage();
  enemies[1]->DealDamage();
  ASSERT_TRUE(StepUntil([&] { return Up(1); }, 600));
  enemies[0]->DealDamage();
  for (Enemy* e : enemies) e->Push(e->GetTransform()->Position() + Vector3(0, 1, 0), {0, 5, 30});
  Steps(300);
  EXPECT_EQ(Logged("LogEvent: Level_Failed"), 1);
  EXPECT_EQ(Logged("LogEvent: Level_Completed"), 0);
  EXPECT_TRUE(Up(1));
  EXPECT_FALSE(Up(0));

  // The next attempt can be won again.
  ASSERT_TRUE(StepUntil([&] { return Panel(1)->CanBeClosed(); }, 10 * 60));
  Steps(90);
  ASSERT_TRUE(Tap("RetryButton"));
  ASSERT_TRUE(StepUntil([&] { return !Up(1) && LevelLoaded(); }, 600));
  TapToStart(5);
  for (Enemy* e : Engine::Current().FindAllActive<Enemy>())
    e->Push(e->GetTransform()->Position() + Vector3(0, 1, 0), {0, 5, 30});
  ASSERT_TRUE(StepUntil([&] { return Up(0); }, 20 * 60));
  EXPECT_EQ(Logged("LogEvent: Level_Completed"), 1);
}

// An attack while the second chance is offered is kept back by that panel; the lose panel
// still comes, and the level does not stall with nobody left to lose or win to.
TEST_F(FirstTimePlayer, AnAttackDuringTheSecondChanceStillEndsTheAttempt) {
  for (bool fellTheAttacker : {false, true}) {
    SCOPED_TRACE(fellTheAttacker ? "the attacker felled after the offer" : "the attacker left standing");
    Start(1);
    TapToStart(5);
    for (TakeableObject* item : Engine::Current().FindAllActive<TakeableObject>()) {
      item->Take();
      item->GetRigidbody()->SetIsKinematic(true);
      item->GetTransform()->SetPosition({0, -50, 0});
    }
    ASSERT_TRUE(StepUntil([&] { return Up(2); }, 4 * 60));
    std::vector<Enemy*> enemies = Engine::Current().FindAllActive<Enemy>();
    enemies[0]->DealDamage();
    Steps(10);
    EXPECT_FALSE(Up(1));
    ASSERT_TRUE(StepUntil([&] { return Panel(2)->CanBeClosed(); }, 5 * 60));
    Steps(70);
    ASSERT_TRUE(Tap("AcceptButton"));
    Steps(5);
    if (fellTheAttacker)
      for (Enemy* e : enemies) e->Push(e->GetTransform()->Position() + Vector3(0, 1, 0), {0, 5, 30});
    EXPECT_TRUE(StepUntil([&] { return Up(1); }, 60 * 60));
    EXPECT_FALSE(Up(0));
    EXPECT_EQ(Logged("LogEvent: Level_Failed"), 1);
    EXPECT_EQ(Logged("LogEvent: Level_Completed"), 0);
    run.reset();
    Log::Clear();
  }
}

TEST_F(FirstTimePlayer, APauseStopsGameTimePhysicsAndSoundAndGoesOnWithoutACatchUp) {
  Start(1);
  TapToStart(30);
  ASSERT_FALSE(Application::RunInBackground());
  Enemy* enemy = FirstEnemy();
  ASSERT_NE(enemy, nullptr);
  AudioMixer* mixer = Engine::Current().FindSystem<AudioMixer>();
  ASSERT_NE(mixer, nullptr);
  const double time = Time::TimeSinceStart();
  const Vector3 at = enemy->GetTransform()->Position();
  const long long mixed = mixer->MixedFrames();

  Application::SetPaused(true);
  Steps(120);
  EXPECT_EQ(Time::TimeSinceStart(), time);
  EXPECT_EQ(enemy->GetTransform()->Position(), at);
  EXPECT_EQ(mixer->MixedFrames(), mixed);
  EXPECT_TRUE(mixer->Paused());

  Application::SetPaused(false);
  Steps(1);
  EXPECT_NEAR(Time::TimeSinceStart() - time, 1.0 / 60, 1e-6);
  EXPECT_GT(Vector3::Distance(enemy->GetTransform()->Position(), at), 0.0f);
}

TEST_F(FirstTimePlayer, TheSettingsPanelStopsTheLevelAndKeepsGameOverPanelsBack) {
  Start(1);
  TapToStart(20);
  Enemy* enemy = FirstEnemy();
  ASSERT_NE(enemy, nullptr);
  ASSERT_TRUE(Tap("SettingsButton"));
  ASSERT_NE(Engine::Current().FindFirstActive<SettingsPanel>(), nullptr);
  const double time = Time::TimeSinceStart();
  const Vector3 at = enemy->GetTransform()->Position();
  Steps(60);
  EXPECT_EQ(Time::TimeSinceStart(), time);
  EXPECT_EQ(enemy->GetTransform()->Position(), at);

  // An enemy's attack while the panel is open: the lose panel waits for it to close.
  enemy->DealDamage();
  Steps(5);
  EXPECT_FALSE(Up(1));
  ASSERT_TRUE(Tap("CloseButton"));
  Steps(2);
  EXPECT_EQ(Engine::Current().FindFirstActive<SettingsPanel>(), nullptr);
  EXPECT_TRUE(Up(1));
  EXPECT_GT(Time::TimeSinceStart(), time);
  // The lose panel comes with its sound.
  ASSERT_NE(AudioService::Instance(), nullptr);
  EXPECT_TRUE(AudioService::Instance()->SoundSource()->PlayingOneShot("lose"));

  // Over a game-over panel the settings panel does not open.
  ASSERT_TRUE(Tap("SettingsButton"));
  EXPECT_EQ(Engine::Current().FindFirstActive<SettingsPanel>(), nullptr);
}

// The gear shows above the start panel, and a newcomer's first tap may well be on it: it opens
// the settings and leaves the level waiting for its start.
TEST_F(FirstTimePlayer, TheSettingsGearOpensBeforeTheLevelHasStarted) {
  for (int level : {0, 1}) {
    SCOPED_TRACE(level);
    Start(level);
    ASSERT_TRUE(Tap("SettingsButton"));
    Steps(2);
    EXPECT_NE(Engine::Current().FindFirstActive<SettingsPanel>(), nullptr);
    EXPECT_EQ(Logged("LogEvent: Level_Started"), 0);
    ASSERT_TRUE(Tap("CloseButton"));
    Steps(2);
    EXPECT_EQ(Engine::Current().FindFirstActive<SettingsPanel>(), nullptr);
    TapToStart(2);
    EXPECT_EQ(Logged("LogEvent: Level_Started"), 1);
    run.reset();
    Log::Clear();
  }
}

TEST_F(FirstTimePlayer, WithNothingLeftToThrowTheSecondChanceComesOncePerAttempt) {
  Start(1);
  TapToStart(5);
  // Every item used up: taken and lost below the level.
  std::vector<std::pair<TakeableObject*, Vector3>> items;
  auto loseAll = [&] {
    for (TakeableObject* item : Engine::Current().FindAllActive<TakeableObject>()) {
      item->Take();
      item->GetRigidbody()->SetIsKinematic(true);
      item->GetTransform()->SetPosition({0, -50, 0});
    }
  };
  for (TakeableObject* item : Engine::Current().FindAllActive<TakeableObject>())
    items.emplace_back(item, item->GetTransform()->Position());
  ASSERT_FALSE(items.empty());
  loseAll();
  ASSERT_TRUE(StepUntil([&] { return Up(2); }, 4 * 60));
  ASSERT_TRUE(StepUntil([&] { return Panel(2)->CanBeClosed(); }, 5 * 60));
  Steps(70);  // the closing controls fade in
  // Accepting is free and puts the items back.
  ASSERT_TRUE(Tap("AcceptButton"));
  ASSERT_TRUE(StepUntil([&] { return !Up(2); }, 3 * 60));
  Steps(2);
  for (auto& [item, start] : items) {
    EXPECT_TRUE(item->GetObject()->ActiveInHierarchy());
    EXPECT_LT(Vector3::Distance(item->GetTransform()->Position(), start), 0.5f) << item->GetObject()->Path();
    item->GetRigidbody()->SetIsKinematic(false);
  }
  // Once per attempt: running out again does not bring it back.
  loseAll();
  Steps(5 * 60);
  EXPECT_FALSE(Up(2));
}

TEST_F(FirstTimePlayer, DecliningTheSecondChanceRestartsTheLevel) {
  Start(1);
  TapToStart(5);
  for (TakeableObject* item : Engine::Current().FindAllActive<TakeableObject>()) item->GetObject()->SetActive(false);
  ASSERT_TRUE(StepUntil([&] { return Up(2); }, 4 * 60));
  ASSERT_TRUE(StepUntil([&] { return Panel(2)->CanBeClosed(); }, 5 * 60));
  Steps(70);
  const LevelManager* attempt = Level();
  ASSERT_TRUE(Tap("DeclineButton"));
  ASSERT_TRUE(StepUntil([&] { return Level() != attempt && LevelLoaded(); }, 5 * 60));
  EXPECT_EQ(Progress::CurrentLevelIndex(), 1);
  EXPECT_FALSE(Up(2));
}

TEST_F(FirstTimePlayer, TheDebugToolsComeOnlyWithTheFlagAndTheirRestartLeavesAPlayableGame) {
  Start(1);
  EXPECT_EQ(TextReading("Reload scene"), nullptr);
  run.reset();

  Start(1, true);
  ASSERT_NE(TextReading("Reload scene"), nullptr);
  ASSERT_TRUE(Tap("ReloadScene"));
  Steps(2);
  ASSERT_TRUE(StepUntil([&] { return LevelLoaded(); }, 300));
  Steps(2);
  // Playable: the press takes, the level starts.
  Pointer::Press(Centre());
  Steps(3);
  EXPECT_TRUE(BeamShown());
  Pointer::Release(Centre());
  Steps(2);
  EXPECT_NE(Engine::Current().FindFirstActive<UIManager>(), nullptr);
  EXPECT_NE(TextReading("Reload scene"), nullptr);
}

TEST_F(FirstTimePlayer, ExplosionsShatterEnemyArmour) {
  Start(5);
  int pieces = 0, shattered = 0;
  for (Enemy* enemy : Engine::Current().FindAllActive<Enemy>()) {
    std::vector<DestroyableEntity*> armour;
    enemy->GetObject()->GetComponentsInChildren<DestroyableEntity>(armour);
    if (armour.empty()) continue;
    Vector3 at = enemy->GetTransform()->Position();
    enemy->AddExplosionForce(20, at + Vector3(0, 1, 1), 4);
    for (DestroyableEntity* d : armour) {
      ++pieces;
      shattered += d->Destroyed() ? 1 : 0;
    }
  }
  ASSERT_GT(pieces, 0);
  EXPECT_EQ(shattered, pieces);
}

TEST_F(FirstTimePlayer, AThrownIceBlockSlowsTheEnemyItTouchesForItsTime) {
  for (int level = 0; level < 8; ++level) {
    Start(level);
    if (Engine::Current().FindFirstActive<SlowableObject>()) break;
    run.reset();
  }
  ASSERT_NE(run, nullptr);
  SlowableObject* ice = Engine::Current().FindFirstActive<SlowableObject>();
  ASSERT_NE(ice, nullptr) << "no level has an ice block";
  TapToStart(3);
  Enemy* enemy = FirstEnemy();
  ASSERT_NE(enemy, nullptr);
  const float before = enemy->SpeedMultiplier();
  // Thrown gently onto the enemy's feet: a touch, not a knock-down.
  ice->Take();
  ice->Throw(Vector3::forward());
  ice->GetRigidbody()->SetVelocity(Vector3::zero());
  ice->GetTransform()->SetPosition(enemy->GetTransform()->Position() + Vector3(0, 0.3f, 0));
  ASSERT_TRUE(StepUntil([&] { return enemy->SpeedMultiplier() < before; }, 30));
  EXPECT_NEAR(enemy->SpeedMultiplier(), before * ice->SpeedMultiplier(), 1e-4f);
  Steps(static_cast<int>(ice->SlowTime() * 60) + 10);
  EXPECT_NEAR(enemy->SpeedMultiplier(), before, 1e-4f);
}

TEST_F(FirstTimePlayer, TheWinPanelComesWithItsSound) {
  Start(1);
  TapToStart(10);
  for (Enemy* enemy : Engine::Current().FindAllActive<Enemy>())
    enemy->Push(enemy->GetTransform()->Position() + Vector3(0, 1, 0), Vector3(0, 0, 10));
  ASSERT_TRUE(StepUntil([&] { return Up(0); }, 120));
  ASSERT_NE(AudioService::Instance(), nullptr);
  EXPECT_TRUE(AudioService::Instance()->SoundSource()->PlayingOneShot("win"));
}

// The first tap a player gives counts, however soon after launch it comes and whatever level
// the run starts at: the start panel that shows from the first frame starts the level.
TEST_F(FirstTimePlayer, TheFirstTapAfterLaunchStartsTheLevel) {
  for (int level : {0, 2}) {
    for (int tapAt : {0, 1, 2, 3, 5, 10, 30}) {
      SCOPED_TRACE("level " + std::to_string(level + 1) + ", tap at frame " + std::to_string(tapAt));
      run.reset();
      GameOptions o;
      o.bot = GameOptions::BotMode::None;
      o.memoryPrefs = true;
      o.startLevel = level;
      o.quiet = true;
      o.persistentDataPath = dir + "/player";
      run = std::make_unique<GameRun>(o);
      std::string error;
      ASSERT_TRUE(run->Start(error)) << error;
      Steps(tapAt);
      Pointer::Press(Centre());
      Steps(6);  // a tap of 100 ms
      Pointer::Release(Centre());
      EXPECT_TRUE(StepUntil([&] { return Logged("LogEvent: Level_Started") == 1; }, 300));
      Steps(5);
      EXPECT_EQ(Logged("LogEvent: Level_Started"), 1);
    }
  }
}

// While a game-over panel is up the view stays put: a drag that began before it came and
// presses on it reach nothing behind it; a short tap on its button presses the button.
TEST_F(FirstTimePlayer, ModalPanelsTakeEveryTouchAndShortTapsPressTheirButtons) {
  Start(1);
  TapToStart(5);
  CameraRotator* rotator = Camera::Main()->GetComponent<CameraRotator>();
  ASSERT_NE(rotator, nullptr);
  // A finger on the view as the enemy gets through.
  Pointer::Press(Centre());
  Steps(2);
  for (Enemy* e : Engine::Current().FindAllActive<Enemy>()) e->DealDamage();
  ASSERT_TRUE(StepUntil([&] { return Up(1); }, 600));
  const Vector3 before = rotator->EulerAngles();
  for (int i = 1; i <= 10; ++i) {
    Pointer::Move(Centre() + Vector2(0, -15.0f * static_cast<float>(i)));
    Steps(1);
  }
  Pointer::Release(Centre() + Vector2(0, -150));
  Steps(1);
  EXPECT_NEAR(rotator->EulerAngles().x, before.x, 1e-3f) << "the view turned behind the panel";
  EXPECT_NEAR(rotator->EulerAngles().y, before.y, 1e-3f) << "the view turned behind the panel";
  // A new drag on the panel.
  Pointer::Press(Centre() + Vector2(0, 300));
  Steps(1);
  for (int i = 1; i <= 10; ++i) {
    Pointer::Move(Centre() + Vector2(20.0f * static_cast<float>(i), 300 - 15.0f * static_cast<float>(i)));
    Steps(1);
  }
  Pointer::Release(Centre() + Vector2(200, 150));
  Steps(1);
  EXPECT_NEAR(rotator->EulerAngles().x, before.x, 1e-3f) << "the view turned behind the panel";
  EXPECT_NEAR(rotator->EulerAngles().y, before.y, 1e-3f) << "the view turned behind the panel";

  // "Try again" as soon as it shows, with a 50 ms tap.
  ASSERT_TRUE(StepUntil([&] { return Panel(1)->CanBeClosed(); }, 10 * 60));
  Steps(10);
  RectTransform* retry = nullptr;
  for (RectTransform* r : Engine::Current().FindAllActive<RectTransform>())
    if (r->GetObject()->Name() == "RetryButton") retry = r;
  ASSERT_NE(retry, nullptr);
  const Vector2 at = retry->ScreenRect().center();
  Pointer::Press(at);
  Steps(3);
  Pointer::Release(at + Vector2(3, -2));
  ASSERT_TRUE(StepUntil([&] { return !Up(1) && LevelLoaded(); }, 600)) << "the tap did not press the button";
  EXPECT_NEAR(rotator->EulerAngles().x, rotator->RestPitch(), 1e-3f);
}

// A level that brings a mechanic says what it is on a card, once: the card stays until the
// first throw, then goes, and neither a retry nor a new run of the game shows it again. The
// line under the level cells is said once the same way.
TEST_F(FirstTimePlayer, ANewMechanicsCardAndTheCellsLineAreShownOnce) {
  auto cardUp = [] {
    MechanicCardPanel* panel = Engine::Current().FindFirstActive<MechanicCardPanel>();
    return panel && panel->Showing();
  };
  auto cellsLineUp = [] {
    LevelCellsCaption* c = Engine::Current().FindFirstActive<LevelCellsCaption>();
    return c && c->Showing();
  };
  Start(3);  // level 4: ice
  ASSERT_TRUE(cardUp());
  EXPECT_NE(TextReading("Ice"), nullptr);
  EXPECT_TRUE(cellsLineUp());
  TapToStart(240);
  EXPECT_FALSE(cellsLineUp()) << "the line stays a few seconds after the start, not for ever";
  EXPECT_TRUE(cardUp()) << "the card stays until the first throw";
  // A throw of whatever the controller can take: the view's centre on an item, held, let go.
  bool thrown = false;
  Controller()->Thrown.Subscribe([&](TakeableObject*) { thrown = true; });
  for (TakeableObject* item : Engine::Current().FindAllActive<TakeableObject>()) {
    if (thrown) break;
    item->GetTransform()->SetPosition(Camera::Main()->ViewportToWorldPoint({0.5f, 0.5f, 6}));
    item->GetRigidbody()->SetUseGravity(false);
    item->GetRigidbody()->SetVelocity(Vector3::zero());
    Pointer::Press(Centre());
    StepUntil([&] { return Controller()->Holding(); }, 120);
    Pointer::Release(Centre());
    Steps(2);
  }
  ASSERT_TRUE(thrown);
  ASSERT_TRUE(StepUntil([&] { return !cardUp(); }, 5 * 60)) << "the card stayed after the throw";

  // The same level again, in a new run of the game on the same preferences.
  run.reset();
  Start(3);
  EXPECT_FALSE(cardUp());
  EXPECT_FALSE(cellsLineUp());
}
