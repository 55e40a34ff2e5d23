#pragma once
// Shows the number of the level being played (the first level is 1).

#include <string>

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Text.h"

class LevelNumberPanel : public Behaviour {
 public:
  void UpdateLabel();

  void Start() override;
  void OnDestroy() override;
  static void Reflect(TypeBuilder<LevelNumberPanel>& t);

 private:
  Ref<Text> _label;
  // "{0}" stands for the level number.
  std::string _template = "{0}";
};
