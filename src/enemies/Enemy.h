// Placeholder until the real type lands; replace wholesale.
#pragma once

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"

class Enemy : public Behaviour {
 public:
  void StartMove();
  void Stop();
  static void Reflect(TypeBuilder<Enemy>& t) {}
};
