#include "platform/prefs/Prefs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <variant>

#include "platform/core/Engine.h"
#include "platform/core/FileRead.h"
#include "platform/core/JsonScan.h"
#include "platform/core/Log.h"
#include "platform/core/RunScoped.h"
#include "platform/prefs/PrefsFile.h"

namespace {

using Value = PrefsValue;

struct Store {
  // Auto: a headless engine (tests, tools, bots) keeps the store in memory, so it never
  // sees or changes the player's file unless given one; otherwise as Default.
  enum class Mode { Auto, Default, File, Memory };
  Mode mode = Mode::Auto;
  std::string explicitPath;  // Mode::File
  std::string path;          // resolved on load; empty in memory
  bool loaded = false;
  bool dirty = false;
  // The file could not be read, or is no regular file: never write over it in this run.
  bool readOnly = false;
  std::string readOnlyWhy;
  bool saveWarned = false;
  std::string saveError;
  std::map<std::string, Value> values;
};
RunScoped<Store> g_store;

std::string DefaultPath() {
  if (const char* env = std::getenv("BEAMGAME_PREFS"); env && *env) return env;
  // A relative XDG_CONFIG_HOME is invalid by its own rules and is ignored.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
    return std::string(xdg) + "/beamgame/prefs.json";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.config/beamgame/prefs.json";
  return ".beamgame/prefs.json";
}

std::string DirOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Creates the folder and its missing parents.
bool MakeDirs(const std::string& dir) {
  if (dir.empty() || dir == "." || dir == "/") return true;
  struct stat st;
  if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  if (!MakeDirs(DirOf(dir))) return false;
  return ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

// Far above what the game stores; a larger file is not a preference file.
constexpr size_t kMaxPrefsBytes = 1 << 20;

// nlohmann refuses a number beyond a double's range outright; such a value is turned into
// null (outside strings) so that the rest of the file can still be read.
bool NullOutOverflow(std::string& text, const std::string& token) {
  if (token.empty()) return false;
  auto numberChar = [](char c) {
    return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
  };
  bool replaced = false;
  VisitOutsideStrings(text, [&](size_t i) {
    if (text.compare(i, token.size(), token) != 0 || (i > 0 && numberChar(text[i - 1])) ||
        (i + token.size() < text.size() && numberChar(text[i + token.size()])))
      return true;
    text.replace(i, token.size(), "null");
    replaced = true;
    return false;
  });
  return replaced;
}

bool FitsInt32(const nlohmann::json& v) {
  if (!v.is_number_integer()) return false;
  if (v.is_number_unsigned()) return v.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
  return v.get<int64_t>() >= std::numeric_limits<int32_t>::min() &&
         v.get<int64_t>() <= std::numeric_limits<int32_t>::max();
}

}  // namespace

bool ParsePrefsText(const std::string& original, std::map<std::string, PrefsValue>& values, std::string& error,
                    std::vector<std::string>& skipped) {
  values.clear();
  skipped.clear();
  std::string text = original;
  nlohmann::json doc;
  for (int attempt = 0;; ++attempt) {
    try {
      doc = nlohmann::json::parse(text);
      break;
    } catch (const nlohmann::json::parse_error& e) {
      error = "not valid JSON at byte " + std::to_string(e.byte);
      return false;
    } catch (const nlohmann::json::exception& e) {
      std::string what = e.what();
      size_t open = what.find('\''), close = open == std::string::npos ? open : what.find('\'', open + 1);
      std::string token = close == std::string::npos ? "" : what.substr(open + 1, close - open - 1);
      if (attempt >= 64 || !NullOutOverflow(text, token)) {
        error =
            "not readable JSON (" + what.substr(what.find("] ") == std::string::npos ? 0 : what.find("] ") + 2) + ")";
        return false;
      }
      skipped.push_back("a number out of range (" + token + ")");
    }
  }
  if (!doc.is_object()) {
    error = "the top level is not an object";
    return false;
  }
  // Every entry that can be read is kept; the others are named and dropped.
  if (auto it = doc.find("ints"); it != doc.end()) {
    if (!it->is_object()) {
      skipped.push_back("\"ints\" is not an object");
    } else {
      for (auto& [key, v] : it->items()) {
        if (!FitsInt32(v)) {
          skipped.push_back("ints." + key + " is not a 32-bit integer");
          continue;
        }
        values[key] = static_cast<int32_t>(v.get<int64_t>());
      }
    }
  }
  if (auto it = doc.find("strings"); it != doc.end()) {
    if (!it->is_object()) {
      skipped.push_back("\"strings\" is not an object");
    } else {
      for (auto& [key, v] : it->items()) {
        if (!v.is_string()) {
          skipped.push_back("strings." + key + " is not a string");
          continue;
        }
        if (values.count(key)) {
          skipped.push_back("strings." + key + " is also an int");
          continue;
        }
        values[key] = v.get<std::string>();
      }
    }
  }
  return true;
}

namespace {

std::string Serialize(const std::map<std::string, Value>& values) {
  nlohmann::json ints = nlohmann::json::object(), strings = nlohmann::json::object();
  for (auto& [key, v] : values) {
    if (auto* i = std::get_if<int32_t>(&v))
      ints[key] = *i;
    else
      strings[key] = std::get<std::string>(v);
  }
  nlohmann::json doc = {{"ints", ints}, {"strings", strings}};
  // Invalid UTF-8 in a key or value must not stop the save.
  return doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

// Writes `text` to a new file `path` (never over an existing one), durably.
bool WriteNewFile(const std::string& path, const std::string& text) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  bool ok = done == text.size() && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (!ok) ::unlink(path.c_str());
  return ok;
}

// Keeps a copy of an unparsable file beside it: once per content (a run that cannot save
// must not add a copy each time), never over an earlier copy. The file itself stays.
bool KeepCopyAside(const std::string& path, const std::string& text, std::string& aside) {
  std::string base = path + ".corrupt";
  for (int i = 0; i < 1000; ++i) {
    std::string n = i == 0 ? base : base + "." + std::to_string(i);
    if (Exists(n)) {
      std::string old, why;
      if (ReadRegularFile(n, kMaxPrefsBytes, old, why) == FileReadResult::Ok && old == text) {
        aside = n;
        return true;
      }
      continue;
    }
    aside = n;
    return WriteNewFile(n, text);
  }
  return false;
}

// Moves a regular file that cannot be read (too large, unreadable) to the first free
// ".corrupt" name beside it: its bytes are kept as they are without being read, and the
// path is free for new saves.
bool MoveAside(const std::string& file, std::string& aside) {
  for (int i = 0; i < 1000; ++i) {
    std::string n = file + ".corrupt" + (i == 0 ? "" : "." + std::to_string(i));
    if (Exists(n)) continue;
    aside = n;
    return ::rename(file.c_str(), n.c_str()) == 0;
  }
  errno = EEXIST;
  return false;
}

// Temporary files of saves that were killed halfway. One younger than a minute may belong
// to a save going on in another run, so it stays.
void RemoveStaleTemporaries(const std::string& path) {
  std::string dir = DirOf(path);
  std::string prefix = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1) + ".tmp-";
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  const time_t now = ::time(nullptr);
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
    std::string full = dir + "/" + name;
    struct stat st;
    if (::lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_mtime + 60 < now) ::unlink(full.c_str());
  }
  ::closedir(d);
}

