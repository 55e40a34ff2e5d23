#include "platform/prefs/Prefs.h"

#include <map>
#include <variant>

#include "platform/core/Engine.h"

// In-memory store for now; persistence comes with the store's file format.
namespace {
struct Store {
  std::map<std::string, std::variant<int32_t, std::string>> values;
};
RunScoped<Store> g_store;
}  // namespace

int32_t Prefs::GetInt(const std::string& key, int32_t def) {
  auto& v = g_store.Get().values;
  auto it = v.find(key);
  if (it == v.end()) return def;
  if (auto* i = std::get_if<int32_t>(&it->second)) return *i;
  return def;
}
void Prefs::SetInt(const std::string& key, int32_t value) { g_store.Get().values[key] = value; }
std::string Prefs::GetString(const std::string& key, const std::string& def) {
  auto& v = g_store.Get().values;
  auto it = v.find(key);
  if (it == v.end()) return def;
  if (auto* s = std::get_if<std::string>(&it->second)) return *s;
  return def;
}
void Prefs::SetString(const std::string& key, const std::string& value) { g_store.Get().values[key] = value; }
bool Prefs::HasKey(const std::string& key) { return g_store.Get().values.count(key) > 0; }
void Prefs::DeleteKey(const std::string& key) { g_store.Get().values.erase(key); }
void Prefs::DeleteAll() { g_store.Get().values.clear(); }
void Prefs::Save() {}
