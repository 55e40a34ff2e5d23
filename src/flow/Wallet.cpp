#include "flow/Wallet.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/RunScoped.h"
#include "platform/prefs/Prefs.h"

RunScoped<Event<int64_t>> Wallet::MoneyChangedEvent;
RunScoped<int64_t> Wallet::_money(-1);

namespace {
// Decimal text of a signed 64-bit integer, with optional sign and surrounding spaces.
bool ParseDecimal(const std::string& text, int64_t& out) {
  size_t i = 0, n = text.size();
  while (i < n && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  while (n > i && std::isspace(static_cast<unsigned char>(text[n - 1]))) --n;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == n) return false;
  // Accumulate negatively so that the most negative value fits.
  int64_t v = 0;
  for (; i < n; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    if (__builtin_mul_overflow(v, 10, &v) || __builtin_sub_overflow(v, text[i] - '0', &v)) return false;
  }
  if (!negative && v == INT64_MIN) return false;
  out = negative ? v : -v;
  return true;
}
}  // namespace

int64_t Wallet::Money() {
  if (_money.Get() < 0) {
    std::string text = Prefs::GetString(MoneyKey, std::to_string(DefaultMoneyQuantity));
    int64_t v = 0;
    if (!ParseDecimal(text, v) || v < 0) {
      Log::Warning("preferences file " + Prefs::Path() + ": \"" + MoneyKey + "\" holds \"" + text +
                   "\", which is not a balance; the balance reads as 0");
      v = 0;
    }
    _money = v;
  }
  return _money.Get();
}

bool Wallet::TryToAddMoney(int64_t quantity, bool save) {
  int64_t balance = 0;
  // A sum past the 64-bit range is refused like one below 0.
  if (__builtin_add_overflow(Money(), quantity, &balance) || balance < 0) return false;
  _money = balance;
  if (save) Prefs::SetString(MoneyKey, std::to_string(balance));
  MoneyChangedEvent->Invoke(quantity);
  return true;
}

bool Wallet::TryToAddMoney(float quantity, bool save) {
  // Outside the 64-bit range (or not a number) there is no amount to add.
  if (!std::isfinite(quantity) || quantity >= 9.2233720368547758e18f || quantity < -9.2233720368547758e18f)
    return false;
  return TryToAddMoney(static_cast<int64_t>(quantity), save);
}
