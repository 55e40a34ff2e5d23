#pragma once
// The level report's view of stars and money: per profile, the stars its plays earn against
// the data folder's thresholds and the money a level pays it on average, to tune the
// thresholds and to price what the money buys.

#include <iosfwd>
#include <string>
#include <vector>

struct LevelPlay;

// False (with a line on `out`) when the thresholds cannot be read.
bool WriteStarsAndMoney(const std::vector<LevelPlay>& plays, const std::string& data, std::ostream& out);
