#pragma once
// The preference store: string keys to 32-bit integers or strings, kept across runs.
// Set* changes memory; Save() writes the store to permanent storage.

#include <cstdint>
#include <string>

class Prefs {
 public:
  static int32_t GetInt(const std::string& key, int32_t defaultValue = 0);
  static void SetInt(const std::string& key, int32_t value);
  static std::string GetString(const std::string& key, const std::string& defaultValue = "");
  static void SetString(const std::string& key, const std::string& value);
  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
  static void DeleteAll();
  // Flush to permanent storage.
  static void Save();
};
