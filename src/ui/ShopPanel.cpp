/*
 * Presents the shop catalogue as rows and carries out what their buttons ask. ShopPanel::Refresh
 * walks the entries of the current tab and has one row after another fill itself from Shop and
 * Wallet, each row remembering the id of its entry. A press travels back through ShopRow::Act to
 * ShopPanel::Act, which equips or buys and then refreshes the whole panel, so prices, states and
 * money are read anew each time.
 */
#include "ui/ShopPanel.h"

#include <cmath>

#include "flow/Wallet.h"
#include "ui/MoneyPanel.h"

namespace {
const Color BuyColor(0.27f, 0.78f, 0.42f, 1.0f);
const Color UseColor(0.25f, 0.55f, 0.95f, 1.0f);
const Color ShutColor(0.35f, 0.37f, 0.45f, 1.0f);
const Color TabOn(0.25f, 0.55f, 0.95f, 1.0f);
const Color TabOff(0.3f, 0.32f, 0.42f, 1.0f);
const Color UpgradeSwatch(0.95f, 0.6f, 0.15f, 1.0f);

std::string Money(int64_t amount) { return MoneyPanel::Format(amount); }
}  // namespace

// The factor is a multiplier, with 1 meaning no change: 0.85 on TakeTime gives "-15%", and 1.2 on
// another effect gives "+20%". The sign comes from the effect alone, since fabs drops the
// direction. Rounding is needed because 1 - 0.85 is not exactly 0.15 in floating point.
std::string ShopRow::EffectAmount(ShopCatalog::Effect effect, float factor) {
  const int percent = static_cast<int>(std::lround(std::fabs(1.0f - factor) * 100.0f));
  return (effect == ShopCatalog::Effect::TakeTime ? "-" : "+") + std::to_string(percent) + "%";
}

// An effect other than TakeTime is worded as throw speed, so a further kind of effect needs its
// own wording here and its sign in EffectAmount.
std::string ShopRow::EffectText(ShopCatalog::Effect effect, float factor) {
  return std::string(effect == ShopCatalog::Effect::TakeTime ? "take time " : "throw speed ") +
         EffectAmount(effect, factor);
}

void ShopRow::SetButton(const std::string& label, bool enabled, Color color) {
  if (_buttonLabel) _buttonLabel->SetText(label);
  if (_button) _button->SetInteractable(enabled);
  if (_buttonImage) _buttonImage->SetColor(color);
}

void ShopRow::ShowLook(const ShopCatalog& catalog, const ShopCatalog::Look& look) {
  // Act sends this id to the panel, so it must change together with what the row displays.
  _id = look.id;
  GetObject()->SetActive(true);
  if (_swatch) _swatch->SetColor(look.swatch);
  if (_swatch2) {
    // The same row may have shown an upgrade before, and ShowUpgrade hides the second swatch and
    // fills the badge; both are put back for a look.
    _swatch2->GetObject()->SetActive(true);
    _swatch2->SetColor(look.swatch2);
  }
  if (_badge) _badge->SetText("");
  if (_name) _name->SetText(look.name);
  const ShopCatalog::Look* inUse = Shop::Equipped(catalog, look.kind);
  const int64_t money = Wallet::Money();
  // In use is tested before owned, so that the equipped look gets a shut button and not another
  // "Use".
  if (inUse && inUse->id == look.id) {
    if (_detail) _detail->SetText("In use");
    SetButton("In use", false, ShutColor);
  } else if (Shop::Owns(catalog, look.id)) {
    if (_detail) _detail->SetText("Owned");
    SetButton("Use", true, UseColor);
  } else {
    // With a price of 500 and 320 in the wallet, the detail reads "Needs 180 more" and the "Buy
    // 500" button is shut. Having exactly the price is enough.
    const bool enough = money >= look.price;
    if (_detail) _detail->SetText(enough ? "Price " + Money(look.price) : "Needs " + Money(look.price - money) + " more");
    SetButton("Buy " + Money(look.price), enough, enough ? BuyColor : ShutColor);
  }
}

void ShopRow::ShowUpgrade(const ShopCatalog& catalog, const ShopCatalog::Upgrade& upgrade) {
  _id = upgrade.id;
  GetObject()->SetActive(true);
  const int level = Shop::UpgradeLevel(catalog, upgrade.id);
  const int top = static_cast<int>(upgrade.levels.size());
  if (_swatch) _swatch->SetColor(UpgradeSwatch);
  if (_swatch2) _swatch2->GetObject()->SetActive(false);
  if (_badge) _badge->SetText(std::to_string(level) + "/" + std::to_string(top));
  if (_name) _name->SetText(upgrade.name);
  // Levels count from 1, with 0 for nothing bought, while the vector is indexed from 0: at level
  // 2, levels[1] is in force and levels[2] is the next to buy.
  const float nowFactor = level > 0 ? upgrade.levels[static_cast<size_t>(level - 1)].factor : 1;
  // The return below keeps the later index in range: at level 3 of 3 there is no levels[3]. An
  // upgrade with an empty level list ends here too.
  if (level >= top) {
    if (_detail) _detail->SetText("Top level: " + EffectText(upgrade.effect, nowFactor));
    SetButton("Top", false, ShutColor);
    return;
  }
  const ShopCatalog::UpgradeLevel& next = upgrade.levels[static_cast<size_t>(level)];
  if (_detail)
    _detail->SetText(level > 0 ? "Now " + EffectText(upgrade.effect, nowFactor) + ", next " +
                                     EffectAmount(upgrade.effect, next.factor)
                               : "Next: " + EffectText(upgrade.effect, next.factor));
  const bool enough = Wallet::Money() >= next.price;
  SetButton("Buy " + Money(next.price), enough, enough ? BuyColor : ShutColor);
}

