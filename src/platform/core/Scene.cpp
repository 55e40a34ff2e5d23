/*
 * Keeps the loaded scenes and a separate persistent set, and carries out queued load and unload
 * requests. The async calls only append to _requests, stamped with the current frame; ProcessDue
 * runs them in a later frame through DoLoad and DoUnload, then marks the operation done. DoLoad
 * creates the scene before it is filled and points _loading at it, so root objects made by the
 * builder land there. Handlers run in the middle of this work and may change the lists, so the
 * loops here re-read them.
 */
#include "platform/core/Scene.h"

#include <algorithm>

#include "platform/core/Application.h"
#include "platform/core/Engine.h"
#include "platform/core/EngineInternal.h"
#include "platform/core/Log.h"

// The persistent set lives outside _scenes, so name lookup, SceneCount and UnloadAllNow do not
// reach it. Its handle of -1 cannot clash with those from CreateScene, which count up from 1.
SceneManager::SceneManager() : _persistent(std::make_unique<Scene>()) {
  _persistent->_name = "DontDestroyOnLoad";
  _persistent->_loaded = true;
  _persistent->_persistentSet = true;
  _persistent->_handle = -1;
  detail::ObjectTreeChanged();
}

SceneManager::~SceneManager() = default;

void SceneManager::SetBuildList(std::vector<std::string> names) { _buildList = std::move(names); }

// With duplicate names the first index wins; -1 means the name is not in the list.
int SceneManager::BuildIndexOf(const std::string& name) const {
  for (size_t i = 0; i < _buildList.size(); ++i)
    if (_buildList[i] == name) return static_cast<int>(i);
  return -1;
}

// Registering a name again replaces its builder but keeps its build index.
void SceneManager::RegisterScene(const std::string& name, SceneBuilder builder) {
  _registered[name] = std::move(builder);
  if (BuildIndexOf(name) < 0) _buildList.push_back(name);
}

