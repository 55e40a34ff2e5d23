#pragma once
// A small game world for tests of the level flow: the user-interface scene with the level
// loader and the controller, and level scenes described in code that count their builds.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "flow/LevelLoader.h"
#include "flow/Progress.h"
#include "grab/Taker.h"
#include "kit/FieldConfig.h"
#include "kit/TestEngine.h"

struct LevelWorld {
  // Registers the level scenes and opens "UIScene" (so the scene loader requests nothing).
  void Build(Engine& engine, const std::vector<std::optional<std::string>>& names) {
    for (const auto& n : names)
      if (n && !n->empty()) {
        std::string name = *n;
        engine.Scenes().RegisterScene(name, [this, name](Scene&, std::string&) {
          ++builds[name];
          SceneObject::Create(name + " root");
          return true;
        });
      }
    Scene* ui = engine.Scenes().CreateScene("UIScene");
    engine.Scenes().SetActiveScene(ui);
    sequence = std::make_shared<SceneSequence>();
    sequence->SetSceneNames(names);
    sequence->SetAssetPath("levels/sequence.json");
    SceneObject* hint = SceneObject::Create("StartHint");
    hint->SetActive(false);
    startHint.Reset(hint);
    SceneObject* surface = SceneObject::Create("TouchSurface");
    taker = surface->AddComponent<Taker>();
    cfg::Set(taker, "_text", cfg::RefTo(hint));
    // The loader waits for its first frame, so the test can look before it starts.
    loaderObject = SceneObject::Create("LevelLoader");
    loaderObject->SetActive(false);
    loader = loaderObject->AddComponent<LevelLoader>();
    loader->SetSceneSequence(sequence);
    // Only counted: a handler that reads a negative index back refills the cache from the store.
    Progress::LevelChanged->Subscribe([this] { ++announced; });
  }
  void StartLoader() { loaderObject->SetActive(true); }

  // The level scene loaded now, or empty.
  std::string LoadedLevel(Engine& engine) const {
    std::string found;
    for (int i = 0; i < engine.Scenes().SceneCount(); ++i) {
      const std::string& n = engine.Scenes().GetSceneAt(i)->Name();
      if (n != "UIScene") found = n;
    }
    return found;
  }
  // The controller's Init has run since the hint was last hidden.
  bool InitRan() const { return startHint && startHint->ActiveSelf(); }
  void HideHint() { startHint->SetActive(false); }

  std::shared_ptr<SceneSequence> sequence;
  Ref<SceneObject> startHint;
  Taker* taker = nullptr;
  SceneObject* loaderObject = nullptr;
  LevelLoader* loader = nullptr;
  std::map<std::string, int> builds;
  int announced = 0;
};
