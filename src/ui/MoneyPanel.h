#pragma once
// The money counter: counts from the amount before a change to the amount after it.

#include <cstdint>
#include <string>

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Text.h"

class MoneyPanel : public Behaviour {
 public:
  void SetMoney(int64_t value);
  // The amount as the label shows it. Money is kept from run to run and only grows, so a long
  // player's balance must still fit the box: plain decimal up to ten digits, then three
  // significant digits and a unit (12.3B, 789T, Qa, Qi). Cut, never rounded up: the label
  // never shows more than the wallet holds.
  static std::string Format(int64_t value);

  void OnEnable() override;
  void OnDisable() override;
  static void Reflect(TypeBuilder<MoneyPanel>& t);

 private:
  void OnMoneyChanged(int64_t quantity);

  Ref<Text> _label;
};
