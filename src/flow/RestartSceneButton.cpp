#include "flow/RestartSceneButton.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"

void RestartSceneButton::Start() {
  Button* button = GetComponent<Button>();
  if (!button) {
    Log::Error("RestartSceneButton on " + GetObject()->Path() + ": the object has no Button");
    return;
  }
  _button.Reset(button);
  button->onClick.Subscribe(this, &RestartSceneButton::RestartScene);
}

void RestartSceneButton::OnDestroy() {
  if (Button* b = _button.Get()) b->onClick.Unsubscribe(this, &RestartSceneButton::RestartScene);
}

void RestartSceneButton::RestartScene() {
  SceneManager& scenes = Engine::Current().Scenes();
  if (Scene* active = scenes.ActiveScene()) scenes.LoadScene(active->BuildIndex());
}

void RestartSceneButton::Reflect(TypeBuilder<RestartSceneButton>&) {}
REGISTER_COMPONENT(RestartSceneButton, "RestartSceneButton");
