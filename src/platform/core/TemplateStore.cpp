/*
 * Owns the prototypes and finds them by resource path or by key. Only the prototype list owns;
 * both maps hold plain pointers into objects that must outlive their entries. A lookup by path can
 * also draw on a callback.
 */
#include "platform/core/TemplateStore.h"

#include <algorithm>

#include "platform/core/SceneObject.h"

TemplateStore::TemplateStore() = default;
TemplateStore::~TemplateStore() = default;

void TemplateStore::Clear() {
  // The maps go first, so no entry is left pointing at a freed prototype.
  _resources.clear();
  _byKey.clear();
  _prototypes.clear();
}

void TemplateStore::AddResource(const std::string& path, SceneObject* prototype) {
  _resources.emplace(path, prototype);
}

std::vector<SceneObject*> TemplateStore::LoadAll(const std::string& path) {
  std::vector<SceneObject*> out;
  auto range = _resources.equal_range(path);
  for (auto it = range.first; it != range.second; ++it) out.push_back(it->second);
  // Stored templates come first; the callback adds only those not yet listed.
  if (resourceSource)
    for (SceneObject* o : resourceSource(path))
      if (std::find(out.begin(), out.end(), o) == out.end()) out.push_back(o);
  return out;
}

SceneObject* TemplateStore::CreatePrototype(const std::string& name) {
  auto owned = std::unique_ptr<SceneObject>(new SceneObject());
  owned->_name = name;
  owned->_prototype = true;
  SceneObject* raw = owned.get();
  _prototypes.push_back(std::move(owned));
  return raw;
}

SceneObject* TemplateStore::FindByKey(const std::string& key) const {
  auto it = _byKey.find(key);
  return it == _byKey.end() ? nullptr : it->second;
}

void TemplateStore::SetKey(const std::string& key, SceneObject* prototype) { _byKey[key] = prototype; }
