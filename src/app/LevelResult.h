#pragma once
// What the record of a run keeps of one ended level.

#include <string>

struct LevelResult {
  int index = 0;
  std::string scene;
  bool won = false;
  double seconds = 0;  // game time from the level's start to its end
  int throws = 0;
  int kills = 0;
  int enemies = 0;      // enemies the level held, waves included
  int itemsLeft = 0;    // takeable items never taken, still in play when the level ended
  long long money = 0;  // balance once the level's panel has settled
};
