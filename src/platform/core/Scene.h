#pragma once
// Scenes: sets of objects loaded and unloaded as a unit, and the manager that loads them
// asynchronously. Where a scene's objects come from (code or files) is pluggable.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/SceneObject.h"

class Scene {
 public:
  const std::string& Name() const { return _name; }
  int BuildIndex() const { return _buildIndex; }
  bool IsLoaded() const { return _loaded; }
  bool IsPersistentSet() const { return _persistentSet; }
  const std::vector<std::unique_ptr<SceneObject>>& Roots() const { return _roots; }
  int Handle() const { return _handle; }

 private:
  friend class SceneManager;
  friend class SceneObject;
  friend class Transform;
  friend class Engine;
  std::string _name;
  int _buildIndex = -1;
  int _handle = 0;
  bool _loaded = false;
  bool _persistentSet = false;
  std::vector<std::unique_ptr<SceneObject>> _roots;
};

// A pending scene load or unload; `completed` is raised on the main thread in a later frame.
class AsyncOperation {
 public:
  bool IsDone() const { return _done; }
  Event<> completed;

 private:
  friend class SceneManager;
  bool _done = false;
};

// Fills a scene with its objects; returns false with a message when it cannot.
using SceneBuilder = std::function<bool(Scene& scene, std::string& error)>;

class SceneManager {
 public:
  SceneManager();
  ~SceneManager();

  // The scenes of the build, in build-index order.
  void SetBuildList(std::vector<std::string> names);
  const std::vector<std::string>& BuildList() const { return _buildList; }
  int BuildIndexOf(const std::string& name) const;
  // Scenes described in code take precedence over the file source.
  void RegisterScene(const std::string& name, SceneBuilder builder);
  // Source for scenes not registered in code (the level-data loader installs one).
  void SetSource(std::function<bool(const std::string& name, Scene& scene, std::string& error)> source);

  // Requests; each completes in a later frame, in request order.
  std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name, bool additive = true);
  std::shared_ptr<AsyncOperation> UnloadSceneAsync(const std::string& name);
  // Non-additive load by build index: every loaded scene is replaced; persistent objects stay.
  std::shared_ptr<AsyncOperation> LoadScene(int buildIndex);
  // Loads at once (start-up, tests).
  Scene* LoadSceneNow(const std::string& name, bool additive = true);

  int SceneCount() const { return static_cast<int>(_scenes.size()); }
  Scene* GetSceneAt(int i) const { return _scenes[static_cast<size_t>(i)].get(); }
  Scene* GetSceneByName(const std::string& name) const;
  Scene* ActiveScene() const { return _active; }
  bool SetActiveScene(Scene* s);
  // The set of persistent objects; counted as loaded for lookups, not listed as a scene.
  Scene* PersistentScene() const { return _persistent.get(); }
  // Loaded scenes plus the persistent set, for lookups.
  void ForEachLoaded(const std::function<void(Scene&)>& fn) const;
  // An empty scene, for tests and tools.
  Scene* CreateScene(const std::string& name);
  // The scene whose builder is running; new root objects go there rather than to the
  // active scene.
  Scene* LoadingScene() const { return _loading; }

  Event<Scene*> sceneLoaded;
  Event<Scene*> sceneUnloaded;

  // Engine-internal: complete the requests made before this frame.
  void ProcessDue(long long frame);
  void UnloadAllNow();

 private:
  struct Request {
    enum class Kind { Load, Unload, Single } kind;
    std::string name;
    bool additive = true;
    long long frame = 0;
    std::shared_ptr<AsyncOperation> op;
  };
  Scene* DoLoad(const std::string& name);
  void DoUnload(Scene* s);

  std::vector<std::string> _buildList;
  std::map<std::string, SceneBuilder> _registered;
  std::function<bool(const std::string&, Scene&, std::string&)> _source;
  std::vector<std::unique_ptr<Scene>> _scenes;
  std::unique_ptr<Scene> _persistent;
  Scene* _active = nullptr;
  Scene* _loading = nullptr;
  std::vector<Request> _requests;
  int _nextHandle = 1;
};
