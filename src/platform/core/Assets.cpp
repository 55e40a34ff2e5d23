/*
 * Finds, loads and remembers assets by type and path. Load looks in the run's cache, then among
 * remembered failures, then among assets kept from earlier runs, and only then calls a builtin
 * maker or the loader registered for the type. Paths for loaders first pass through Resolve, which
 * confines them to the data folder. Registrations and kept assets live as long as the process,
 * while the cache, its failures and the data root belong to a run.
 */
#include "platform/core/Assets.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "platform/core/Engine.h"
#include "platform/core/FileRead.h"
#include "platform/core/RunScoped.h"

namespace fs = std::filesystem;

namespace {
struct Loaders {
  std::map<std::type_index, AssetStore::Loader> byType;
  std::map<std::pair<std::type_index, std::string>, std::function<std::shared_ptr<Asset>()>> builtins;
  std::vector<std::pair<std::string, std::type_index>> kinds;
};
// A local static is built on first use, so registrations made during static initialization find it
// ready whatever the order of the source files.
Loaders& L() {
  static Loaders l;
  return l;
}
struct Cache {
  std::map<std::pair<std::type_index, std::string>, std::shared_ptr<Asset>> items;
  // Assets that failed, with their error: a broken file is read and reported once.
  std::map<std::pair<std::type_index, std::string>, std::string> failed;
  // Files that loaded with a loader's warning, by path.
  std::map<std::string, std::string> warnings;
  std::string root = "data";
};
RunScoped<Cache> g_cache;
// Assets kept across runs (KeepLoaded), with the data folder they came from.
struct Kept {
  std::map<std::pair<std::type_index, std::string>, std::shared_ptr<Asset>> items;
  std::string root;
};
Kept& KeptAssets() {
  static Kept k;
  return k;
}
}  // namespace

void AssetStore::RegisterLoader(std::type_index type, Loader loader) { L().byType[type] = std::move(loader); }

void AssetStore::RegisterBuiltin(std::type_index type, const std::string& name,
                                 std::function<std::shared_ptr<Asset>()> make) {
  L().builtins[{type, name}] = std::move(make);
}

void AssetStore::RegisterFileKind(const std::string& suffix, std::type_index type) {
  L().kinds.emplace_back(suffix, type);
}

// The longest matching suffix wins: with ".json" and ".level.json" registered, "a.level.json" gets
// the second. A file named by the suffix alone does not match. The result points into the list of
// kinds, so a later RegisterFileKind can invalidate it.
const std::type_index* AssetStore::KindOf(const std::string& path) {
  const std::type_index* best = nullptr;
  size_t bestLength = 0;
  for (auto& [suffix, type] : L().kinds)
    if (suffix.size() > bestLength && path.size() > suffix.size() &&
        path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0) {
      best = &type;
      bestLength = suffix.size();
    }
  return best;
}

void AssetStore::SetDataRoot(const std::string& root) {
  g_cache.Get().root = root;
  // Cache keys are relative paths, so entries from the old folder would answer for files in the
  // new one.
  ClearCache();
}

std::string AssetStore::DataRoot() { return g_cache.Get().root; }

void AssetStore::ClearCache() {
  g_cache.Get().items.clear();
  g_cache.Get().failed.clear();
  g_cache.Get().warnings.clear();
}

void AssetStore::Warn(const std::string& path, const std::string& what) {
  // A file is loaded once per run, so this is said once; saying it again adds nothing.
  if (g_cache.Get().warnings.emplace(path, what).second) Log::Warning(path + ": " + what);
}

void AssetStore::KeepLoaded() {
  Kept& k = KeptAssets();
  // Kept assets all come from one data folder. Calls with the same root add to the set, replacing
  // equal keys; a different root empties it first.
  if (k.root != DataRoot()) k.items.clear();
  k.root = DataRoot();
  for (auto& [key, asset] : g_cache.Get().items) k.items[key] = asset;
}

void AssetStore::DropKept() {
  KeptAssets().items.clear();
  KeptAssets().root.clear();
}

std::vector<AssetStore::FileProblem> AssetStore::LoadEveryFile() {
  std::vector<FileProblem> problems;
  std::error_code ec;
  const fs::path root(DataRoot());
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_directory(ec)) continue;
    const std::string rel = it->path().lexically_relative(root).generic_string();
    const std::type_index* kind = KindOf(rel);
    if (!kind) continue;
    std::string error;
    if (!Load(*kind, rel, error)) {
      // Errors name the file first; the entry holds the path apart.
      problems.push_back({rel, WithoutPath(error, rel)});
    } else if (auto w = g_cache.Get().warnings.find(rel); w != g_cache.Get().warnings.end()) {
      problems.push_back({rel, w->second});
    }
  }
  // Directory order varies between systems; sorting keeps the list the same for the same files.
  std::sort(problems.begin(), problems.end(), [](const FileProblem& a, const FileProblem& b) {
    return a.path != b.path ? a.path < b.path : a.what < b.what;
  });
  return problems;
}

