// The start-view rule on copies of the game's data: a level before the sides are introduced
// whose enemy stands outside the portrait view, or whose items all lie outside it, is refused
// with the level, the enemy and its angle; the same data at the level that brings the sides
// passes.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "StartViewCheck.h"
#include "kit/FileKit.h"
#include "kit/TempFolder.h"

namespace fs = std::filesystem;

namespace {
void Replace(const fs::path& p, const std::string& from, const std::string& to) {
  std::string s = filekit::ReadAll(p);
  size_t at = s.find(from);
  ASSERT_NE(at, std::string::npos) << p << " holds no " << from;
  s.replace(at, from.size(), to);
  filekit::WriteAll(p, s);
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}
}  // namespace

TEST(StartViewCheck, TheGamesLevelsFitAPortraitPhone) {
  // The rule's own 9:19.5, and 9:16, which shows less above and below.
  for (const auto& [w, h] : {std::pair<int, int>{540, 1170}, std::pair<int, int>{1080, 1920}}) {
    const std::vector<std::string> problems = CheckStartViews("data", w, h);
    EXPECT_TRUE(problems.empty()) << w << "x" << h << ":\n" << Joined(problems);
  }
}

TEST(StartViewCheck, AnEnemyOrItemsOutsideTheViewAreNamedUntilTheSidesAreIntroduced) {
  TempFolder dir("startview");
  const fs::path data = dir.Path() / "data";
  fs::copy("data", data, fs::copy_options::recursive);
  // Level 2's second enemy, from 22 degrees out to 40 (same distance, 32 m).
  Replace(data / "scenes/Level02.json", "11.987,\n     0.0,\n     29.67", "20.569,\n     0.0,\n     24.513");
  // Level 3's items, all far to the left behind the tower.
  for (const char* at : {"-4.5,\n     0.52,\n     7.794", "-2.371,\n     0.12,\n     9.509",
                         "2.177,\n     0.52,\n     8.733", "4.9,\n     0.32,\n     8.487"})
    Replace(data / "scenes/Level03.json", at, "-8,\n     0.5,\n     -6");
  // Level 1's enemy, down where the gun rests at the lower right: a metre right, under three ahead.
  Replace(data / "scenes/Level01.json", "2.5,\n     0.0,\n     24.0", "1.0,\n     0.0,\n     2.7");
  // Level 14 comes after the sides: an enemy behind it is as designed.
  std::vector<std::string> problems = CheckStartViews(data.string());
  ASSERT_EQ(problems.size(), 3u) << Joined(problems);
  EXPECT_NE(problems[0].find("scenes/Level01.json: Enemy (1): -: start view: the enemy starts behind the gun"),
            std::string::npos)
      << problems[0];
  problems.erase(problems.begin());
  EXPECT_NE(problems[0].find("scenes/Level02.json: Enemy (2): -: start view: the enemy starts outside the view: 4"),
            std::string::npos)
      << problems[0];
  EXPECT_NE(problems[0].find("degrees right of the view's centre"), std::string::npos) << problems[0];
  EXPECT_NE(problems[1].find("scenes/Level03.json: -: -: start view: none of its 4 items"), std::string::npos)
      << problems[1];
}
