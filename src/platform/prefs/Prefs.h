#pragma once
// The preference store: string keys to 32-bit integers or strings, kept across runs in a JSON
// file. Set* changes memory; Save() writes the whole store to the file atomically. The store
// is read from its file on first use in each run, and whatever is still unsaved when the
// engine shuts down is written then.
//
// The file is, in order of precedence: the path given to SetPath (the game's --prefs flag),
// $BEAMGAME_PREFS, $XDG_CONFIG_HOME/beamgame/prefs.json, ~/.config/beamgame/prefs.json.
// A headless engine (tests, tools) keeps the store in memory until SetPath chooses a file.
// Entries that cannot be read are dropped with one warning and the others kept. A file that
// cannot be parsed at all is copied aside (prefs.json.corrupt, once) and the run starts with
// defaults; one too large or unreadable is moved aside under the same name. A path that is
// no regular file (a device, a FIFO, a folder) is never read nor
// written; through a link, saves replace the link's target and the link stays.

#include <cstdint>
#include <string>

class Engine;

class Prefs {
 public:
  // Adds the part of the engine that writes unsaved values when the engine shuts down.
  static void Install(Engine& engine);
  static int32_t GetInt(const std::string& key, int32_t defaultValue = 0);
  static void SetInt(const std::string& key, int32_t value);
  static std::string GetString(const std::string& key, const std::string& defaultValue = "");
  static void SetString(const std::string& key, const std::string& value);
  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
  static void DeleteAll();
  // Flush to permanent storage; false (and SaveError) when the values could not be saved.
  static bool Save();
  // Why the last Save failed ("" after a successful one).
  static std::string SaveError();

  // Chooses the file for this run; an empty path chooses the default file. Unsaved values
  // go to the previous file first; the new file is read on next use.
  static void SetPath(const std::string& path);
  // The file in use ("" when the store is kept in memory only).
  static std::string Path();
  // Keeps the store in memory for this run: nothing is read or written (tests, tools).
  static void SetMemoryOnly();
  // Whether a change has been made since the last successful Save.
  static bool HasUnsavedChanges();
};
