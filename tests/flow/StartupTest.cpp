/*
 * Runs the game's start-up in a test engine: loading the start scene makes GameSetup place one
 * services copy in the persistent scene, the user-interface scene opens beside it, and SceneLoader
 * then swaps level scenes in and out. The fixture registers scenes whose builders count their own
 * runs, so a test can tell a scene that was rebuilt from one that merely stayed open. Requests
 * made through the loader or the restart button are carried out in later frames, so the checks on
 * their results come after the engine has been stepped. The frame counter is tested at the end,
 * first on screen and then as plain number formatting.
 */
#include <gtest/gtest.h>

#include <map>

#include "flow/FPSCounter.h"
#include "flow/GameSetup.h"
#include "flow/RestartSceneButton.h"
#include "flow/SceneLoader.h"
#include "flow/ServicesInitializer.h"
#include "kit/TestEngine.h"
#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/core/TemplateStore.h"
#include "platform/core/Time.h"
#include "platform/ui/Button.h"

namespace {

// Records, before its first frame, whether the services copy already existed.
class StartProbe : public Behaviour {
 public:
  // Asks once, at the component's first frame, and keeps the answer, so a services copy made later
  // cannot turn the flag true.
  void Start() override { servicesAtStart = ServicesInitializer::Instance() != nullptr; }
  bool servicesAtStart = false;
};

// Only the "Start" scene gets components. The others hold a bare root, so whatever else appears in
// a test was brought in by the code under test.
class Startup : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    for (const char* name : {"Start", "UIScene", "LevelA", "LevelB"}) {
      std::string n = name;
      // The builder runs long after this loop has ended, so it takes its own copy of the name. The
      // counts are reached through the fixture, which must outlive the scenes.
      engine->Scenes().RegisterScene(n, [this, n](Scene&, std::string&) {
        // A missing key starts at 0, so the first build makes the count 1 and a rebuild makes it
        // 2.
        ++builds[n];
        SceneObject* root = SceneObject::Create(n + " root");
        if (n == "Start") {
          root->AddComponent<GameSetup>();
          root->AddComponent<StartProbe>();
        }
        return true;
      });
    }
  }
  // The services template: the marker and the scene loader.
  SceneObject* AddServicesTemplate() {
    // Left out of SetUp on purpose of coverage: a test that skips this call sees what happens when
    // the template is missing. It has to run before the start scene is loaded, because GameSetup
    // looks for the template during that load.
    SceneObject* proto = engine->Templates().CreatePrototype("Services");
    proto->AddComponent<ServicesInitializer>();
    proto->AddComponent<SceneLoader>();
    engine->Templates().AddResource("Services", proto);
    return proto;
  }
  // Keeps the order of the engine's scene list, so comparing the result checks the order of
  // loading as well. The persistent scene does not show up in it.
  std::vector<std::string> LoadedScenes() const {
    std::vector<std::string> out;
    for (int i = 0; i < engine->Scenes().SceneCount(); ++i) out.push_back(engine->Scenes().GetSceneAt(i)->Name());
    return out;
  }
  std::map<std::string, int> builds;
};

}  // namespace

