// Placeholder until the real type lands; replace wholesale.
#include "flow/LevelManager.h"

void LevelManager::RestoreItems() {}
