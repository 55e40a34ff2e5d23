#pragma once
// Scene and template files under the data folder.
//
//   scene file      {"objects": [entry, ...]}
//   template file   one entry
//   entry           an object or a copy of a template:
//     object        {"id", "name", "layer", "active", "transform": {"position", "euler", "scale"},
//                    "components": [{"type": "Registered", "enabled": bool, field: value...}],
//                    "children": [entry...]}
//     copy          {"template": "templates/x.json", "id", "name", "active", "transform",
//                    "override": {"Registered": {field: value}}, "children": [entry...]}
//
// "id"s name objects for references within the same file; "copyId/innerId" reaches an
// object inside a copy. Problems are reported as one line each:
//   file: object/path: field: what is wrong

#include <map>
#include <string>
#include <vector>

#include "platform/core/Engine.h"

namespace LevelData {

// Installs the file side into an engine: scenes not registered in code load from
// data/scenes/<name>.json, resource paths resolve through data/resources.json, the build list
// comes from data/build.json and the project settings from data/project.json.
void Install(Engine& engine);

// The data-relative file of a scene name.
std::string SceneFile(const std::string& sceneName);

// Fills a loading scene from its file. Lifecycle callbacks run once the whole file is built:
// at the end of the open construction (the scene manager's loads open one), or here. A file
// with problems loads nothing: the last problem is returned, the others are logged.
bool LoadScene(const std::string& sceneName, Scene& scene, std::string& error);

// The prototype of a template file, built once per run and cached by path; none on failure
// (the first problem is returned, the others are logged).
SceneObject* LoadTemplate(const std::string& path, std::string& error);

// Loading without running any game code: every object is built inside a prototype, and the
// problems are collected instead of logged. Templates used along the way are checked once.
struct CheckSession {
  std::vector<std::string> problems;
  // The holder of each scene file built without problems, by its data-relative path.
  std::map<std::string, SceneObject*> scenes;
};
void CheckSceneFile(const std::string& path, CheckSession& session);
void CheckTemplateFile(const std::string& path, CheckSession& session);
// A scene file's text, named `label` in messages (the fuzzer feeds this).
void CheckSceneText(const std::string& label, const std::string& text, CheckSession& session);

}  // namespace LevelData