TEST_F(Startup, GameSetupMakesOnePersistentServicesCopyBeforeAnyFirstFrame) {
  AddServicesTemplate();
  // The scene is built inside this call and no frame has run yet, so the checks down to the first
  // stepping of the engine see only what GameSetup did while the scene was loading.
  engine->Scenes().LoadSceneNow("Start");

  EXPECT_FALSE(Application::RunInBackground());
  EXPECT_EQ(Application::VSyncCount(), 0);
  EXPECT_EQ(Application::TargetFrameRate(), 60);
  ServicesInitializer* services = ServicesInitializer::Instance();
  ASSERT_NE(services, nullptr);
  // Being in the persistent scene is what lets the copy outlive the reload further down.
  EXPECT_EQ(services->GetObject()->GetScene(), engine->Scenes().PersistentScene());
  EXPECT_EQ(SceneLoader::Instance(), services->GetComponent<SceneLoader>());
  // GameSetup itself is never asked for, so it stays in the start scene.
  EXPECT_EQ(engine->FindFirstActive<GameSetup>()->GetObject()->GetScene()->Name(), "Start");

  engine->Frames(3);
  EXPECT_TRUE(engine->FindFirstActive<StartProbe>()->servicesAtStart);
  EXPECT_EQ(LoadedScenes(), (std::vector<std::string>{"Start", "UIScene"}));
  EXPECT_EQ(builds["UIScene"], 1);

  // A reload of the start scene brings a new GameSetup, which finds the copy and makes none.
  engine->Scenes().LoadScene(engine->Scenes().BuildIndexOf("Start"));
  engine->Frames(2);
  EXPECT_EQ(builds["Start"], 2);
  EXPECT_EQ(engine->FindAllActive<ServicesInitializer>().size(), 1u);
  // The same pointer as before the reload: the old copy was kept, not swapped for a new one that
  // looks alike.
  EXPECT_EQ(ServicesInitializer::Instance(), services);
  EXPECT_EQ(builds["UIScene"], 1);
}

TEST_F(Startup, AMarkerInALoadedSceneStopsTheCopy) {
  AddServicesTemplate();
  // This scene carries the marker directly, without the template or a scene loader.
  engine->Scenes().RegisterScene("Editor", [](Scene&, std::string&) {
    SceneObject::Create("placed services")->AddComponent<ServicesInitializer>();
    return true;
  });
  engine->Scenes().LoadSceneNow("Editor");
  engine->Scenes().LoadSceneNow("Start", true);
  EXPECT_EQ(engine->FindAllActive<ServicesInitializer>().size(), 1u);
  // The placed marker is enough to stop the copy, yet it does not become the instance. Code that
  // asks for Instance() must therefore expect null even when an active marker exists.
  EXPECT_EQ(ServicesInitializer::Instance(), nullptr);
  EXPECT_EQ(engine->FindFirstActive<ServicesInitializer>()->GetObject()->GetScene()->Name(), "Editor");
  // An empty persistent scene proves that no copy was made, not even an inactive one that the
  // search for active components would miss.
  EXPECT_EQ(engine->Scenes().PersistentScene()->Roots().size(), 0u);
}

TEST_F(Startup, AMissingServicesTemplateIsReportedOnce) {
  // The template is deliberately not registered before this load.
  engine->Scenes().LoadSceneNow("Start");
  EXPECT_EQ(ServicesInitializer::Instance(), nullptr);
  EXPECT_EQ(Log::ErrorCount(), 1);
  EXPECT_TRUE(Log::Contains("Services: no template with a ServicesInitializer"));
  // Nothing could load the levels: the run ends with this error.
  EXPECT_EQ(Application::Failure(), "resources.json: -: Services: no template with a ServicesInitializer");
}

TEST_F(Startup, TheUserInterfaceSceneIsRequestedOnlyWhenNotLoaded) {
  // Already open beside the start scene.
  engine->Scenes().LoadSceneNow("UIScene");
  AddServicesTemplate();
  engine->Scenes().LoadSceneNow("Start");
  engine->Frames(3);
  // The one build is the explicit load above; a request from the start-up code would have made it
  // 2.
  EXPECT_EQ(builds["UIScene"], 1);
  EXPECT_EQ(LoadedScenes(), (std::vector<std::string>{"UIScene", "Start"}));
}

