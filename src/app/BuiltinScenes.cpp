/*
 * Supplies two scenes and a services template built in code wherever the data has none. Scenes are
 * checked by looking for a JSON file in the data folder, the template by asking the engine's
 * template store, so data sources must be installed before InstallBuiltinContent runs.
 */
#include "BuiltinScenes.h"

#include <sys/stat.h>

#include "flow/FPSCounter.h"
#include "flow/GameSetup.h"
#include "flow/RestartSceneButton.h"
#include "flow/SceneLoader.h"
#include "flow/ServicesInitializer.h"
#include "platform/core/Engine.h"
#include "platform/ui/Button.h"

namespace {

bool HasSceneFile(const std::string& dataDir, const std::string& scene) {
  // Without this, an empty folder name would make the path start at the file system's root.
  if (dataDir.empty()) return false;
  struct stat st;
  // Only existence is tested, so a file with broken content still keeps the built-in scene out.
  return ::stat((dataDir + "/scenes/" + scene + ".json").c_str(), &st) == 0;
}

void RegisterUnlessInData(Engine& engine, const std::string& dataDir, const std::string& name, SceneBuilder build) {
  if (HasSceneFile(dataDir, name)) return;
  engine.Scenes().RegisterScene(name, std::move(build));
}

}  // namespace

void InstallBuiltinContent(Engine& engine, const std::string& dataDir) {
  RegisterUnlessInData(engine, dataDir, StartSceneName, [](Scene&, std::string&) {
    SceneObject::Create("GameSetup")->AddComponent<GameSetup>();
    return true;
  });
  RegisterUnlessInData(engine, dataDir, "UIScene", [](Scene&, std::string&) {
    SceneObject* canvas = SceneObject::Create("Canvas");
    SceneObject::Create("FrameCounter", canvas->GetTransform())->AddComponent<FPSCounter>();
    SceneObject* restart = SceneObject::Create("RestartButton", canvas->GetTransform());
    restart->AddComponent<Button>();
    restart->AddComponent<RestartSceneButton>();
    return true;
  });
  // An empty result means no source offers a template at this path yet.
  if (engine.Templates().LoadAll(ServicesInitializer::ResourcePath).empty()) {
    SceneObject* services = engine.Templates().CreatePrototype("Services");
    services->AddComponent<ServicesInitializer>();
    services->AddComponent<SceneLoader>();
    engine.Templates().AddResource(ServicesInitializer::ResourcePath, services);
  }
}
