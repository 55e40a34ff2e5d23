#pragma once
// The start-view rule of the level data: until a level brings enemies from the sides (the
// first level whose MechanicCard has the key "sides"), a level's first view on a portrait
// phone shows every enemy present at the start, none of them behind the gun at rest, and at
// least one item. Checked by loading
// each such level headless at that screen size, as the game would, and looking through its
// camera at rest; one line per problem in the checker's form "file: object: field: what".

#include <ostream>
#include <string>
#include <vector>

// The screen the rule is made for: a common phone, 9:19.5.
constexpr int StartViewWidth = 540;
constexpr int StartViewHeight = 1170;
// The key of the card that introduces enemies from the sides.
inline constexpr const char* SidesCardKey = "sides";

std::vector<std::string> CheckStartViews(const std::string& dataDir, int width = StartViewWidth,
                                         int height = StartViewHeight);
// Prints the problems of the default screen, one per line; 0 when there are none, 1 otherwise.
int ReportStartViews(const std::string& dataDir, std::ostream& out);
