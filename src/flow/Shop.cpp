/*
 * Turns the catalogue file into checked skins, beams and upgrades, then answers what is owned,
 * what is in use and what the next purchase costs. Loading runs from LoadCatalog through FromData
 * to ReadLook and ReadUpgrade, and the first problem found rejects the whole catalogue. Nothing
 * about the player is cached here: every query reads the preference store again and checks it
 * against the catalogue passed in. Purchases and changes of look write the preferences first, then
 * rebuild the loadout from them, then raise Changed. Current depends on the loader that
 * RegisterShopAssets gives to the asset store.
 */
#include "flow/Shop.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "flow/Wallet.h"
#include "grab/Loadout.h"
#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/core/TextList.h"
#include "platform/data/DataFile.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/Material.h"

RunScoped<Event<>> Shop::Changed;

namespace {

// Ids go into a comma-separated preference entry and into preference keys.
bool ValidId(const std::string& id) {
  // A comma inside an id would split it in two when OwnedIds reads the stored list back, so the
  // allowed characters leave it out.
  if (id.empty() || id.size() > 40) return false;
  for (char c : id)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
      return false;
  return true;
}

// Reads one entry of the catalogue; the first problem ends it, named with its place.
class EntryReader {
 public:
  // The node and the error text are held by reference, so both must outlive the reader. Readers of
  // nested nodes share one error text, which has to be empty at the start.
  EntryReader(const DataNode& node, std::string where, std::string& error)
      : _node(node), _where(std::move(where)), _error(error) {}

  // Returns false in every case, so a caller can report and give up in one statement. With the
  // place "p: skins[1]" and the field "price", a missing value reads "p: skins[1].price: missing".
  bool Fail(const std::string& field, const std::string& what) {
    // Only the first message is kept; later failures still return false but do not overwrite it.
    if (_error.empty()) _error = _where + (field.empty() ? "" : "." + field) + ": " + what;
    return false;
  }
  bool Ok() const { return _error.empty(); }
  // Null means the problem is already reported. Price and ColourOf take that null and just return
  // false, so calls can be nested without a check between them.
  const DataNode* Need(const std::string& field) {
    const DataNode* v = _node.Get(field);
    if (!v) Fail(field, "missing");
    return v;
  }
  // Run before the fields are fetched, so a misspelt "prise" is named as unknown instead of
  // "price" being called missing.
  bool OnlyKeys(std::initializer_list<const char*> allowed) {
    for (const std::string& key : _node.Keys())
      if (std::find_if(allowed.begin(), allowed.end(), [&key](const char* a) { return key == a; }) == allowed.end())
        return Fail(key, "unknown field");
    return true;
  }
  bool String(const std::string& field, std::string& out) {
    const DataNode* v = Need(field);
    if (!v) return false;
    if (!v->Is(DataNode::Kind::String) || v->AsString().empty()) return Fail(field, "expected a text");
    out = v->AsString();
    return true;
  }
  bool Price(const DataNode* v, const std::string& field, int64_t& out) {
    if (!v) return false;
    // The kind is tested first, so the number is only read from a node that is one. Zero passes
    // here; callers that need a real price test for it themselves.
    if (!v->Is(DataNode::Kind::Number) || !v->IsInteger() || v->AsInt() < 0 || v->AsInt() > 1000000000)
      return Fail(field, "expected a whole number of money from 0 to 1000000000");
    out = v->AsInt();
    return true;
  }
  bool ColourOf(const DataNode* v, const std::string& field, Color& out) {
    if (!v) return false;
    // Anything but an array counts as length 0, which the 3-or-4 test refuses, so the loop never
    // writes past the four slots of c.
    size_t n = v->Is(DataNode::Kind::Array) ? v->Size() : 0;
    // Alpha starts at 1, so [0.2, 0.4, 1] becomes an opaque (0.2, 0.4, 1, 1).
    float c[4] = {0, 0, 0, 1};
    bool ok = n == 3 || n == 4;
    for (size_t i = 0; ok && i < n; ++i) {
      ok = v->At(i).Is(DataNode::Kind::Number) && v->At(i).AsNumber() >= 0 && v->At(i).AsNumber() <= 1;
      if (ok) c[i] = static_cast<float>(v->At(i).AsNumber());
    }
    if (!ok) return Fail(field, "expected a colour [r, g, b] or [r, g, b, a], each from 0 to 1");
    out = Color(c[0], c[1], c[2], c[3]);
    return true;
  }
  bool Colour(const std::string& field, Color& out) { return ColourOf(Need(field), field, out); }
  // A [start, end] pair of colours.
  bool Pair(const std::string& field, Color& start, Color& end) {
    const DataNode* v = Need(field);
    if (!v) return false;
    if (!v->Is(DataNode::Kind::Array) || v->Size() != 2) return Fail(field, "expected [start colour, end colour]");
    return ColourOf(&v->At(0), field + "[0]", start) && ColourOf(&v->At(1), field + "[1]", end);
  }
  bool MaterialAt(const std::string& field, std::shared_ptr<Material>& out) {
    std::string path;
    if (!String(field, path)) return false;
    std::string why;
    out = AssetStore::Load<Material>(path, why);
    if (!out) return Fail(field, "no material " + path + " (" + AssetStore::WithoutPath(why, path) + ")");
    return true;
  }
  const DataNode& Node() const { return _node; }

