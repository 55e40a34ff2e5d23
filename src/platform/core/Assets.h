#pragma once
// Assets by path inside the data folder: meshes, materials, sprites, clips, fonts and the
// rest. Each asset type registers a loader once (in the module that owns the type); loads
// are cached for the run, and so are failures (one error line per asset, not one per
// reference). Paths never leave the data folder: "..", absolute paths, NUL bytes and links
// that point outside are refused, and only regular files are read.

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Registry.h"

class AssetStore {
 public:
  // `fullPath` is the checked file path; `path` the data-relative one, for messages.
  using Loader =
      std::function<std::shared_ptr<Asset>(const std::string& fullPath, const std::string& path, std::string& error)>;
  static void RegisterLoader(std::type_index type, Loader loader);
  template <class T>
  static void Register(Loader loader) {
    RegisterLoader(typeid(T), std::move(loader));
  }
  // Built-in assets with a name instead of a file (primitive meshes: "builtin:cube").
  static void RegisterBuiltin(std::type_index type, const std::string& name,
                              std::function<std::shared_ptr<Asset>()> make);

  static std::shared_ptr<Asset> Load(std::type_index type, const std::string& path, std::string& error);
  template <class T>
  static std::shared_ptr<T> Load(const std::string& path, std::string& error) {
    return std::dynamic_pointer_cast<T>(Load(typeid(T), path, error));
  }
  // Logs the error and returns none on failure.
  template <class T>
  static std::shared_ptr<T> Load(const std::string& path) {
    std::string error;
    auto a = Load<T>(path, error);
    if (!a) Log::Error(error);
    return a;
  }

  // The data folder ("data" beside the executable's working directory by default).
  static void SetDataRoot(const std::string& root);
  static std::string DataRoot();
  // The checked full path of a data-relative path, or empty with an error.
  static std::string Resolve(const std::string& path, std::string& error);
  // The store's errors start with the file's path ("path: what"): the "what" alone, for a
  // report that shows the path in its own place.
  static std::string WithoutPath(const std::string& error, const std::string& path);
  // Reads a resolved asset file for a loader, at most `maxBytes`; false with "path: why".
  static bool ReadFile(const std::string& fullPath, const std::string& path, size_t maxBytes, std::string& out,
                       std::string& error);
  static void ClearCache();

  // Every asset loaded so far in this run stays loaded for the later runs of this process
  // that read the same data folder, until DropKept. For a process that forks one run per
  // child: it loads what they all read once, and each child reads its own copy of it.
  static void KeepLoaded();
  static void DropKept();
  // A loader's word on a file that loads but is not whole (a sound cut short): logged once, as
  // a warning naming the file, when the file is first loaded in a run; the level checker
  // reports it as a problem.
  static void Warn(const std::string& path, const std::string& what);

  // Loads every file of a known kind in the data folder. Returns each file that failed or
  // loaded with a warning, with what is wrong (without the path), in path order: the level
  // checker reports them; a run that preloads leaves them for the runs that need the file.
  struct FileProblem {
    std::string path, what;
  };
  static std::vector<FileProblem> LoadEveryFile();

  // File kinds by name ending (".png", ".clip.json"): the level checker loads every file of
  // a known kind in the data folder, so a broken one is reported before the game meets it.
  static void RegisterFileKind(const std::string& suffix, std::type_index type);
  // The asset type of a file by its name (the longest matching ending), or none.
  static const std::type_index* KindOf(const std::string& path);
};

