#pragma once
// Stars: one to three per won level, from how it was won. A win earns one; throwing no more
// items per kill than the level's "throwsPerKill" earns another, and winning within its
// "seconds" a third. The thresholds are level data (levels/levels.stars.json, keyed by scene
// name); the best stars of each level index are kept in the preference store.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/core/Registry.h"

class LevelStarRules : public Asset {
 public:
  static constexpr const char* Path = "levels/levels.stars.json";
  struct Thresholds {
    double throwsPerKill = 0;
    double seconds = 0;
  };
  // The rules of the data folder in use (none, with a logged line, when they cannot be read).
  static std::shared_ptr<LevelStarRules> Current();
  static std::shared_ptr<LevelStarRules> FromData(const DataNode& root, const std::string& path, std::string& error);

  // 1..3 for a win; a scene without thresholds earns one.
  int StarsFor(const std::string& scene, int throws, int kills, double seconds) const;
  const Thresholds* Find(const std::string& scene) const;

 private:
  std::map<std::string, Thresholds> _levels;
};

class LevelStars {
 public:
  static constexpr const char* StarsKey = "LevelStars";
  // Best stars of a level index (0: never won).
  static int Best(int32_t index);
  // Keeps `stars` for the index when better than before, and as the last win's.
  static void Record(int32_t index, int stars);
  // Stars of the latest win of this run (0 before any): what the win panel shows.
  static int LastWin();
};

void RegisterLevelStarAssets();
