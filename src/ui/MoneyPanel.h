#pragma once
// The money counter: counts from the amount before a change to the amount after it.

#include <cstdint>

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Text.h"

class MoneyPanel : public Behaviour {
 public:
  void SetMoney(int64_t value);

  void OnEnable() override;
  void OnDisable() override;
  static void Reflect(TypeBuilder<MoneyPanel>& t);

 private:
  void OnMoneyChanged(int64_t quantity);

  Ref<Text> _label;
};