 private:
  const DataNode& _node;
  std::string _where;
  std::string& _error;
};

bool ReadLook(const DataNode& node, ShopCatalog::Kind kind, const std::string& where, ShopCatalog::Look& look,
              std::string& error) {
  EntryReader r(node, where, error);
  // The kind must be settled before OnlyKeys asks the node for its keys.
  if (!node.Is(DataNode::Kind::Object)) return r.Fail("", "expected an object");
  if (kind == ShopCatalog::Kind::Skin) {
    if (!r.OnlyKeys({"id", "name", "price", "body", "accent", "glow"})) return false;
  } else if (!r.OnlyKeys({"id", "name", "price", "core", "glow", "sparks", "halo"})) {
    return false;
  }
  look.kind = kind;
  if (!r.String("id", look.id) || !r.String("name", look.name) || !r.Price(r.Need("price"), "price", look.price))
    return false;
  if (!ValidId(look.id)) return r.Fail("id", "expected letters, digits, '_' or '-' (at most 40)");
  if (kind == ShopCatalog::Kind::Skin) {
    auto gun = std::make_shared<GunStyle>();
    // A missing glow is reported here, ahead of any trouble with the materials, because the first
    // message stands. The null itself is only acted on at the end of the next condition.
    const DataNode* glow = r.Need("glow");
    if (!r.MaterialAt("body", gun->body) || !r.MaterialAt("accent", gun->accent) || !glow) return false;
    if (!glow->Is(DataNode::Kind::Object)) return r.Fail("glow", "expected {\"idle\", \"taking\", \"holding\"} colours");
    EntryReader g(*glow, where + ".glow", error);
    if (!g.OnlyKeys({"idle", "taking", "holding"}) || !g.Colour("idle", gun->idleGlow) ||
        !g.Colour("taking", gun->takingGlow) || !g.Colour("holding", gun->holdingGlow))
      return false;
    // Reading through body and accent is possible because MaterialAt fails on a null material. The
    // swatches are taken at load time and do not follow later changes to the materials.
    look.swatch = gun->body->color;
    look.swatch2 = gun->accent->color;
    look.gun = gun;
  } else {
    auto beam = std::make_shared<BeamStyle>();
    if (!r.Pair("core", beam->coreStart, beam->coreEnd) || !r.Pair("glow", beam->glowStart, beam->glowEnd) ||
        !r.Pair("sparks", beam->sparks, beam->sparksEnd) || !r.Colour("halo", beam->halo))
      return false;
    // The core's deep end colour, with its pale start in the corner.
    look.swatch = Color(beam->coreEnd.r, beam->coreEnd.g, beam->coreEnd.b, 1);
    // Alpha is forced to 1 for both swatches, so a core colour of [0, 0.4, 1, 0.3] is still shown
    // opaque.
    look.swatch2 = Color(beam->coreStart.r, beam->coreStart.g, beam->coreStart.b, 1);
    look.beam = beam;
  }
  return true;
}

bool ReadUpgrade(const DataNode& node, const std::string& where, ShopCatalog::Upgrade& up, std::string& error) {
  EntryReader r(node, where, error);
  if (!node.Is(DataNode::Kind::Object)) return r.Fail("", "expected an object");
  if (!r.OnlyKeys({"id", "name", "effect", "levels"})) return false;
  std::string effect;
  if (!r.String("id", up.id) || !r.String("name", up.name) || !r.String("effect", effect)) return false;
  if (!ValidId(up.id)) return r.Fail("id", "expected letters, digits, '_' or '-' (at most 40)");
  if (effect == "takeTime")
    up.effect = ShopCatalog::Effect::TakeTime;
  else if (effect == "throwSpeed")
    up.effect = ShopCatalog::Effect::ThrowSpeed;
  else
    return r.Fail("effect", "expected \"takeTime\" or \"throwSpeed\", not \"" + effect + "\"");
  const DataNode* levels = r.Need("levels");
  if (!levels) return false;
  // The limit of 5 also keeps every level a single digit, which ParseUpgrades relies on.
  if (!levels->Is(DataNode::Kind::Array) || levels->Size() < 1 || levels->Size() > 5)
    return r.Fail("levels", "expected a list of 1 to 5 levels");
  const bool faster = up.effect == ShopCatalog::Effect::TakeTime;
  for (size_t i = 0; i < levels->Size(); ++i) {
    const std::string at = where + ".levels[" + std::to_string(i) + "]";
    EntryReader l(levels->At(i), at, error);
    if (!levels->At(i).Is(DataNode::Kind::Object)) return l.Fail("", "expected {\"price\": N, \"factor\": X}");
    ShopCatalog::UpgradeLevel level;
    if (!l.OnlyKeys({"price", "factor"}) || !l.Price(l.Need("price"), "price", level.price)) return false;
    // Price accepts 0 for the sake of the first look, so upgrade levels need this test of their
    // own.
    if (level.price == 0) return l.Fail("price", "an upgrade is never free");
    const DataNode* f = l.Need("factor");
    if (!f) return false;
    // Anything that is not a number becomes NaN. NaN fails every comparison, so the range tests
    // below must stay in their negated form to refuse it.
    const double x = f->Is(DataNode::Kind::Number) ? f->AsNumber() : std::nan("");
    // Each level must do more than the one before, within what the game's levels can take.
    const double before = up.levels.empty() ? 1.0 : up.levels.back().factor;
    // A smaller factor means a quicker take, so the factors have to fall: 0.8 then 0.6 passes,
    // while 0.8 then 0.9 is refused as not below 0.80.
    if (faster && !(x >= 0.2 && x < before))
      return l.Fail("factor", "expected a take-time factor from 0.2 to below " + std::to_string(before).substr(0, 4));
    // Throw speed goes the other way: 1.2 then 1.5 passes, and a level at exactly 3 leaves no room
    // for another after it.
    if (!faster && !(x > before && x <= 3))
      return l.Fail("factor", "expected a throw-speed factor above " + std::to_string(before).substr(0, 4) + " up to 3");
    level.factor = static_cast<float>(x);
    up.levels.push_back(level);
  }
  return true;
}

// The parsed document is gone once this returns. That works because the catalogue keeps its own
// strings, numbers and shared pointers, and no reference to a node.
std::shared_ptr<Asset> LoadCatalog(const std::string& fullPath, const std::string& path, std::string& error) {
  std::string parseError;
  std::unique_ptr<DataDocument> doc = ParseDataFile(fullPath, parseError);
  if (!doc) {
    error = path + ": " + parseError;
    return nullptr;
  }
  auto catalog = ShopCatalog::FromData(doc->Root(), path, error);
  if (catalog) catalog->SetAssetPath(path);
  return catalog;
}

// Empty pieces are dropped, so a stray comma in the stored text does not count as an id.
std::vector<std::string> OwnedIds() {
  std::vector<std::string> ids;
  for (std::string& id : SplitList(Prefs::GetString(Shop::OwnedKey)))
    if (!id.empty()) ids.push_back(std::move(id));
  return ids;
}

// Every kind other than Skin ends up at the beam key, Kind::Upgrade included, so pass only the
// kind of a look. LooksOf splits the same way, and the two must agree.
const char* EquipKey(ShopCatalog::Kind kind) { return kind == ShopCatalog::Kind::Skin ? Shop::SkinKey : Shop::BeamKey; }

const std::vector<ShopCatalog::Look>& LooksOf(const ShopCatalog& catalog, ShopCatalog::Kind kind) {
  return kind == ShopCatalog::Kind::Skin ? catalog.Skins() : catalog.Beams();
}

}  // namespace

