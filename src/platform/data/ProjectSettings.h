#pragma once
// Project-wide data: the layers, which layers collide, whether queries hit triggers, the
// fixed step and how capsule-box contacts are found (data/project.json); the scenes of the build (data/build.json); the resource
// paths (data/resources.json). Each file is optional and its absence means the defaults.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct ProjectSettings {
  std::vector<std::string> layerNames = DefaultLayerNames();  // 32 entries, "" when unnamed
  uint32_t collisionRows[32];                                 // bit b of row a: layers a and b collide
  bool queriesHitTriggers = true;
  float fixedStep = 0.02f;
  // Capsule-box contacts in closed form; false hands them to Bullet's general convex search,
  // which finds the same contacts at about eight times the cost, to compare plays with.
  bool closedFormContacts = true;

  ProjectSettings();
  bool Collides(int a, int b) const;
  void SetCollides(int a, int b, bool collide);  // keeps the matrix symmetric
  // Mask of the layers that layer `a` collides with.
  uint32_t CollisionMask(int a) const;
  // Layer index of a name, or -1.
  int LayerIndex(const std::string& name) const;
  static std::vector<std::string> DefaultLayerNames();

  // The settings of this run: read from the data folder on first use (defaults when the file
  // is absent; problems are logged and the defaults kept).
  static const ProjectSettings& Current();
  static void SetCurrent(const ProjectSettings& s);
  // Reads data/project.json again (after the data folder changed).
  static void Reload();
};

namespace ProjectFiles {
// Each reader appends one line per problem ("project.json: -: field: what is wrong") and
// leaves `out` with what could be read.
void ReadSettings(ProjectSettings& out, std::vector<std::string>& problems);
void ReadBuildList(std::vector<std::string>& out, std::vector<std::string>& problems);
void ReadResources(std::map<std::string, std::vector<std::string>>& out, std::vector<std::string>& problems);
}  // namespace ProjectFiles
