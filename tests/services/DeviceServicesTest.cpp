/*
 * Checks three device services through a test engine: vibration pulses governed by a stored
 * setting, events raised on pause and resume, and the list of cameras. The camera tests add
 * cameras with a LayerCamera, run a frame so that they register, and compare the base camera's
 * stack with the overlay list that CameraService keeps. That list outlives any one base camera,
 * which is how a later base gets overlays registered before it.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "kit/TestEngine.h"
#include "platform/core/Application.h"
#include "platform/core/Registry.h"
#include "platform/device/Vibration.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/Camera.h"
#include "services/ApplicationPauseListener.h"
#include "services/CameraService.h"
#include "services/LayerCamera.h"
#include "services/VibrationService.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Vibration

struct StoredSetting {
  const char* label;
  // When false nothing is written to Prefs, and value is ignored.
  bool stored;
  int value;
  bool enabled;
};
void PrintTo(const StoredSetting& s, std::ostream* os) { *os << s.label; }

class VibrationSetting : public EngineTest, public ::testing::WithParamInterface<StoredSetting> {};

TEST_P(VibrationSetting, StoredValueDecidesWhetherPopPulses) {
  const StoredSetting& c = GetParam();
  // Has to come before the service is created, so that it finds the stored value when it starts.
  if (c.stored) Prefs::SetInt("VibrationEnabled", c.value);
  MakeScene();
  VibrationService* v = VibrationService::Instance();
  engine->Frame();
  EXPECT_TRUE(Vibration::Initialized());
  EXPECT_EQ(v->IsEnabled(), c.enabled);
  v->Pop();
  v->Pop();
  EXPECT_EQ(Vibration::PopCount(), c.enabled ? 2 : 0);
}

// Only a stored 1 means on, and so does no stored value at all. Other numbers, such as 2 or -1,
// count as off instead of as true.
INSTANTIATE_TEST_SUITE_P(Services, VibrationSetting,
                         ::testing::Values(StoredSetting{"FreshInstall", false, 0, true},
                                           StoredSetting{"One", true, 1, true}, StoredSetting{"Zero", true, 0, false},
                                           StoredSetting{"Two", true, 2, false},
                                           StoredSetting{"Negative", true, -1, false}),
                         [](const auto& info) { return std::string(info.param.label); });

using VibrationServiceTest = EngineTest;

TEST_F(VibrationServiceTest, SwitchingOffStoresZeroAndSilencesPopUntilSwitchedOn) {
  MakeScene();
  VibrationService* v = VibrationService::Instance();
  engine->Frame();
  v->SetVibrationEnabled(false);
  v->Pop();
  EXPECT_FALSE(v->IsEnabled());
  // The default of -5 is never stored by the service, so reading 0 proves that the setting was
  // written and is not just absent.
  EXPECT_EQ(Prefs::GetInt("VibrationEnabled", -5), 0);
  EXPECT_EQ(Vibration::PopCount(), 0);

  v->SetVibrationEnabled(true);
  v->Pop();
  EXPECT_EQ(Prefs::GetInt("VibrationEnabled", -5), 1);
  EXPECT_EQ(Vibration::PopCount(), 1);
}

// ---------------------------------------------------------------------------------------------
// Pause listener

using PauseListenerTest = EngineTest;

TEST_F(PauseListenerTest, PauseAndResumeRaiseTheirOwnEvent) {
  MakeScene();
  std::vector<std::string> seen;
  ApplicationPauseListener* l = ApplicationPauseListener::Instance();
  l->Paused.Subscribe([&] { seen.push_back("paused"); });
  l->Resumed.Subscribe([&] { seen.push_back("resumed"); });
  // No frame runs between these calls, so the listener has to raise its events from within
  // SetPaused.
  Application::SetPaused(true);
  Application::SetPaused(false);
  Application::SetPaused(true);
  EXPECT_EQ(seen, (std::vector<std::string>{"paused", "resumed", "paused"}));
  EXPECT_EQ(l->GetObject()->Name(), "ApplicationPauseListener");
}

// ---------------------------------------------------------------------------------------------
// Camera registry

class CameraServiceTest : public EngineTest {
 protected:
  // A camera with a LayerCamera on its object, the way level data places them.
  Camera* AddCamera(const std::string& name, CameraRenderType type) {
    SceneObject* o = SceneObject::Create(name);
    Camera* cam = o->AddComponent<Camera>();
    cam->SetRenderType(type);
    // The LayerCamera is what registers the camera with CameraService; a Camera alone stays
    // unknown to it.
    auto* layer = o->AddComponent<LayerCamera>();
    // _camera left out of the data: the loader fills it from the same object.
    Registry::Get().Of<LayerCamera>()->FindField("_camera")->FillFromSameObject(layer, o);
    return cam;
  }
  using Stack = std::vector<Camera*>;
};

TEST_F(CameraServiceTest, OverlaysJoinTheBaseStackInRegistrationOrderWhicheverRegistersFirst) {
  MakeScene("UI");
  Camera* ui1 = AddCamera("UI Camera 1", CameraRenderType::Overlay);
  Camera* ui2 = AddCamera("UI Camera 2", CameraRenderType::Overlay);
  engine->Frame();
  CameraService* service = CameraService::Instance();
  // With only overlays registered there is no main camera yet, but they are remembered in order
  // for the base that comes later.
  EXPECT_EQ(service->Main(), nullptr);
  EXPECT_EQ(service->OverlayCameras(), (Stack{ui1, ui2}));

  // The UI scene stays loaded beside this one, so its overlays are still alive when the base
  // registers.
  MakeScene("Level");
  Camera* base = AddCamera("Main Camera", CameraRenderType::Base);
  engine->Frame();
  EXPECT_EQ(service->Main(), base);
  EXPECT_EQ(base->CameraStack(), (Stack{ui1, ui2}));

  // With a base present, a new overlay goes straight to the end of its stack.
  Camera* late = AddCamera("Late Overlay", CameraRenderType::Overlay);
  engine->Frame();
  EXPECT_EQ(base->CameraStack(), (Stack{ui1, ui2, late}));
}

TEST_F(CameraServiceTest, OverlayUnloadedWithItsSceneLeavesStackAndList) {
  Scene* ui = MakeScene("UI");
  Camera* base = AddCamera("Main Camera", CameraRenderType::Base);
  Camera* keep = AddCamera("UI Overlay", CameraRenderType::Overlay);
  MakeScene("Level");
  AddCamera("Level Overlay", CameraRenderType::Overlay);
  engine->Frame();
  CameraService* service = CameraService::Instance();
  // Confirms that both overlays joined the base across scenes; otherwise the check after the
  // unload could pass without a removal.
  ASSERT_EQ(base->CameraStack().size(), 2u);

  // The UI scene is made active first, so that the scene being unloaded is not the active one.
  engine->Scenes().SetActiveScene(ui);
  engine->Scenes().UnloadSceneAsync("Level");
  // Unloading is asynchronous; these frames let it finish and let the level's overlay leave both
  // lists.
  engine->Frames(2);
  EXPECT_EQ(base->CameraStack(), (Stack{keep}));
  EXPECT_EQ(service->OverlayCameras(), (Stack{keep}));
}

TEST_F(CameraServiceTest, NewBaseAfterRemovalGetsEveryRegisteredOverlay) {
  MakeScene();
  Camera* oldBase = AddCamera("Old Base", CameraRenderType::Base);
  Camera* o1 = AddCamera("Overlay 1", CameraRenderType::Overlay);
  Camera* o2 = AddCamera("Overlay 2", CameraRenderType::Overlay);
  engine->Frame();
  CameraService* service = CameraService::Instance();

  // Removing a camera nobody registered finds nothing.
  SceneObject* stray = SceneObject::Create("Stray");
  Camera* strayCam = stray->AddComponent<Camera>();
  strayCam->SetRenderType(CameraRenderType::Overlay);
  // This camera has no LayerCamera and was never registered, so removing it must leave the others
  // and their order alone.
  service->Remove(strayCam);
  EXPECT_EQ(service->OverlayCameras(), (Stack{o1, o2}));

  // Destroying the object takes the base out of the service by the next frame, while the overlay
  // list stays as the source for the next base's stack.
  engine->Destroy(oldBase->GetObject());
  engine->Frame();
  EXPECT_EQ(service->Main(), nullptr);
  EXPECT_EQ(service->OverlayCameras(), (Stack{o1, o2}));

  Camera* newBase = AddCamera("New Base", CameraRenderType::Base);
  engine->Frame();
  EXPECT_EQ(service->Main(), newBase);
  EXPECT_EQ(newBase->CameraStack(), (Stack{o1, o2}));
}

TEST_F(CameraServiceTest, RemovingTheBaseKeepsItsStack) {
  MakeScene();
  Camera* base = AddCamera("Base", CameraRenderType::Base);
  Camera* overlay = AddCamera("Overlay", CameraRenderType::Overlay);
  engine->Frame();
  CameraService* service = CameraService::Instance();
  // Called directly, with the object left alive, so the old base can still be inspected: the
  // service forgets it as main camera but does not empty its stack.
  service->Remove(base);
  EXPECT_EQ(service->Main(), nullptr);
  EXPECT_EQ(base->CameraStack(), (Stack{overlay}));
  EXPECT_EQ(service->OverlayCameras(), (Stack{overlay}));
}

}  // namespace
