#pragma once
// The player's money, kept in the preference store as decimal text. Read on first use and
// cached; the balance never goes below 0.

#include <cstdint>
#include <type_traits>

#include "platform/core/Event.h"
#include "platform/core/RunScoped.h"

class Wallet {
 public:
  static constexpr const char* MoneyKey = "Money";
  static constexpr int64_t DefaultMoneyQuantity = 0;

  // Raised after each accepted change, with the amount added (not the new balance).
  static RunScoped<Event<int64_t>> MoneyChangedEvent;

  static int64_t Money();
  // Adds (or, when negative, takes) money; refuses a change that would leave the balance
  // below 0. With save, the new balance is stored but not flushed.
  static bool TryToAddMoney(int64_t quantity, bool save = true);
  // The float amount is truncated towards zero first.
  static bool TryToAddMoney(float quantity, bool save = true);
  // Other integer types (TryToAddMoney(50)) take the 64-bit path.
  template <class I,
            std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool> && !std::is_same_v<I, int64_t>, int> = 0>
  static bool TryToAddMoney(I quantity, bool save = true) {
    return TryToAddMoney(static_cast<int64_t>(quantity), save);
  }

 private:
  // Negative: not read from the store yet.
  static RunScoped<int64_t> _money;
};
