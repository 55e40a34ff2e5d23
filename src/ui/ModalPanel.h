#pragma once
// A panel that takes the whole screen while it is open (the settings, the pause menu, the
// level map, the credits): the level stands still (game time stops) and the canvases it
// covers (the HUD with its cards and captions) are not drawn, so nothing of the game shows
// over or through it. Its full-screen backdrop takes every touch. Panels opened one after
// another (the pause menu's "Map") hand the stopped time on; the time scale from before
// the first comes back when the last closes.

#include <vector>

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Canvas.h"

class ModalPanel : public Behaviour {
 public:
  void OnEnable() override;
  void OnDisable() override;
  // Whether any modal panel is open.
  static bool AnyOpen();
  static void Reflect(TypeBuilder<ModalPanel>& t);

 private:
  std::vector<Ref<Canvas>> _covers;
  bool _open = false;
};