std::string AssetStore::WithoutPath(const std::string& error, const std::string& path) {
  // Only a leading path is cut: for "a.png", "a.png: bad header" becomes "bad header", and any
  // other text comes back whole.
  return error.rfind(path + ": ", 0) == 0 ? error.substr(path.size() + 2) : error;
}

std::string AssetStore::Resolve(const std::string& path, std::string& error) {
  if (path.empty()) {
    error = "empty asset path";
    return {};
  }
  if (HasNulByte(path)) {
    std::string shown;
    // A NUL is spelled out as \0, because printed raw it could cut the message short.
    for (char c : path) shown += c == '\0' ? std::string("\\0") : std::string(1, c);
    error = shown + ": the path holds a NUL byte";
    return {};
  }
  fs::path p(path);
  if (p.is_absolute()) {
    error = path + ": absolute paths are not allowed, paths are relative to the data folder";
    return {};
  }
  // Any ".." part is refused, even in "a/../b", which would stay inside the folder.
  for (auto& part : p)
    if (part == "..") {
      error = path + ": a path may not leave the data folder";
      return {};
    }
  std::error_code ec;
  fs::path root = fs::weakly_canonical(fs::path(DataRoot()), ec);
  // Both paths have their links resolved before they are compared. A missing file passes this step
  // and is reported further down.
  fs::path full = fs::weakly_canonical(root / p, ec);
  if (ec) {
    error = path + ": " + ec.message();
    return {};
  }
  // Links must not lead out of the data folder either.
  auto rootStr = root.string(), fullStr = full.string();
  // The prefix alone is not enough: with the root /x/data, the path /x/data2/f also begins with
  // it, but the next character is "2" and not a slash.
  if (fullStr.compare(0, rootStr.size(), rootStr) != 0 ||
      (fullStr.size() > rootStr.size() && fullStr[rootStr.size()] != '/')) {
    error = path + ": the path leads out of the data folder";
    return {};
  }
  fs::file_status st = fs::status(full, ec);
  if (!fs::exists(st)) {
    error = path + ": file not found";
    return {};
  }
  if (!fs::is_regular_file(st)) {
    error = path + ": not a regular file";
    return {};
  }
  return fullStr;
}

// The full path is only for opening the file; messages use the relative one, which lets
// WithoutPath strip it.
bool AssetStore::ReadFile(const std::string& fullPath, const std::string& path, size_t maxBytes, std::string& out,
                          std::string& error) {
  std::string why;
  switch (ReadRegularFile(fullPath, maxBytes, out, why)) {
    case FileReadResult::Ok:
      return true;
    case FileReadResult::Missing:
      error = path + ": file not found";
      return false;
    case FileReadResult::Failed:
      break;
  }
  error = path + ": cannot be read: " + why;
  return false;
}

std::shared_ptr<Asset> AssetStore::Load(std::type_index type, const std::string& path, std::string& error) {
  // The type is part of the key, so one file loaded as two types gives two separate assets.
  auto key = std::make_pair(type, path);
  auto& items = g_cache.Get().items;
  if (auto it = items.find(key); it != items.end()) return it->second;
  auto& failed = g_cache.Get().failed;
  if (auto it = failed.find(key); it != failed.end()) {
    error = it->second;
    return nullptr;
  }
  // A kept asset counts only while the data root is the one it came from. It is copied into the
  // run's cache, so the next request ends at the first lookup.
  if (const Kept& k = KeptAssets(); !k.items.empty() && k.root == DataRoot())
    if (auto it = k.items.find(key); it != k.items.end()) return items[key] = it->second;
  auto fail = [&]() -> std::shared_ptr<Asset> {
    // The failure is remembered with its text, so a repaired file is not tried again until
    // ClearCache.
    failed[key] = error;
    return nullptr;
  };
  std::shared_ptr<Asset> a;
  // Builtins come before files and skip Resolve, so a builtin hides a file of the same type and
  // path.
  if (auto b = L().builtins.find(key); b != L().builtins.end()) {
    a = b->second();
  } else {
    auto loader = L().byType.find(type);
    if (loader == L().byType.end()) {
      error = path + ": no loader for assets of type " + Registry::DemangledName(type);
      // This one is not remembered as a failure, so the same request can succeed once a loader is
      // registered.
      return nullptr;
    }
    std::string full = Resolve(path, error);
    if (full.empty()) return fail();
    a = loader->second(full, path, error);
    if (!a) {
      // Callers get a text even when the loader gives no reason.
      if (error.empty()) error = path + ": could not be loaded";
      return fail();
    }
  }
  if (a) {
    a->SetAssetPath(path);
    items[key] = a;
  }
  return a;
}
