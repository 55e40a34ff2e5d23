// Placeholder until the real type lands; replace wholesale.
#pragma once

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"

class Taker : public Behaviour {
 public:
  void ResetTakenData() {}
  static void Reflect(TypeBuilder<Taker>& t) {}
};