// Fills a local catalogue and returns it only when every entry has passed, so callers get either a
// complete one or null with the reason in error.
std::shared_ptr<ShopCatalog> ShopCatalog::FromData(const DataNode& root, const std::string& path, std::string& error) {
  error.clear();
  if (!root.Is(DataNode::Kind::Object)) {
    error = path + ": expected an object with \"skins\", \"beams\" and \"upgrades\"";
    return nullptr;
  }
  // The "about" field is accepted but not read.
  for (const std::string& key : root.Keys())
    if (key != "about" && key != "skins" && key != "beams" && key != "upgrades") {
      error = path + ": " + key + ": unknown field";
      return nullptr;
    }
  auto catalog = std::make_shared<ShopCatalog>();
  std::set<std::string> ids;
  // One set covers skins, beams and upgrades, because FindLook, PriceOf and TryToBuy are given a
  // bare id without its kind. A shared id would hide the later entry from them.
  auto unique = [&](const std::string& id, const std::string& where) {
    if (ids.insert(id).second) return true;
    error = where + ".id: \"" + id + "\" is used twice";
    return false;
  };
  for (Kind kind : {Kind::Skin, Kind::Beam}) {
    const char* name = kind == Kind::Skin ? "skins" : "beams";
    const DataNode* list = root.Get(name);
    if (!list || !list->Is(DataNode::Kind::Array) || list->Size() == 0) {
      error = path + ": " + name + ": expected a list of at least one entry (the first is every player's)";
      return nullptr;
    }
    std::vector<Look>& to = kind == Kind::Skin ? catalog->_skins : catalog->_beams;
    for (size_t i = 0; i < list->Size(); ++i) {
      const std::string where = path + ": " + name + "[" + std::to_string(i) + "]";
      Look look;
      if (!ReadLook(list->At(i), kind, where, look, error) || !unique(look.id, where)) return nullptr;
      // Equipped falls back to the first entry, and Owns treats a price of 0 as owned. Together
      // they guarantee that the fallback is a look the player has.
      if (i == 0 && look.price != 0) {
        error = where + ".price: the first is every player's from the start, so its price is 0";
        return nullptr;
      }
      // A second free look would count as owned by everyone without ever being bought.
      if (i > 0 && look.price == 0) {
        error = where + ".price: only the first is free";
        return nullptr;
      }
      to.push_back(std::move(look));
    }
  }
  const DataNode* upgrades = root.Get("upgrades");
  // Unlike the looks, the list of upgrades may be empty, but it has to be there.
  if (!upgrades || !upgrades->Is(DataNode::Kind::Array)) {
    error = path + ": upgrades: expected a list";
    return nullptr;
  }
  std::set<Effect> effects;
  for (size_t i = 0; i < upgrades->Size(); ++i) {
    const std::string where = path + ": upgrades[" + std::to_string(i) + "]";
    Upgrade up;
    if (!ReadUpgrade(upgrades->At(i), where, up, error) || !unique(up.id, where)) return nullptr;
    // Two upgrades of one effect would multiply past the bounds each level keeps to.
    if (!effects.insert(up.effect).second) {
      error = where + ".effect: another upgrade has this effect already";
      return nullptr;
    }
    catalog->_upgrades.push_back(std::move(up));
  }
  return catalog;
}

