#pragma once
// Assets by path inside the data folder: meshes, materials, sprites, clips, fonts and the
// rest. Each asset type registers a loader once (in the module that owns the type); loads
// are cached for the run. Paths never leave the data folder: "..", absolute paths and links
// that point outside are refused.

#include <functional>
#include <memory>
#include <string>
#include <typeindex>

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
  static void ClearCache();
};

// Registers a loader from a static initialiser in the owning module's source file.
#define REGISTER_ASSET_LOADER(Type, Fn) \
  static const bool GAME_REG_CAT(s_asset_loader_, __LINE__) = (AssetStore::Register<Type>(Fn), true)
