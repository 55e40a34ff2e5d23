#include "ui/MoneyPanel.h"

#include <string>

#include "flow/Wallet.h"
#include "foundation/CoroutineHelper.h"

void MoneyPanel::OnEnable() {
  Wallet::MoneyChangedEvent->Subscribe(this, &MoneyPanel::OnMoneyChanged);
  SetMoney(Wallet::Money());
}

void MoneyPanel::OnDisable() { Wallet::MoneyChangedEvent->Unsubscribe(this, &MoneyPanel::OnMoneyChanged); }

void MoneyPanel::OnMoneyChanged(int64_t quantity) {
  int64_t money = Wallet::Money();
  // Quick changes run side by side; the last one started ends last, on the final amount.
  StartRoutine(CoroutineHelper::LongCounter(money - quantity, money, 0.3f, [this](int64_t v) { SetMoney(v); }));
}

void MoneyPanel::SetMoney(int64_t value) { _label->SetText(std::to_string(static_cast<long long>(value))); }

void MoneyPanel::Reflect(TypeBuilder<MoneyPanel>& t) { t.Field("_label", &MoneyPanel::_label); }
REGISTER_COMPONENT(MoneyPanel, "MoneyPanel");
