#pragma once
// On a click of the button on its object, reloads the active scene on its own: every loaded
// scene is replaced by it, persistent objects stay.

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Button.h"

class RestartSceneButton : public Behaviour {
 public:
  void Start() override;
  void OnDestroy() override;
  static void Reflect(TypeBuilder<RestartSceneButton>& t);

 private:
  void RestartScene();
  Ref<Button> _button;
};
