#include "platform/prefs/Prefs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <variant>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/RunScoped.h"

namespace {

using Value = std::variant<int32_t, std::string>;

struct Store {
  // Auto: a headless engine (tests, tools, bots) keeps the store in memory, so it never
  // sees or changes the player's file unless given one; otherwise as Default.
  enum class Mode { Auto, Default, File, Memory };
  Mode mode = Mode::Auto;
  std::string explicitPath;  // Mode::File
  std::string path;          // resolved on load; empty in memory
  bool loaded = false;
  bool dirty = false;
  // The file could not be read nor moved aside: never write over it in this run.
  bool readOnly = false;
  bool saveWarned = false;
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

enum class ReadResult { Ok, Missing, Failed };

ReadResult ReadFile(const std::string& path, std::string& out, std::string& error) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return ReadResult::Missing;
    error = std::strerror(errno);
    return ReadResult::Failed;
  }
  out.clear();
  char buf[8192];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = std::strerror(errno);
      ::close(fd);
      return ReadResult::Failed;
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return ReadResult::Ok;
}

// Parses the file's text into values; on failure names the place in `error`.
bool Parse(const std::string& text, std::map<std::string, Value>& values, std::string& error) {
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    error = "not valid JSON at byte " + std::to_string(e.byte);
    return false;
  }
  if (!doc.is_object()) {
    error = "the top level is not an object";
    return false;
  }
  std::map<std::string, Value> read;
  if (auto it = doc.find("ints"); it != doc.end()) {
    if (!it->is_object()) {
      error = "\"ints\" is not an object";
      return false;
    }
    for (auto& [key, v] : it->items()) {
      bool fits =
          v.is_number_integer() &&
          (v.is_number_unsigned() ? v.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())
                                  : v.get<int64_t>() >= std::numeric_limits<int32_t>::min() &&
                                        v.get<int64_t>() <= std::numeric_limits<int32_t>::max());
      if (!fits) {
        error = "ints." + key + " is not a 32-bit integer";
        return false;
      }
      read[key] = static_cast<int32_t>(v.get<int64_t>());
    }
  }
  if (auto it = doc.find("strings"); it != doc.end()) {
    if (!it->is_object()) {
      error = "\"strings\" is not an object";
      return false;
    }
    for (auto& [key, v] : it->items()) {
      if (!v.is_string()) {
        error = "strings." + key + " is not a string";
        return false;
      }
      if (read.count(key)) {
        error = "key " + key + " is both an int and a string";
        return false;
      }
      read[key] = v.get<std::string>();
    }
  }
  values = std::move(read);
  return true;
}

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

// The first free name beside the file for a copy kept aside.
std::string AsideName(const std::string& path) {
  std::string base = path + ".corrupt";
  if (!Exists(base)) return base;
  for (int i = 1; i < 1000; ++i) {
    std::string n = base + "." + std::to_string(i);
    if (!Exists(n)) return n;
  }
  return base + ".last";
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
  std::string text, error;
  ReadResult r = ReadFile(s.path, text, error);
  if (r == ReadResult::Missing) return;
  if (r == ReadResult::Ok) {
    if (Parse(text, s.values, error)) return;
  } else {
    error = "cannot be read (" + error + ")";
  }
  s.values.clear();
  std::string aside = AsideName(s.path);
  if (::rename(s.path.c_str(), aside.c_str()) == 0) {
    Log::Warning("preferences file " + s.path + ": " + error + "; kept as " + aside + ", starting with defaults");
  } else {
    s.readOnly = true;
    Log::Warning("preferences file " + s.path + ": " + error + "; it could not be moved aside (" +
                 std::strerror(errno) + "), so this run starts with defaults and saves nothing");
  }
}

Store& Loaded() {
  Store& s = g_store.Get();
  if (!s.loaded) Load(s);
  return s;
}

// Writes the text beside the file under a unique name, makes it durable, then renames it
// over the file, so a crash leaves either the old or the new file, never a torn one.
bool WriteAtomically(const std::string& path, const std::string& text, std::string& error) {
  std::string dir = DirOf(path);
  if (!MakeDirs(dir)) {
    error = "cannot create folder " + dir + " (" + std::strerror(errno) + ")";
    return false;
  }
  std::string tmp = path + ".tmp-XXXXXX";
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  auto fail = [&](const char* what) {
    error = std::string(what) + " (" + std::strerror(errno) + ")";
    if (fd >= 0) ::close(fd);
    ::unlink(tmp.c_str());
    return false;
  };
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("write failed");
    }
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) return fail("fsync failed");
  if (::close(fd) != 0) {
    fd = -1;
    return fail("close failed");
  }
  fd = -1;
  if (::rename(tmp.c_str(), path.c_str()) != 0) return fail("rename failed");
  // The rename itself is durable only once the folder is.
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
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

void Prefs::Save() {
  Store& s = Loaded();
  if (!s.dirty) return;
  if (s.mode == Store::Mode::Memory) {
    s.dirty = false;
    return;
  }
  if (s.readOnly) return;
  std::string error;
  if (WriteAtomically(s.path, Serialize(s.values), error)) {
    s.dirty = false;
    s.saveWarned = false;
    return;
  }
  // One line per spell of failures; the values stay unsaved and the next Save tries again.
  if (!s.saveWarned) Log::Warning("preferences file " + s.path + ": cannot save: " + error);
  s.saveWarned = true;
}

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
