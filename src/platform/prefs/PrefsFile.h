#pragma once
// The preference file's text format, apart from the store, for tools and the fuzzer:
// {"version": N, "ints": {key: 32-bit integer}, "strings": {key: text}}. A file without a
// version is one of the first builds' (version 0), read as it stands.

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

using PrefsValue = std::variant<int32_t, std::string>;

// The version this build writes and the newest it reads: a file of a newer one may hold
// what this build would lose, so it is neither read nor written over.
constexpr int32_t PrefsFormatVersion = 1;

// Reads every entry it can into `values` and names each one it cannot in `skipped`. False
// (with `error`) only when the text cannot be parsed at all.
// `version` (when given) gets the file's version (0 when it names none).
bool ParsePrefsText(const std::string& text, std::map<std::string, PrefsValue>& values, std::string& error,
                    std::vector<std::string>& skipped, int32_t* version = nullptr);
