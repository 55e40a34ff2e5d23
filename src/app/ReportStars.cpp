/*
 * Groups finished plays by bot profile and prints the stars and money each profile earns per
 * level, then restates the shop's prices as the number of levels needed to pay for them. A second
 * entry point turns a list of upgrades into one line giving its effect on take time and throw
 * speed. Rules and catalogue come from the caller's data folder, so the shared AssetStore root is
 * pointed there for the read and put back afterwards. The money averages are handed on from the
 * star table to the price table, which therefore comes second.
 */
#include "ReportStars.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <ostream>

#include "LevelReport.h"
#include "flow/LevelStars.h"
#include "flow/Shop.h"
#include "platform/core/Assets.h"
#include "platform/data/DataFile.h"
#include "ui/YouWinPanel.h"

namespace {
// The data root is global state, so it is restored before returning, whether or not the load
// succeeded. A null result leaves the reason in `error`.
std::shared_ptr<ShopCatalog> CatalogOf(const std::string& data, std::string& error) {
  const std::string oldRoot = AssetStore::DataRoot();
  AssetStore::SetDataRoot(data);
  std::shared_ptr<ShopCatalog> catalog = AssetStore::Load<ShopCatalog>(ShopCatalog::Path, error);
  AssetStore::SetDataRoot(oldRoot);
  return catalog;
}

// Per profile, the prices in levels of its play: what a player of that skill waits for.
void WritePrices(const std::vector<std::pair<std::string, double>>& moneyPerLevel, const std::string& data,
                 std::ostream& out) {
  std::string error;
  std::shared_ptr<ShopCatalog> catalog = CatalogOf(data, error);
  if (!catalog) {
    out << "shop: " << error << "\n";
    return;
  }
  // Zero doubles as "none found yet" in the three minimums. Free looks are passed over there, so
  // prices 0, 500 and 300 give a cheapest of 300 and add 800 to `all`.
  int64_t cheapestBeam = 0, firstSkin = 0, firstUpgrade = 0, all = 0;
  for (const ShopCatalog::Look& l : catalog->Beams()) {
    if (l.price > 0 && (!cheapestBeam || l.price < cheapestBeam)) cheapestBeam = l.price;
    all += l.price;
  }
  for (const ShopCatalog::Look& l : catalog->Skins()) {
    if (l.price > 0 && (!firstSkin || l.price < firstSkin)) firstSkin = l.price;
    all += l.price;
  }
  for (const ShopCatalog::Upgrade& u : catalog->Upgrades())
    for (const ShopCatalog::UpgradeLevel& level : u.levels) {
      if (!firstUpgrade || level.price < firstUpgrade) firstUpgrade = level.price;
      all += level.price;
    }
  char line[240];
  std::snprintf(line, sizeof line,
                "\nshop prices in levels of play (%s): cheapest colour %lld, cheapest skin %lld, first upgrade level "
                "%lld, everything %lld\n",
                ShopCatalog::Path, static_cast<long long>(cheapestBeam), static_cast<long long>(firstSkin),
                static_cast<long long>(firstUpgrade), static_cast<long long>(all));
  out << line;
  out << "profile     colour   skin   upgrade   everything\n";
  for (const auto& [profile, money] : moneyPerLevel) {
    // A profile that never won has no income to divide by and gets no row. Otherwise a price of
    // 300 at 75 money per level shows as 4.0 levels.
    if (money <= 0) continue;
    std::snprintf(line, sizeof line, "%-10s %7.1f %6.1f %9.1f %12.0f\n", profile.c_str(),
                  static_cast<double>(cheapestBeam) / money, static_cast<double>(firstSkin) / money,
                  static_cast<double>(firstUpgrade) / money, static_cast<double>(all) / money);
    out << line;
  }
}
}  // namespace