TEST_F(Startup, LevelScenesComeAndGoOneAtATime) {
  // Gives the engine a scene to fall back on as the active one whenever no level is active.
  MakeScene("Base");
  // No template was registered here, and still asking for the instance yields a loader. One frame
  // later the user-interface scene has been built.
  SceneLoader* loader = SceneLoader::Instance();
  ASSERT_NE(loader, nullptr);
  engine->Frame();
  ASSERT_EQ(builds["UIScene"], 1);

  // Holds what was true at the moment the callback ran. It has to be stored, because the loader's
  // record and the active scene have changed by the time the frame is over.
  struct Seen {
    std::optional<std::string> recorded;
    std::string active;
  };
  std::vector<Seen> seen;
  // Shows the order inside the loader: the callback comes first, and only then is the new level
  // recorded and made active. Code in such a callback still sees the old state.
  auto onLoaded = [&] { seen.push_back({loader->LoadedGameSceneName(), engine->Scenes().ActiveScene()->Name()}); };

  loader->LoadGameScene("LevelA", onLoaded);
  // The call only places the request; the level appears in the next frame.
  EXPECT_FALSE(loader->IsSceneLoaded("LevelA"));
  engine->Frame();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].recorded, std::nullopt);
  EXPECT_EQ(seen[0].active, "Base");
  EXPECT_EQ(loader->LoadedGameSceneName(), "LevelA");
  EXPECT_EQ(engine->Scenes().ActiveScene()->Name(), "LevelA");

  // Level B while A is recorded: A goes, the record is cleared at once.
  loader->LoadGameScene("LevelB", onLoaded);
  EXPECT_EQ(loader->LoadedGameSceneName(), std::nullopt);
  engine->Frame();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].recorded, std::nullopt);
  // Level A is gone and B is not active yet, so the base scene has taken over for the moment.
  EXPECT_EQ(seen[1].active, "Base");
  EXPECT_EQ(loader->LoadedGameSceneName(), "LevelB");
  EXPECT_EQ(engine->Scenes().ActiveScene()->Name(), "LevelB");
  EXPECT_EQ(LoadedScenes(), (std::vector<std::string>{"Base", "UIScene", "LevelB"}));

  // The same level again: unloaded and loaded anew, the record kept meanwhile.
  loader->LoadGameScene("LevelB", onLoaded);
  EXPECT_EQ(loader->LoadedGameSceneName(), "LevelB");
  engine->Frame();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[2].recorded, "LevelB");
  // A second build proves a true reload. The scene list alone looks the same as before.
  EXPECT_EQ(builds["LevelB"], 2);
  EXPECT_EQ(LoadedScenes(), (std::vector<std::string>{"Base", "UIScene", "LevelB"}));
  EXPECT_EQ(engine->Scenes().ActiveScene()->Name(), "LevelB");

  // Without a callback.
  loader->LoadGameScene("LevelA");
  engine->Frame();
  EXPECT_EQ(loader->LoadedGameSceneName(), "LevelA");
  EXPECT_EQ(LoadedScenes(), (std::vector<std::string>{"Base", "UIScene", "LevelA"}));
  // Scene names are compared with case.
  EXPECT_FALSE(loader->IsSceneLoaded("levela"));
  EXPECT_EQ(builds["UIScene"], 1);
}

TEST_F(Startup, TheRestartButtonStartsTheWholeGameAgain) {
  // Reloading the active level scene alone would leave it without the user-interface scene
  // and the controller in it: the restart starts from the start scene instead.
  AddServicesTemplate();
  engine->Scenes().LoadSceneNow("Start");
  for (int i = 0; i < 3; ++i) engine->Frame();
  SceneLoader* loader = SceneLoader::Instance();
  ASSERT_NE(loader, nullptr);
  loader->LoadGameScene("LevelA");
  for (int i = 0; i < 3; ++i) engine->Frame();
  ASSERT_EQ(LoadedScenes(), (std::vector<std::string>{"Start", "UIScene", "LevelA"}));

  SceneObject* buttonObject = SceneObject::Create("Restart");
  Button* button = buttonObject->AddComponent<Button>();
  buttonObject->AddComponent<RestartSceneButton>();
  button->Click();  // before its first frame the restart button is not listening yet
  engine->Frame();
  // Still one build after a frame, so the early click was dropped and not kept for later.
  EXPECT_EQ(builds["Start"], 1);

  button->Click();
  for (int i = 0; i < 3; ++i) engine->Frame();
  EXPECT_EQ(LoadedScenes(), (std::vector<std::string>{"Start", "UIScene"}));
  EXPECT_EQ(builds["Start"], 2);
  EXPECT_EQ(builds["UIScene"], 2);
  EXPECT_EQ(engine->Scenes().ActiveScene()->Name(), "Start");
  // The loader taken before the restart can still be used, since it sits on the persistent
  // services copy. Only its record of the level was cleared.
  EXPECT_FALSE(loader->LoadedGameSceneName().has_value());
  // One services copy still: the second GameSetup finds it.
  EXPECT_EQ(engine->FindAllActive<ServicesInitializer>().size(), 1u);
}

