#include "ui/MoneyPanel.h"

#include <iterator>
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

std::string MoneyPanel::Format(int64_t value) {
  // The magnitude as unsigned, so the most negative amount has one too.
  const uint64_t v = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::string out = value < 0 ? "-" : "";
  // Plain decimal while it fits the box (ten digits, and a sign).
  if (v < 10000000000ull) return out + std::to_string(static_cast<unsigned long long>(v));
  static const char* const kUnits[] = {"B", "T", "Qa", "Qi"};
  uint64_t unit = 1000000000;
  size_t u = 0;
  while (u + 1 < std::size(kUnits) && v / 1000 >= unit) {
    unit *= 1000;
    ++u;
  }
  const uint64_t whole = v / unit;
  out += std::to_string(static_cast<unsigned long long>(whole));
  if (whole < 100) {
    // Enough decimals for three significant digits.
    const uint64_t step = whole < 10 ? unit / 100 : unit / 10;
    const uint64_t fraction = (v - whole * unit) / step;
    std::string decimals = std::to_string(static_cast<unsigned long long>(fraction));
    decimals.insert(0, (whole < 10 ? 2 : 1) - decimals.size(), '0');
    out += "." + decimals;
  }
  return out + kUnits[u];
}

void MoneyPanel::SetMoney(int64_t value) { _label->SetText(Format(value)); }

void MoneyPanel::Reflect(TypeBuilder<MoneyPanel>& t) { t.Field("_label", &MoneyPanel::_label).Required(); }