std::shared_ptr<ShopCatalog> ShopCatalog::Current() { return AssetStore::Load<ShopCatalog>(Path); }

// The pointer leads into the catalogue's own vector, so it is valid only while the caller keeps
// that catalogue alive.
const ShopCatalog::Look* ShopCatalog::FindLook(const std::string& id) const {
  for (const std::vector<Look>* list : {&_skins, &_beams})
    for (const Look& l : *list)
      if (l.id == id) return &l;
  return nullptr;
}

const ShopCatalog::Upgrade* ShopCatalog::FindUpgrade(const std::string& id) const {
  for (const Upgrade& u : _upgrades)
    if (u.id == id) return &u;
  return nullptr;
}

// An id that is stored but no longer in the catalogue is not owned, and neither is an upgrade's
// id. Free looks are owned without being in the stored list.
bool Shop::Owns(const ShopCatalog& catalog, const std::string& id) {
  const ShopCatalog::Look* look = catalog.FindLook(id);
  if (!look) return false;
  if (look->price == 0) return true;
  std::vector<std::string> owned = OwnedIds();
  return std::find(owned.begin(), owned.end(), id) != owned.end();
}

const ShopCatalog::Look* Shop::Equipped(const ShopCatalog& catalog, ShopCatalog::Kind kind) {
  const std::vector<ShopCatalog::Look>& looks = LooksOf(catalog, kind);
  if (looks.empty()) return nullptr;
  // The stored choice is only read, not corrected, so a look that drops out of the catalogue and
  // later returns is in use again unless another was chosen meanwhile.
  const std::string id = Prefs::GetString(EquipKey(kind));
  for (const ShopCatalog::Look& l : looks)
    if (l.id == id && Owns(catalog, id)) return &l;
  return &looks.front();
}