bool DescribeUpgrades(const std::string& data, const std::string& list, std::string& line) {
  std::string error;
  std::shared_ptr<ShopCatalog> catalog = CatalogOf(data, error);
  if (!catalog) {
    line = error;
    return false;
  }
  std::map<std::string, int> levels;
  // The prefix marks a mistake in the list itself. levelreport's main looks for it to tell a usage
  // error from a catalogue that could not be loaded, so the two texts must stay the same.
  if (!Shop::ParseUpgrades(*catalog, list, levels, error)) {
    line = "--upgrades: " + error;
    return false;
  }
  float take = 1, speed = 1;
  Shop::Factors(*catalog, levels, take, speed);
  char text[200];
  std::snprintf(text, sizeof text, "upgrades %s: take time x%.2f, throw speed x%.2f (levels", list.c_str(),
                static_cast<double>(take), static_cast<double>(speed));
  line = text;
  // Every upgrade in the catalogue is listed, with its level over its top level. An id missing
  // from `levels` reads as 0, since the lookup inserts it.
  for (const ShopCatalog::Upgrade& u : catalog->Upgrades())
    line += " " + u.id + " " + std::to_string(levels[u.id]) + "/" + std::to_string(u.levels.size());
  line += ")";
  return true;
}

bool WriteStarsAndMoney(const std::vector<LevelPlay>& plays, const std::string& data, std::ostream& out) {
  const std::string oldRoot = AssetStore::DataRoot();
  AssetStore::SetDataRoot(data);
  std::string error;
  std::shared_ptr<LevelStarRules> rules;
  // `rules` stays null when the file does not parse, and `error` then says why.
  if (auto doc = ParseDataFile(data + "/" + LevelStarRules::Path, error))
    rules = LevelStarRules::FromData(doc->Root(), LevelStarRules::Path, error);
  AssetStore::SetDataRoot(oldRoot);
  if (!rules) {
    out << "stars: " << error << "\n";
    return false;
  }
  struct Sums {
    std::map<int, std::vector<int>> starsByLevel;  // per level, the stars of each play (0: lost)
    int plays = 0, wins = 0;
  };
  std::map<std::string, Sums> byProfile;
  // The map sorts by name; this list keeps the profiles in the order they first appear in the
  // plays.
  std::vector<std::string> order;
  for (const LevelPlay& p : plays) {
    if (!byProfile.count(p.profile)) order.push_back(p.profile);
    Sums& s = byProfile[p.profile];
    // A lost or unplayed run scores 0 but still counts in `plays`, so it lowers both the mean
    // stars and the money.
    int stars = p.played && p.won ? rules->StarsFor(p.scene, p.throws, p.kills, p.seconds) : 0;
    s.starsByLevel[p.level].push_back(stars);
    ++s.plays;
    s.wins += p.played && p.won ? 1 : 0;
  }
  out << "\nstars (median of each level's plays, lost = 0) and money per level played (the win's reward)\n";
  out << "profile     levels at 0/1/2/3 stars   mean stars   money per level\n";
  std::vector<std::pair<std::string, double>> moneyPerLevel;
  for (const std::string& profile : order) {
    const Sums& s = byProfile[profile];
    int atStars[4] = {0, 0, 0, 0};
    double total = 0;
    for (const auto& [level, list] : s.starsByLevel) {
      std::vector<int> v = list;
      std::sort(v.begin(), v.end());
      // With an even count this takes the upper of the two middle values: 0, 0, 2, 3 counts the
      // level at 2 stars. The index relies on StarsFor staying within 0 to 3.
      ++atStars[v[v.size() / 2]];
      for (int x : v) total += x;
    }
    char line[200];
    // Money is the win rate times the reward: 15 wins in 20 plays pay 0.75 of MoneyReward per
    // level.
    std::snprintf(line, sizeof line, "%-10s  %5d/%d/%d/%d %16.2f %17.1f\n", profile.c_str(), atStars[0], atStars[1],
                  atStars[2], atStars[3], s.plays ? total / s.plays : 0.0,
                  s.plays ? static_cast<double>(s.wins) * YouWinPanel::MoneyReward / s.plays : 0.0);
    out << line;
    moneyPerLevel.emplace_back(profile, s.plays ? static_cast<double>(s.wins) * YouWinPanel::MoneyReward / s.plays : 0.0);
  }
  // An unreadable catalogue only prints a line here; the star table is already out, so the result
  // stays true.
  WritePrices(moneyPerLevel, data, out);
  return true;
}
