#pragma once
// Alpha and input blocking for a subtree of user-interface elements. Groups multiply their
// alpha and combine their flags down the hierarchy, up to a group that ignores its parents.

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
  bool IgnoreParentGroups() const { return _ignoreParentGroups; }
  void SetIgnoreParentGroups(bool v) { _ignoreParentGroups = v; }

  // What the enabled groups on an object and above it leave for it.
  static float GroupAlpha(const SceneObject* o);
  static bool GroupInteractable(const SceneObject* o);
  static bool GroupBlocksRaycasts(const SceneObject* o);

  static void Reflect(TypeBuilder<CanvasGroup>& t);

 private:
  float _alpha = 1;
  bool _interactable = true;
  bool _blocksRaycasts = true;
  bool _ignoreParentGroups = false;
};
