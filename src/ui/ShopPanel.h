#pragma once
// The shop panel: three tabs (gun skins, beam colours, upgrades), one row per entry of the
// catalogue with its colours or level, its price or state and one button: buy (shut while
// the money is short), use, or nothing more to do. While it is open the level stands still
// (its object's ModalPanel).

#include <string>
#include <vector>

#include "flow/Shop.h"
#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

class ShopPanel;

class ShopRow : public Behaviour {
 public:
  // Fills the row from an entry and the player's state.
  void ShowLook(const ShopCatalog& catalog, const ShopCatalog::Look& look);
  void ShowUpgrade(const ShopCatalog& catalog, const ShopCatalog::Upgrade& upgrade);
  // The row's button: buys the entry or puts it in use.
  void Act();
  const std::string& ItemId() const { return _id; }
  Button* GetButton() const { return _button.Get(); }
  const Text* Detail() const { return _detail.Get(); }
  const Text* ButtonLabel() const { return _buttonLabel.Get(); }
  static void Reflect(TypeBuilder<ShopRow>& t);

  // What an upgrade level does, as the row says it ("take time -15%"), and its amount alone.
  static std::string EffectText(ShopCatalog::Effect effect, float factor);
  static std::string EffectAmount(ShopCatalog::Effect effect, float factor);

 private:
  void SetButton(const std::string& label, bool enabled, Color color);

  Ref<Image> _swatch, _swatch2;
  Ref<Text> _badge;
  Ref<Text> _name;
  Ref<Text> _detail;
  Ref<Button> _button;
  Ref<Image> _buttonImage;
  Ref<Text> _buttonLabel;
  Ref<ShopPanel> _panel;
  std::string _id;
};

class ShopPanel : public Behaviour {
 public:
  enum class Tab { Skins, Beams, Upgrades };

  void OnEnable() override;

  void ShowSkins() { Show(Tab::Skins); }
  void ShowBeams() { Show(Tab::Beams); }
  void ShowUpgrades() { Show(Tab::Upgrades); }
  void Show(Tab tab);
  Tab CurrentTab() const { return _tab; }
  void Close();
  // Buys the entry (or puts an owned look in use) and shows the outcome.
  void Act(const std::string& id);
  // Shows the current tab and the money anew.
  void Refresh();
  const std::vector<Ref<ShopRow>>& Rows() const { return _rows; }
  static void Reflect(TypeBuilder<ShopPanel>& t);

 private:
  std::vector<Ref<ShopRow>> _rows;
  Ref<Text> _money;
  Ref<Image> _skinsTab, _beamsTab, _upgradesTab;
  Ref<Text> _message;  // what the last button did (optional)
  Tab _tab = Tab::Skins;
};
