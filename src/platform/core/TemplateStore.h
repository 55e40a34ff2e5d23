#pragma once
// A stored object from which copies are made. Templates are real objects kept outside every
// scene: never active, found by no lookup, and copied with Instantiate.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class SceneObject;

class TemplateStore {
 public:
  TemplateStore();
  ~TemplateStore();
  // Resource paths: LoadAll("Services") gives the templates stored under that path.
  void AddResource(const std::string& path, SceneObject* prototype);
  std::vector<SceneObject*> LoadAll(const std::string& path);
  // A new, empty prototype owned by the store.
  SceneObject* CreatePrototype(const std::string& name);
  // Prototypes loaded from files, by file path (the level-data loader fills this).
  SceneObject* FindByKey(const std::string& key) const;
  void SetKey(const std::string& key, SceneObject* prototype);
  std::function<std::vector<SceneObject*>(const std::string& path)> resourceSource;

  void Clear();

 private:
  std::vector<std::unique_ptr<SceneObject>> _prototypes;
  std::multimap<std::string, SceneObject*> _resources;
  std::map<std::string, SceneObject*> _byKey;
};
