// Placeholder until the real type lands; replace wholesale.
#pragma once

class LevelManager {
 public:
  void RestoreItems();
};