void ShopRow::Act() {
  // A row that has not been filled yet has an empty id, and its button does nothing.
  if (_panel && !_id.empty()) _panel->Act(_id);
}

void ShopRow::Reflect(TypeBuilder<ShopRow>& t) {
  t.Field("_swatch", &ShopRow::_swatch)
      .Field("_swatch2", &ShopRow::_swatch2)
      .Field("_badge", &ShopRow::_badge)
      .Field("_name", &ShopRow::_name)
      .Required()
      .Field("_detail", &ShopRow::_detail)
      .Required()
      .Field("_button", &ShopRow::_button)
      .Required()
      .Field("_buttonImage", &ShopRow::_buttonImage)
      .Field("_buttonLabel", &ShopRow::_buttonLabel)
      .Required()
      .Field("_panel", &ShopRow::_panel)
      .Required()
      .Method("Act", &ShopRow::Act);
}

void ShopPanel::OnEnable() {
  if (_message) _message->SetText("");
  Refresh();
}

void ShopPanel::Show(Tab tab) {
  _tab = tab;
  // The message speaks of the last button pressed, so it is cleared when the tab changes.
  if (_message) _message->SetText("");
  Refresh();
}

void ShopPanel::Refresh() {
  if (_money) _money->SetText(MoneyPanel::Format(Wallet::Money()));
  if (_skinsTab) _skinsTab->SetColor(_tab == Tab::Skins ? TabOn : TabOff);
  if (_beamsTab) _beamsTab->SetColor(_tab == Tab::Beams ? TabOn : TabOff);
  if (_upgradesTab) _upgradesTab->SetColor(_tab == Tab::Upgrades ? TabOn : TabOff);
  std::shared_ptr<ShopCatalog> catalog = ShopCatalog::Current();
  // Serves as the index of the next row to fill and, after the loops, of the first row to hide.
  // Without a catalogue it stays 0 and every row is hidden.
  size_t shown = 0;
  if (catalog) {
    if (_tab == Tab::Upgrades) {
      for (const ShopCatalog::Upgrade& up : catalog->Upgrades())
        if (shown < _rows.size() && _rows[shown]) _rows[shown++]->ShowUpgrade(*catalog, up);
    } else {
      for (const ShopCatalog::Look& look : _tab == Tab::Skins ? catalog->Skins() : catalog->Beams())
        if (shown < _rows.size() && _rows[shown]) _rows[shown++]->ShowLook(*catalog, look);
    }
  }
  for (size_t i = shown; i < _rows.size(); ++i)
    if (_rows[i]) _rows[i]->GetObject()->SetActive(false);
}

void ShopPanel::Act(const std::string& id) {
  std::shared_ptr<ShopCatalog> catalog = ShopCatalog::Current();
  if (!catalog) return;
  const ShopCatalog::Look* look = catalog->FindLook(id);
  // Only an owned look is equipped. Everything else, upgrades included, goes to TryToBuy, because
  // FindLook yields no look for them.
  Shop::Result r = look && Shop::Owns(*catalog, id) ? Shop::TryToEquip(*catalog, id) : Shop::TryToBuy(*catalog, id);
  if (_message) {
    // Falls back from the look's name to the upgrade's, then to the bare id. Results other than
    // Done and NotEnoughMoney leave the message empty.
    const std::string name = look ? look->name : catalog->FindUpgrade(id) ? catalog->FindUpgrade(id)->name : id;
    _message->SetText(r == Shop::Result::Done             ? name + (look ? " is in use" : " upgraded")
                      : r == Shop::Result::NotEnoughMoney ? "Not enough money for " + name
                                                          : "");
  }
  // Needed after a purchase because the money has changed, and with it which of the other Buy
  // buttons are open.
  Refresh();
}

void ShopPanel::Close() { GetObject()->SetActive(false); }

void ShopPanel::Reflect(TypeBuilder<ShopPanel>& t) {
  t.Field("_rows", &ShopPanel::_rows)
      .Field("_money", &ShopPanel::_money)
      .Field("_skinsTab", &ShopPanel::_skinsTab)
      .Field("_beamsTab", &ShopPanel::_beamsTab)
      .Field("_upgradesTab", &ShopPanel::_upgradesTab)
      .Field("_message", &ShopPanel::_message)
      .Method("ShowSkins", &ShopPanel::ShowSkins)
      .Method("ShowBeams", &ShopPanel::ShowBeams)
      .Method("ShowUpgrades", &ShopPanel::ShowUpgrades)
      .Method("Close", &ShopPanel::Close);
}
