// The executables register every type by one call (app/Registration.h), folder by folder: a
// folder whose registration is left out, or a type dropped from its folder's list, would
// only show when a level names it. Here every type the shipped data names must be known.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "app/Registration.h"
#include "kit/FileKit.h"
#include "platform/core/Registry.h"

namespace fs = std::filesystem;

namespace {
// Component types a data file names, each with the first file that names it: the entries of
// an object's component list, and the targets of hooks ({"ref": ..., "type": ...}).
void CollectTypes(const nlohmann::json& j, const std::string& file, std::map<std::string, std::string>& components,
                  std::map<std::string, std::string>& targets) {
  if (j.is_object()) {
    if (auto list = j.find("components"); list != j.end() && list->is_array())
      for (const auto& c : *list)
        if (c.is_object() && c.contains("type") && c["type"].is_string())
          components.emplace(c["type"].get<std::string>(), file);
    if (j.contains("ref") && j.contains("type") && j["type"].is_string())
      targets.emplace(j["type"].get<std::string>(), file);
  }
  if (j.is_structured())
    for (const auto& v : j) CollectTypes(v, file, components, targets);
}
}  // namespace

TEST(Registration, EveryTypeTheDataNamesIsRegisteredByTheGamesCall) {
  RegisterAllComponents();
  std::map<std::string, std::string> components, targets;
  for (const auto& e : fs::recursive_directory_iterator("data")) {
    if (!e.is_regular_file() || e.path().extension() != ".json" || e.path().filename() == "schema.json") continue;
    const auto j = nlohmann::json::parse(filekit::ReadAll(e.path()), nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << e.path();
    CollectTypes(j, e.path().string(), components, targets);
  }
  // The walk found the data's lists at all (a renamed key would otherwise pass vacuously).
  ASSERT_TRUE(components.count("Taker")) << "no component list found under data/";
  for (const auto& [name, file] : components) {
    const TypeInfo* t = Registry::Get().Find(name);
    EXPECT_TRUE(t && t->create) << file << " adds " << name << ", which no folder registers";
  }
  for (const auto& [name, file] : targets)
    EXPECT_TRUE(Registry::Get().Find(name)) << file << " calls into " << name << ", which no folder registers";
}

// Tests and programs may call it again: what is registered stays the same entries, so nothing
// that holds a type's description is left pointing at a replaced one.
TEST(Registration, ASecondCallKeepsTheEntries) {
  RegisterAllComponents();
  const TypeInfo* taker = Registry::Get().Find("Taker");
  const TypeInfo* mesh = Registry::Get().Find("MeshRenderer");
  ASSERT_TRUE(taker && mesh);
  const size_t count = Registry::Get().All().size();
  RegisterAllComponents();
  EXPECT_EQ(Registry::Get().Find("Taker"), taker);
  EXPECT_EQ(Registry::Get().Find("MeshRenderer"), mesh);
  EXPECT_EQ(Registry::Get().All().size(), count);
}
