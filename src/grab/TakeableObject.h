// Placeholder until the real type lands; replace wholesale.
#pragma once

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"

class TakeableObject : public Behaviour {
 public:
  static void Reflect(TypeBuilder<TakeableObject>& t) {}
};