// Flushes unsaved values when the engine shuts down.
class PrefsExitFlush : public EngineSystem {
 public:
  ~PrefsExitFlush() override {
    if (Prefs::HasUnsavedChanges()) Prefs::Save();
  }
};

Store::Mode EffectiveMode(const Store& s) {
  if (s.mode != Store::Mode::Auto) return s.mode;
  return Engine::HasCurrent() && Engine::Current().Options().headless ? Store::Mode::Memory : Store::Mode::Default;
}

void Load(Store& s) {
  s.loaded = true;
  // Values set in this run must reach the file even if nobody saves them.
  if (Engine::HasCurrent()) Engine::Current().GetSystem<PrefsExitFlush>();
  s.mode = EffectiveMode(s);
  if (s.mode == Store::Mode::Memory) {
    s.path.clear();
    return;
  }
  s.path = s.mode == Store::Mode::File ? s.explicitPath : DefaultPath();
  const std::string where = "preferences file " + OneLine(s.path) + ": ";
  if (HasNulByte(s.path)) {
    s.readOnly = true;
    s.readOnlyWhy = "the path holds a NUL byte";
    Log::Warning(where + s.readOnlyWhy + "; this run starts with defaults and saves nothing");
    return;
  }
  RemoveStaleTemporaries(s.path);
  std::string text, error;
  FileReadResult r = ReadRegularFile(s.path, kMaxPrefsBytes, text, error);
  if (r == FileReadResult::Missing) return;
  struct stat st;
  std::string target, why;
  if (r == FileReadResult::Failed && ::stat(s.path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
      RegularFileTarget(s.path, target, why)) {
    // A regular file too large or unreadable: set aside whole, like an unparsable one, so
    // that the game can save again.
    std::string aside;
    if (MoveAside(target, aside)) {
      Log::Warning(where + "cannot be read (" + error + "); it is kept as " + OneLine(aside) +
                   ", starting with defaults");
      return;
    }
    error += std::string("; it could not be set aside: ") + std::strerror(errno);
  }
  if (r == FileReadResult::Failed) {
    // Not a regular file (a device, a FIFO, a folder), or one that could not be set aside:
    // leave it exactly as it is.
    s.readOnly = true;
    s.readOnlyWhy = "cannot be read (" + error + ")";
    Log::Warning(where + s.readOnlyWhy + "; this run starts with defaults and saves nothing");
    return;
  }
  std::vector<std::string> skipped;
  if (ParsePrefsText(text, s.values, error, skipped)) {
    if (!skipped.empty()) {
      std::string list;
      for (auto& k : skipped) list += (list.empty() ? "" : "; ") + k;
      Log::Warning(where + "entries that cannot be read are dropped: " + list);
    }
    return;
  }
  s.values.clear();
  std::string aside;
  if (KeepCopyAside(s.path, text, aside)) {
    Log::Warning(where + error + "; a copy is kept as " + OneLine(aside) + ", starting with defaults");
  } else {
    s.readOnly = true;
    s.readOnlyWhy = "could not keep a copy of the unreadable file";
    Log::Warning(where + error + "; no copy of it could be kept (" + std::strerror(errno) +
                 "), so this run starts with defaults and saves nothing");
  }
}

Store& Loaded() {
  Store& s = g_store.Get();
  if (!s.loaded) Load(s);
  return s;
}

// Through a link the link's target is replaced; the write itself is atomic.
bool WriteAtomically(const std::string& file, const std::string& text, std::string& error) {
  std::string path;
  if (!RegularFileTarget(file, path, error)) return false;
  std::string dir = DirOf(path);
  if (!MakeDirs(dir)) {
    error = "cannot create folder " + dir + " (" + std::strerror(errno) + ")";
    return false;
  }
  return WriteFileAtomically(path, text, error);
}

}  // namespace

