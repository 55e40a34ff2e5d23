#pragma once
// The scenes and templates the game starts with while its level data does not provide them.
// Everything described in code lives here, so that data files can replace it piece by piece.

#include <string>

class Engine;

constexpr const char* StartSceneName = "Start";

// Registers the start scene, the user-interface scene and the "Services" template, each
// unless the data folder (or a data source already installed) provides it.
void InstallBuiltinContent(Engine& engine, const std::string& dataDir);
