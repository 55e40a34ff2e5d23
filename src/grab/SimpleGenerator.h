#pragma once
// Scatters copies of randomly chosen item templates around its own position when the level
// starts: each within 3 units, each turned at random, each a child of the generator.

#include <vector>

#include "grab/TakeableObject.h"
#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"

class SimpleGenerator : public Behaviour {
 public:
  static constexpr float Radius = 3.0f;
  // The most items one generator makes: far more than a level can play with.
  static constexpr int MaxCount = 1000;

  void Start() override;
  static void Reflect(TypeBuilder<SimpleGenerator>& t);

 private:
  std::vector<Ref<TakeableObject>> _templates;
  // Compared as a float: a fractional count rounds up.
  float _count = 0;
};