TEST_F(Startup, TheFrameCounterSmoothsTheUnscaledFrameTime) {
  Screen::SetSize(1080, 1920);
  // At half speed a scaled frame time would settle at 1/120 s, so the expected 1/60 s shows that
  // the scale is ignored.
  Time::SetTimeScale(0.5f);
  MakeScene();
  FPSCounter* counter = SceneObject::Create("fps")->AddComponent<FPSCounter>();
  // Each frame closes a tenth of the remaining gap, so after 300 frames about 0.9^300 of it is
  // left, far below the tolerance.
  engine->Frames(300);
  EXPECT_NEAR(counter->DeltaTime(), 1.0f / 60.0f, 1e-6f);
  ASSERT_EQ(engine->OverlayLabels().size(), 1u);
  const Engine::OverlayLabel& label = engine->OverlayLabels()[0];
  EXPECT_EQ(label.text, "16.7 ms (60 fps)");
  EXPECT_EQ(label.left, 0);
  EXPECT_EQ(label.top, 0);
  EXPECT_EQ(label.width, 1080);
  EXPECT_EQ(label.height, 38);  // 1920 * 2 / 100, in whole pixels
  EXPECT_EQ(label.fontSize, 64);
  EXPECT_EQ(label.color, Color(0, 0, 0.5f, 1));

  // First frame: a tenth of the way from 0.
  Screen::SetSize(800, 601);
  FPSCounter* fresh = SceneObject::Create("fps2")->AddComponent<FPSCounter>();
  engine->Frame();
  // 0.1 / 60 is about 0.00167 s, which the label below shows as 1.7 ms and 600 fps.
  EXPECT_FLOAT_EQ(fresh->DeltaTime(), (1.0f / 60.0f) * 0.1f);
  // The first counter is still drawn, so the new one has index 1. Its height is 601 * 2 / 100 =
  // 12.02, cut to 12.
  EXPECT_EQ(engine->OverlayLabels()[1].height, 12);
  EXPECT_EQ(engine->OverlayLabels()[1].fontSize, 20);
  EXPECT_EQ(engine->OverlayLabels()[1].text, "1.7 ms (600 fps)");
}

TEST(FrameCounterText, RoundsLikeTheGamesNumberFormats) {
  struct Case {
    float value;
    int decimals;
    const char* expected;
  };
  // Ties go away from zero: 0.25 gives 0.3, 2.5 gives 3 and -2.5 gives -3. The value is taken to
  // seven digits first, so 1.05f, stored as about 1.04999995, counts as 1.050000 and gives 1.1. A
  // result of zero carries no minus sign, and a carry may add a digit, as 999.95 becoming 1000.0
  // shows.
  const std::vector<Case> cases = {
      {16.666668f, 1, "16.7"}, {16.65f, 1, "16.7"},  // 16.6499996 as a float; seven digits make it 16.65000
      {1.05f, 1, "1.1"},       {0.25f, 1, "0.3"},   {2.5f, 0, "3"},           {3.5f, 0, "4"},
      {59.5f, 0, "60"},        {59.49f, 0, "59"},   {999.95f, 1, "1000.0"},   {9.96f, 1, "10.0"},
      {0.04f, 1, "0.0"},       {1e-7f, 1, "0.0"},   {123456.7f, 0, "123457"}, {60.00001f, 0, "60"},
      {0.0f, 1, "0.0"},        {-2.5f, 0, "-3"},    {-0.04f, 1, "0.0"},       {1234567.0f, 1, "1234567.0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FPSCounter::FormatFixed(c.value, c.decimals), c.expected) << c.value << " with " << c.decimals;
  EXPECT_EQ(FPSCounter::Label(1.0f / 60.0f), "16.7 ms (60 fps)");
  EXPECT_EQ(FPSCounter::Label(0.05f), "50.0 ms (20 fps)");
}
