#pragma once
// The level-data checker: loads every scene and template of a data folder without running
// game code and reports each problem as one line "file: object/path: field: what is wrong".

#include <ostream>
#include <string>
#include <vector>

// The problems of a data folder, in a stable order (project files, templates, scenes).
std::vector<std::string> CheckDataProblems(const std::string& dir);
// A file the game loads by a fixed path rather than from level data (the text font), and
// what it is for: the checker reports a whole game's folder (a build list and a sequence to
// play) that lacks it. Called from static initialisers.
void RequireDataFile(const std::string& path, const std::string& use);
// Prints the problems, one per line; 0 when there are none, 1 otherwise.
int CheckDataFolder(const std::string& dir, std::ostream& out);
