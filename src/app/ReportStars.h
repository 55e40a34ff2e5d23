#pragma once
// The level report's view of stars and money: per profile, the stars its plays earn against
// the data folder's thresholds and the money a level pays it on average, to tune the
// thresholds and to price what the money buys.

#include <iosfwd>
#include <string>
#include <vector>

struct LevelPlay;

// False (with a line on `out`) when the thresholds cannot be read. With the shop's catalogue,
// also how many levels of each profile's play its prices take.
bool WriteStarsAndMoney(const std::vector<LevelPlay>& plays, const std::string& data, std::ostream& out);
// Upgrades asked for on a command line ("max", "id=level,...") against the data folder's
// shop: true with a line saying what a run starts with, else false with why ("--upgrades: ..."
// for a list the catalogue does not have).
bool DescribeUpgrades(const std::string& data, const std::string& list, std::string& line);
