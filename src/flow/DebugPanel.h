#pragma once
// Buttons for testers: restart, next and previous level, and putting the taken items back.

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"

class DebugPanel : public Behaviour {
 public:
  void Restart();
  void Next();
  void Prev();
  void Restore();

  static void Reflect(TypeBuilder<DebugPanel>& t);
};
