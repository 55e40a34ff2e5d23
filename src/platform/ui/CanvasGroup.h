#pragma once
// Alpha and input blocking for a subtree of user-interface elements.

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"

class CanvasGroup : public Behaviour {
 public:
  float Alpha() const { return _alpha; }
  void SetAlpha(float a) { _alpha = a < 0 ? 0 : (a > 1 ? 1 : a); }
  bool Interactable() const { return _interactable; }
  void SetInteractable(bool v) { _interactable = v; }
  bool BlocksRaycasts() const { return _blocksRaycasts; }
  void SetBlocksRaycasts(bool v) { _blocksRaycasts = v; }
  static void Reflect(TypeBuilder<CanvasGroup>& t);

 private:
  float _alpha = 1;
  bool _interactable = true;
  bool _blocksRaycasts = true;
};
