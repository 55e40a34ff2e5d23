#include "platform/core/Assets.h"

#include <filesystem>
#include <map>

#include "platform/core/RunScoped.h"

namespace fs = std::filesystem;

namespace {
struct Loaders {
  std::map<std::type_index, AssetStore::Loader> byType;
  std::map<std::pair<std::type_index, std::string>, std::function<std::shared_ptr<Asset>()>> builtins;
};
Loaders& L() {
  static Loaders l;
  return l;
}
struct Cache {
  std::map<std::pair<std::type_index, std::string>, std::shared_ptr<Asset>> items;
  std::string root = "data";
};
RunScoped<Cache> g_cache;
}  // namespace

void AssetStore::RegisterLoader(std::type_index type, Loader loader) { L().byType[type] = std::move(loader); }

void AssetStore::RegisterBuiltin(std::type_index type, const std::string& name,
                                 std::function<std::shared_ptr<Asset>()> make) {
  L().builtins[{type, name}] = std::move(make);
}

void AssetStore::SetDataRoot(const std::string& root) {
  g_cache.Get().root = root;
  g_cache.Get().items.clear();
}

std::string AssetStore::DataRoot() { return g_cache.Get().root; }

void AssetStore::ClearCache() { g_cache.Get().items.clear(); }

std::string AssetStore::Resolve(const std::string& path, std::string& error) {
  if (path.empty()) {
    error = "empty asset path";
    return {};
  }
  fs::path p(path);
  if (p.is_absolute()) {
    error = path + ": absolute paths are not allowed, paths are relative to the data folder";
    return {};
  }
  for (auto& part : p)
    if (part == "..") {
      error = path + ": a path may not leave the data folder";
      return {};
    }
  std::error_code ec;
  fs::path root = fs::weakly_canonical(fs::path(DataRoot()), ec);
  fs::path full = fs::weakly_canonical(root / p, ec);
  if (ec) {
    error = path + ": " + ec.message();
    return {};
  }
  // Links must not lead out of the data folder either.
  auto rootStr = root.string(), fullStr = full.string();
  if (fullStr.compare(0, rootStr.size(), rootStr) != 0 ||
      (fullStr.size() > rootStr.size() && fullStr[rootStr.size()] != '/')) {
    error = path + ": the path leads out of the data folder";
    return {};
  }
  if (!fs::exists(full, ec)) {
    error = path + ": file not found";
    return {};
  }
  return fullStr;
}

std::shared_ptr<Asset> AssetStore::Load(std::type_index type, const std::string& path, std::string& error) {
  auto key = std::make_pair(type, path);
  auto& items = g_cache.Get().items;
  if (auto it = items.find(key); it != items.end()) return it->second;
  std::shared_ptr<Asset> a;
  if (auto b = L().builtins.find(key); b != L().builtins.end()) {
    a = b->second();
  } else {
    auto loader = L().byType.find(type);
    if (loader == L().byType.end()) {
      error = path + ": no loader for assets of type " + Registry::DemangledName(type);
      return nullptr;
    }
    std::string full = Resolve(path, error);
    if (full.empty()) return nullptr;
    a = loader->second(full, path, error);
    if (!a) {
      if (error.empty()) error = path + ": could not be loaded";
      return nullptr;
    }
  }
  if (a) {
    a->SetAssetPath(path);
    items[key] = a;
  }
  return a;
}