int Shop::UpgradeLevel(const ShopCatalog& catalog, const std::string& id) {
  const ShopCatalog::Upgrade* up = catalog.FindUpgrade(id);
  if (!up) return 0;
  const int stored = Prefs::GetInt(UpgradeKeyPrefix + id, 0);
  // The catalogue may have fewer levels than when the number was stored: a stored 4 reads as 3 for
  // an upgrade with three levels, and a negative number as 0.
  return std::clamp(stored, 0, static_cast<int>(up->levels.size()));
}

int64_t Shop::PriceOf(const ShopCatalog& catalog, const std::string& id) {
  if (const ShopCatalog::Look* look = catalog.FindLook(id)) return Owns(catalog, id) ? -1 : look->price;
  if (const ShopCatalog::Upgrade* up = catalog.FindUpgrade(id)) {
    // Level n sits at index n - 1, so the current level is also the index of the next one. With
    // prices 100 and 250, level 0 costs 100, level 1 costs 250, and level 2 gives -1.
    const size_t level = static_cast<size_t>(UpgradeLevel(catalog, id));
    return level < up->levels.size() ? up->levels[level].price : -1;
  }
  return -1;
}

Shop::Result Shop::TryToBuy(const ShopCatalog& catalog, const std::string& id) {
  const ShopCatalog::Look* look = catalog.FindLook(id);
  const ShopCatalog::Upgrade* up = look ? nullptr : catalog.FindUpgrade(id);
  if (!look && !up) return Result::Unknown;
  const int64_t price = PriceOf(catalog, id);
  // Unknown ids are already turned away, so a negative price can only mean owned or at the top
  // level.
  if (price < 0) return look ? Result::AlreadyOwned : Result::MaxLevel;
  if (Wallet::Money() < price) return Result::NotEnoughMoney;
  // The last point where the purchase can be refused, so no item is stored before it. The wallet
  // raises its own event in here, when the item is not yet recorded; listeners that need the item
  // should wait for Changed.
  if (!Wallet::TryToAddMoney(-price, true)) return Result::NotEnoughMoney;
  if (look) {
    std::string owned = Prefs::GetString(OwnedKey);
    // Appends to the raw text, so ids the present catalogue does not know stay in the list.
    Prefs::SetString(OwnedKey, owned.empty() ? id : owned + "," + id);
    // A new look is put on at once: that is what it was bought for.
    Prefs::SetString(EquipKey(look->kind), id);
  } else {
    // Adds to the clamped level rather than the stored number, and the price check above has shown
    // that there is a next level, so the result stays within the list.
    Prefs::SetInt(UpgradeKeyPrefix + id, UpgradeLevel(catalog, id) + 1);
  }
  // The money and the item in one write: a crash leaves both as they were or both changed.
  Prefs::Save();
  // Has to follow the writes, since it reads the preferences again. Changed comes last so that its
  // listeners find both the store and the loadout up to date.
  ApplyToPlayer(catalog);
  Changed->Invoke();
  return Result::Done;
}

// Choosing the look already in use is not a special case: it is saved again and Changed is raised.
Shop::Result Shop::TryToEquip(const ShopCatalog& catalog, const std::string& id) {
  const ShopCatalog::Look* look = catalog.FindLook(id);
  if (!look) return Result::Unknown;
  if (!Owns(catalog, id)) return Result::NotOwned;
  Prefs::SetString(EquipKey(look->kind), id);
  Prefs::Save();
  ApplyToPlayer(catalog);
  Changed->Invoke();
  return Result::Done;
}

