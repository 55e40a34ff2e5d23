#include "ReportStars.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <ostream>

#include "LevelReport.h"
#include "flow/LevelStars.h"
#include "platform/core/Assets.h"
#include "platform/data/DataFile.h"
#include "ui/YouWinPanel.h"

bool WriteStarsAndMoney(const std::vector<LevelPlay>& plays, const std::string& data, std::ostream& out) {
  const std::string oldRoot = AssetStore::DataRoot();
  AssetStore::SetDataRoot(data);
  std::string error;
  std::shared_ptr<LevelStarRules> rules;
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
  std::vector<std::string> order;
  for (const LevelPlay& p : plays) {
    if (!byProfile.count(p.profile)) order.push_back(p.profile);
    Sums& s = byProfile[p.profile];
    int stars = p.played && p.won ? rules->StarsFor(p.scene, p.throws, p.kills, p.seconds) : 0;
    s.starsByLevel[p.level].push_back(stars);
    ++s.plays;
    s.wins += p.played && p.won ? 1 : 0;
  }
  out << "\nstars (median of each level's plays, lost = 0) and money per level played (the win's reward)\n";
  out << "profile     levels at 0/1/2/3 stars   mean stars   money per level\n";
  for (const std::string& profile : order) {
    const Sums& s = byProfile[profile];
    int atStars[4] = {0, 0, 0, 0};
    double total = 0;
    for (const auto& [level, list] : s.starsByLevel) {
      std::vector<int> v = list;
      std::sort(v.begin(), v.end());
      ++atStars[v[v.size() / 2]];
      for (int x : v) total += x;
    }
    char line[200];
    std::snprintf(line, sizeof line, "%-10s  %5d/%d/%d/%d %16.2f %17.1f\n", profile.c_str(), atStars[0], atStars[1],
                  atStars[2], atStars[3], s.plays ? total / s.plays : 0.0,
                  s.plays ? static_cast<double>(s.wins) * YouWinPanel::MoneyReward / s.plays : 0.0);
    out << line;
  }
  return true;
}
