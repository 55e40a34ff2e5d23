#pragma once
// The shop: gun skins, beam colours and upgrades bought with the wallet's money. The
// catalogue (names, prices, looks, what each upgrade level does) is level data
// (shop/catalog.shop.json); what the player has bought, the skin and colour in use and each
// upgrade's level live in the preference store beside the money, and every purchase takes
// the money and hands over the item in one save. The first skin and the first colour of the
// catalogue are every player's from the start.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/Registry.h"
#include "platform/core/RunScoped.h"
#include "platform/math/Math.h"

struct BeamStyle;
struct GunStyle;

class ShopCatalog : public Asset {
 public:
  static constexpr const char* Path = "shop/catalog.shop.json";
  enum class Kind { Skin, Beam, Upgrade };
  // What an upgrade changes.
  enum class Effect { TakeTime, ThrowSpeed };

  // A skin or a beam colour.
  struct Look {
    std::string id, name;
    Kind kind = Kind::Skin;
    int64_t price = 0;
    std::shared_ptr<const GunStyle> gun;    // skins
    std::shared_ptr<const BeamStyle> beam;  // colours
    // The two colours the shop shows it by (a skin's body and accent, a beam's core and glow).
    Color swatch, swatch2;
  };
  struct UpgradeLevel {
    int64_t price = 0;
    // The take time's or the throw speed's factor at this level.
    float factor = 1;
  };
  struct Upgrade {
    std::string id, name;
    Effect effect = Effect::TakeTime;
    std::vector<UpgradeLevel> levels;  // level 1 first
  };

  // The catalogue of the data folder in use (none, with a logged line, when it cannot be read).
  static std::shared_ptr<ShopCatalog> Current();
  static std::shared_ptr<ShopCatalog> FromData(const DataNode& root, const std::string& path, std::string& error);

  const std::vector<Look>& Skins() const { return _skins; }
  const std::vector<Look>& Beams() const { return _beams; }
  const std::vector<Upgrade>& Upgrades() const { return _upgrades; }
  const Look* FindLook(const std::string& id) const;
  const Upgrade* FindUpgrade(const std::string& id) const;

 private:
  std::vector<Look> _skins, _beams;
  std::vector<Upgrade> _upgrades;
};

class Shop {
 public:
  // Bought skins and colours, comma-separated ids; the skin and the colour in use; an
  // upgrade's level under its prefix and id.
  static constexpr const char* OwnedKey = "ShopOwned";
  static constexpr const char* SkinKey = "GunSkin";
  static constexpr const char* BeamKey = "BeamColour";
  static constexpr const char* UpgradeKeyPrefix = "Upgrade.";

  enum class Result { Done, NotEnoughMoney, AlreadyOwned, MaxLevel, NotOwned, Unknown };

  // Raised after every purchase and change of skin or colour.
  static RunScoped<Event<>> Changed;

  static bool Owns(const ShopCatalog& catalog, const std::string& id);
  // The skin or colour in use: the stored one while it is in the catalogue and owned, else the
  // catalogue's first.
  static const ShopCatalog::Look* Equipped(const ShopCatalog& catalog, ShopCatalog::Kind kind);
  // 0 (none bought) up to the upgrade's number of levels.
  static int UpgradeLevel(const ShopCatalog& catalog, const std::string& id);
  // What the next purchase of `id` costs (a look, or an upgrade's next level); -1 when there
  // is none (owned, at its top level, unknown).
  static int64_t PriceOf(const ShopCatalog& catalog, const std::string& id);

  // Buys a skin or colour (and puts it in use) or an upgrade's next level: the money is
  // taken and the item handed over in one save. Refused without any change when the money
  // is short, the item is owned or at its top level, or unknown.
  static Result TryToBuy(const ShopCatalog& catalog, const std::string& id);
  // Puts an owned skin or colour in use (stored at once).
  static Result TryToEquip(const ShopCatalog& catalog, const std::string& id);

  // Hands the look in use and the upgrades' effects to the player's loadout.
  static void ApplyToPlayer(const ShopCatalog& catalog);
  // The same with the current catalogue; without one the player keeps the data's look and
  // no upgrade.
  static void ApplyToPlayer();

  // Sets upgrade levels outright, without money (report runs with upgrades): "max" for every
  // upgrade at its top level, or "id=level,id=level". False with a one-line reason on an
  // unknown id or a level the upgrade does not have.
  static bool GrantUpgrades(const ShopCatalog& catalog, const std::string& list, std::string& error);
  // Reads such a list into levels by id (every upgrade named, 0 where the list leaves it out).
  static bool ParseUpgrades(const ShopCatalog& catalog, const std::string& list, std::map<std::string, int>& levels,
                            std::string& error);
  // The factors a set of upgrade levels gives (ids missing: level 0).
  static void Factors(const ShopCatalog& catalog, const std::map<std::string, int>& levels, float& takeTime,
                      float& throwSpeed);
};

void RegisterShopAssets();