void Shop::Factors(const ShopCatalog& catalog, const std::map<std::string, int>& levels, float& takeTime,
                   float& throwSpeed) {
  takeTime = throwSpeed = 1;
  for (const ShopCatalog::Upgrade& up : catalog.Upgrades()) {
    auto it = levels.find(up.id);
    const int level = it == levels.end() ? 0 : std::clamp(it->second, 0, static_cast<int>(up.levels.size()));
    if (level == 0) continue;
    // The factor of the reached level stands alone and is not multiplied with the lower ones: with
    // levels 0.8 and 0.6, level 2 gives 0.6. Plain assignment is enough because FromData allows
    // one upgrade per effect.
    const float f = up.levels[static_cast<size_t>(level - 1)].factor;
    (up.effect == ShopCatalog::Effect::TakeTime ? takeTime : throwSpeed) = f;
  }
}

// Rebuilds the whole loadout from the stored state, so repeating the call gives the same result. A
// catalogue without looks of a kind hands over null for it.
void Shop::ApplyToPlayer(const ShopCatalog& catalog) {
  const ShopCatalog::Look* skin = Equipped(catalog, ShopCatalog::Kind::Skin);
  const ShopCatalog::Look* beam = Equipped(catalog, ShopCatalog::Kind::Beam);
  Loadout::SetGun(skin ? skin->gun : nullptr);
  Loadout::SetBeam(beam ? beam->beam : nullptr);
  std::map<std::string, int> levels;
  for (const ShopCatalog::Upgrade& up : catalog.Upgrades()) levels[up.id] = UpgradeLevel(catalog, up.id);
  float take = 1, speed = 1;
  Factors(catalog, levels, take, speed);
  Loadout::SetUpgrades(take, speed);
}

void Shop::ApplyToPlayer() {
  if (std::shared_ptr<ShopCatalog> catalog = ShopCatalog::Current()) ApplyToPlayer(*catalog);
}

bool Shop::GrantUpgrades(const ShopCatalog& catalog, const std::string& list, std::string& error) {
  std::map<std::string, int> levels;
  // The whole list is parsed before anything is written, so a bad entry leaves the stored levels
  // alone. On success every upgrade is written, and those the list leaves out go back to 0.
  if (!ParseUpgrades(catalog, list, levels, error)) return false;
  for (const auto& [id, level] : levels) Prefs::SetInt(UpgradeKeyPrefix + id, level);
  ApplyToPlayer(catalog);
  return true;
}

// On failure, levels can already hold the entries read before the bad one, so use it only when
// this returns true.
bool Shop::ParseUpgrades(const ShopCatalog& catalog, const std::string& list, std::map<std::string, int>& levels,
                         std::string& error) {
  levels.clear();
  for (const ShopCatalog::Upgrade& up : catalog.Upgrades()) levels[up.id] = 0;
  if (list == "max") {
    for (const ShopCatalog::Upgrade& up : catalog.Upgrades()) levels[up.id] = static_cast<int>(up.levels.size());
  } else if (list != "none") {
    for (const std::string& part : SplitList(list)) {
      // Without an '=' the whole part becomes the id and the number stays empty, which the digit
      // test below refuses.
      const size_t eq = part.find('=');
      const std::string id = part.substr(0, eq);
      const ShopCatalog::Upgrade* up = catalog.FindUpgrade(id);
      if (!up) {
        std::string known;
        for (const ShopCatalog::Upgrade& u : catalog.Upgrades()) known += (known.empty() ? "" : ", ") + u.id;
        error = "'" + part + "': no upgrade '" + id + "' (there are: " + known + ")";
        return false;
      }
      const std::string n = eq == std::string::npos ? "" : part.substr(eq + 1);
      const int top = static_cast<int>(up->levels.size());
      // Exactly one digit is accepted: for an upgrade with three levels, "3" passes while "4",
      // "03" and "-1" are refused.
      if (n.size() != 1 || n[0] < '0' || n[0] - '0' > top) {
        error = "'" + part + "': expected " + id + "=N with N from 0 to " + std::to_string(top);
        return false;
      }
      // When an id is named twice, the last one counts.
      levels[id] = n[0] - '0';
    }
  }
  return true;
}

// Must run before the first ShopCatalog::Current, whose path ends in the file kind registered
// here.
void RegisterShopAssets() {
  AssetStore::Register<ShopCatalog>(LoadCatalog);
  AssetStore::RegisterFileKind(".shop.json", typeid(ShopCatalog));
}
