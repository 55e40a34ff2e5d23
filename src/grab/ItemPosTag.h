#pragma once
// Marks the held position: an item being held flies to this object's position.

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"

class ItemPosTag : public Behaviour {
 public:
  static void Reflect(TypeBuilder<ItemPosTag>&) {}
};
