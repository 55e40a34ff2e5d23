/*
 * Reads the star thresholds of the levels from a data file, scores wins against them and keeps the
 * best score of each level. Once registered, LoadRules parses the file and FromData checks it
 * entry by entry; the first problem rejects the whole file and is described in error. StarsFor
 * only computes, while Record writes a result to the preference string that Best reads back and to
 * the run-scoped value behind LastWin.
 */
#include "flow/LevelStars.h"

#include <cmath>

#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/core/RunScoped.h"
#include "platform/data/DataFile.h"
#include "platform/data/LevelData.h"
#include "platform/prefs/Prefs.h"

namespace {
RunScoped<int> g_lastWin;

std::shared_ptr<Asset> LoadRules(const std::string& fullPath, const std::string& path, std::string& error) {
  std::string parseError;
  std::unique_ptr<DataDocument> doc = ParseDataFile(fullPath, parseError);
  if (!doc) {
    error = path + ": " + parseError;
    return nullptr;
  }
  auto rules = LevelStarRules::FromData(doc->Root(), path, error);
  if (rules) rules->SetAssetPath(path);
  return rules;
}
}  // namespace

std::shared_ptr<LevelStarRules> LevelStarRules::FromData(const DataNode& root, const std::string& path,
                                                         std::string& error) {
  if (!root.Is(DataNode::Kind::Object)) {
    error = path + ": expected an object with \"levels\"";
    return nullptr;
  }
  for (const std::string& key : root.Keys())
    if (key != "levels" && key != "about") {
      error = path + ": " + key + ": unknown field";
      return nullptr;
    }
  const DataNode* levels = root.Get("levels");
  if (!levels || !levels->Is(DataNode::Kind::Object)) {
    error = path + ": levels: expected an object of scene names";
    return nullptr;
  }
  auto rules = std::make_shared<LevelStarRules>();
  for (const std::string& scene : levels->Keys()) {
    const DataNode& entry = *levels->Get(scene);
    const std::string where = path + ": levels." + scene;
    std::string why;
    if (AssetStore::Resolve(LevelData::SceneFile(scene), why).empty()) {
      error = where + ": no such scene (" + why + ")";
      return nullptr;
    }
    if (!entry.Is(DataNode::Kind::Object)) {
      error = where + ": expected {\"throwsPerKill\": N, \"seconds\": N}";
      return nullptr;
    }
    Thresholds t;
    for (const std::string& key : entry.Keys()) {
      const DataNode& v = *entry.Get(key);
      double* to = key == "throwsPerKill" ? &t.throwsPerKill : key == "seconds" ? &t.seconds : nullptr;
      if (!to) {
        error = where + "." + key + ": unknown field";
        return nullptr;
      }
      // The negated comparison also rejects NaN, for which > is false; infinity passes it and is
      // caught by isfinite.
      if (!v.Is(DataNode::Kind::Number) || !(v.AsNumber() > 0) || !std::isfinite(v.AsNumber())) {
        error = where + "." + key + ": expected a number above 0";
        return nullptr;
      }
      *to = v.AsNumber();
    }
    // Both fields start at 0 and the loop stores only numbers above 0, so a 0 left here means its
    // key was missing.
    if (t.throwsPerKill <= 0 || t.seconds <= 0) {
      error = where + ": needs both throwsPerKill and seconds";
      return nullptr;
    }
    rules->_levels[scene] = t;
  }
  return rules;
}

std::shared_ptr<LevelStarRules> LevelStarRules::Current() { return AssetStore::Load<LevelStarRules>(Path); }

const LevelStarRules::Thresholds* LevelStarRules::Find(const std::string& scene) const {
  auto it = _levels.find(scene);
  return it == _levels.end() ? nullptr : &it->second;
}

int LevelStarRules::StarsFor(const std::string& scene, int throws, int kills, double seconds) const {
  const Thresholds* t = Find(scene);
  if (!t) return 1;
  int stars = 1;
  // Meeting the limit exactly is enough: with throwsPerKill 1.5, 6 throws for 4 kills earn the
  // star and 7 do not. Without kills there is no ratio, and no star for it.
  if (kills > 0 && static_cast<double>(throws) / kills <= t->throwsPerKill) ++stars;
  if (seconds <= t->seconds) ++stars;
  return stars;
}

int LevelStars::Best(int32_t index) {
  std::string all = Prefs::GetString(StarsKey);
  // A level past the end of the string has no digit yet and counts as never won.
  if (index < 0 || static_cast<size_t>(index) >= all.size()) return 0;
  char c = all[static_cast<size_t>(index)];
  return c >= '0' && c <= '3' ? c - '0' : 0;
}

void LevelStars::Record(int32_t index, int stars) {
  if (index < 0 || index > 100000) return;
  stars = std::max(0, std::min(3, stars));
  // Set before the comparison with the stored best, so a replay that does worse still reports its
  // own stars.
  g_lastWin = stars;
  // One digit per level index, '0' for one never won.
  std::string all = Prefs::GetString(StarsKey);
  // Pads with '0' up to the index: "31" with index 4 becomes "31000", and two stars then make it
  // "31002".
  if (all.size() <= static_cast<size_t>(index)) all.resize(static_cast<size_t>(index) + 1, '0');
  if (Best(index) >= stars) return;
  all[static_cast<size_t>(index)] = static_cast<char>('0' + stars);
  Prefs::SetString(StarsKey, all);
}

int LevelStars::LastWin() { return g_lastWin.Get(); }

void RegisterLevelStarAssets() {
  AssetStore::Register<LevelStarRules>(LoadRules);
  AssetStore::RegisterFileKind(".stars.json", typeid(LevelStarRules));
}
