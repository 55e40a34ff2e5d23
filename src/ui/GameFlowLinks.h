#pragma once
// Reaching the level logic from the user-interface scene: the objects are looked up among
// the loaded scenes at the moment of use, never kept.

class LevelLoader;

namespace GameFlowLinks {
// The active level loader, or none with an error naming who asked.
LevelLoader* FindLevelLoader(const char* who);
void RestartLevel(const char* who);
void LoadNext(const char* who);
// Puts the taken items of the level loaded last back, if one has loaded.
void RestoreItems(const char* who);
}  // namespace GameFlowLinks