void SceneManager::SetSource(std::function<bool(const std::string&, Scene&, std::string&)> source) {
  _source = std::move(source);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name, bool additive) {
  auto op = std::make_shared<AsyncOperation>();
  // The stamp holds the request back for a frame: one made in frame 10 runs in ProcessDue(11) at
  // the earliest.
  _requests.push_back(
      {additive ? Request::Kind::Load : Request::Kind::Single, name, additive, Engine::Current().TimeData().frame, op});
  return op;
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(const std::string& name) {
  auto op = std::make_shared<AsyncOperation>();
  _requests.push_back({Request::Kind::Unload, name, true, Engine::Current().TimeData().frame, op});
  return op;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadScene(int buildIndex) {
  std::string name = buildIndex >= 0 && buildIndex < static_cast<int>(_buildList.size())
                         ? _buildList[static_cast<size_t>(buildIndex)]
                         : std::string();
  if (name.empty()) {
    Log::Error("scene build index " + std::to_string(buildIndex) + " is not in the build list");
    return std::make_shared<AsyncOperation>();
  }
  return LoadSceneAsync(name, false);
}

Scene* SceneManager::LoadSceneNow(const std::string& name, bool additive) {
  if (!additive) UnloadAllNow();
  return DoLoad(name);
}

Scene* SceneManager::GetSceneByName(const std::string& name) const {
  for (auto& s : _scenes)
    if (s->_name == name) return s.get();
  return nullptr;
}

bool SceneManager::SetActiveScene(Scene* s) {
  if (!s || !s->_loaded || s->_persistentSet) return false;
  _active = s;
  return true;
}

void SceneManager::ForEachLoaded(const std::function<void(Scene&)>& fn) const {
  // By index with the size read again each time, since fn may add scenes and reallocate the
  // vector.
  for (size_t i = 0; i < _scenes.size(); ++i) fn(*_scenes[i]);
  fn(*_persistent);
}

Scene* SceneManager::CreateScene(const std::string& name) {
  auto s = std::make_unique<Scene>();
  s->_name = name;
  s->_buildIndex = BuildIndexOf(name);
  s->_handle = _nextHandle++;
  s->_loaded = true;
  Scene* raw = s.get();
  _scenes.push_back(std::move(s));
  detail::ObjectTreeChanged();
  // Only fills a gap: an additive load leaves the active scene as it was.
  if (!_active) _active = raw;
  return raw;
}

Scene* SceneManager::DoLoad(const std::string& name) {
  auto reg = _registered.find(name);
  if (reg == _registered.end() && !_source) {
    // A scene the game asks for and cannot have: going on would wait for it forever.
    Application::Fail("scene " + name + ": not in the build");
    return nullptr;
  }
  Engine& e = Engine::Current();
  Scene* s = CreateScene(name);
  std::string error;
  // While construction is open, SetActive, SetEnabled and AttachComponent run no lifecycle
  // callbacks, so a half-built tree is not woken.
  e.BeginConstruction();
  // Saved and restored because a builder may itself load another scene at once.
  Scene* outer = _loading;
  _loading = s;
  bool ok = reg != _registered.end() ? reg->second(*s, error) : _source(name, *s, error);
  _loading = outer;
  std::vector<SceneObject*> roots;
  for (auto& r : s->_roots) roots.push_back(r.get());
  if (!ok) {
    e.EndConstruction({});
    Application::Fail(error.empty() ? "scene " + name + ": could not be loaded" : error);
    DoUnload(s);
    return nullptr;
  }
  e.EndConstruction(roots);
  sceneLoaded.Invoke(s);
  return s;
}

void SceneManager::DoUnload(Scene* s) {
  Engine& e = Engine::Current();
  // Roots may be added while tearing down (a handler creating an object): repeat until empty.
  // A handler may also destroy or move a root that is still waiting its turn: hold them weakly.
  while (!s->_roots.empty()) {
    std::vector<Ref<SceneObject>> roots;
    for (auto& r : s->_roots) roots.emplace_back(r.get());
    for (const Ref<SceneObject>& r : roots)
      if (r && r->GetScene() == s) e.DestroyImmediate(r.Get());
  }
  s->_loaded = false;
  auto it = std::find_if(_scenes.begin(), _scenes.end(), [&](auto& p) { return p.get() == s; });
  // Keeps the scene alive until the function returns: sceneUnloaded handlers get a valid pointer
  // to a scene that is no longer listed.
  std::unique_ptr<Scene> owned;
  if (it != _scenes.end()) {
    owned = std::move(*it);
    _scenes.erase(it);
    detail::ObjectTreeChanged();
  }
  if (_active == s) _active = _scenes.empty() ? nullptr : _scenes.front().get();
  sceneUnloaded.Invoke(s);
}

// Newest first; a scene created by a handler meanwhile is unloaded too.
void SceneManager::UnloadAllNow() {
  while (!_scenes.empty()) DoUnload(_scenes.back().get());
}

void SceneManager::ProcessDue(long long frame) {
  // Requests made in this frame wait for the next; completions may add new ones.
  size_t i = 0;
  while (i < _requests.size()) {
    if (_requests[i].frame >= frame) {
      ++i;
      continue;
    }
    // Moved out and erased before it runs, because handlers may append to _requests and reallocate
    // it. The index stays put as the next request slides into its place: with stamps 5, 6, 5 in
    // frame 6, the first and third run and the second remains.
    Request r = std::move(_requests[i]);
    _requests.erase(_requests.begin() + static_cast<long>(i));
    switch (r.kind) {
      case Request::Kind::Unload: {
        Scene* s = GetSceneByName(r.name);
        if (!s) {
          Log::Warning("unload of scene " + r.name + ": it is not loaded");
          break;
        }
        DoUnload(s);
        r.op->_done = true;
        r.op->completed.Invoke();
        break;
      }
      case Request::Kind::Load:
      case Request::Kind::Single: {
        if (r.kind == Request::Kind::Single) UnloadAllNow();
        Scene* s = DoLoad(r.name);
        if (!s) break;
        // CreateScene fills only an empty active slot; this also overrides a choice made by the
        // builder or a sceneLoaded handler.
        if (r.kind == Request::Kind::Single) _active = s;
        r.op->_done = true;
        r.op->completed.Invoke();
        break;
      }
    }
  }
}