int32_t Prefs::GetInt(const std::string& key, int32_t def) {
  auto& v = Loaded().values;
  auto it = v.find(key);
  if (it == v.end()) return def;
  if (auto* i = std::get_if<int32_t>(&it->second)) return *i;
  return def;
}

void Prefs::SetInt(const std::string& key, int32_t value) {
  Store& s = Loaded();
  s.values[key] = value;
  s.dirty = true;
}

std::string Prefs::GetString(const std::string& key, const std::string& def) {
  auto& v = Loaded().values;
  auto it = v.find(key);
  if (it == v.end()) return def;
  if (auto* str = std::get_if<std::string>(&it->second)) return *str;
  return def;
}

void Prefs::SetString(const std::string& key, const std::string& value) {
  Store& s = Loaded();
  s.values[key] = value;
  s.dirty = true;
}

bool Prefs::HasKey(const std::string& key) { return Loaded().values.count(key) > 0; }

void Prefs::DeleteKey(const std::string& key) {
  Store& s = Loaded();
  if (s.values.erase(key)) s.dirty = true;
}

void Prefs::DeleteAll() {
  Store& s = Loaded();
  if (!s.values.empty()) s.dirty = true;
  s.values.clear();
}

bool Prefs::Save() {
  Store& s = Loaded();
  if (!s.dirty) return true;
  if (s.mode == Store::Mode::Memory) {
    s.dirty = false;
    return true;
  }
  if (s.readOnly) {
    s.saveError = "preferences file " + OneLine(s.path) + ": not saved: " + s.readOnlyWhy;
    return false;
  }
  std::string error;
  if (WriteAtomically(s.path, Serialize(s.values), error)) {
    s.dirty = false;
    s.saveWarned = false;
    s.saveError.clear();
    return true;
  }
  // One line per spell of failures; the values stay unsaved and the next Save tries again.
  s.saveError = "preferences file " + OneLine(s.path) + ": cannot save: " + error;
  if (!s.saveWarned) Log::Warning(s.saveError);
  s.saveWarned = true;
  return false;
}

std::string Prefs::SaveError() { return g_store.Get().saveError; }

void Prefs::SetPath(const std::string& path) {
  Store& s = g_store.Get();
  if (s.loaded && s.dirty) Save();
  s = Store();
  s.mode = path.empty() ? Store::Mode::Default : Store::Mode::File;
  s.explicitPath = path;
}

std::string Prefs::Path() {
  Store& s = g_store.Get();
  if (s.loaded) return s.path;
  Store::Mode mode = EffectiveMode(s);
  if (mode == Store::Mode::Memory) return "";
  if (mode == Store::Mode::File) return s.explicitPath;
  return DefaultPath();
}

void Prefs::SetMemoryOnly() {
  Store& s = g_store.Get();
  if (s.loaded && s.dirty) Save();
  s = Store();
  s.mode = Store::Mode::Memory;
}

bool Prefs::HasUnsavedChanges() {
  Store& s = g_store.Get();
  return s.loaded && s.dirty;
}

void Prefs::Install(Engine& engine) { engine.AddSystem<PrefsExitFlush>(); }
