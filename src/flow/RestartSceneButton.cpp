#include "flow/RestartSceneButton.h"

#include "flow/SceneLoader.h"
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
  // Reloading the active scene alone (the level) would leave it without the user-interface
  // scene and the controller in it: the whole game starts again instead.
  if (SceneLoader* loader = SceneLoader::Instance()) loader->RestartGame();
}

void RestartSceneButton::Reflect(TypeBuilder<RestartSceneButton>&) {}
