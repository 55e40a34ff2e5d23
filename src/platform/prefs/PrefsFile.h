#pragma once
// The preference file's text format, apart from the store, for tools and the fuzzer:
// {"ints": {key: 32-bit integer}, "strings": {key: text}}.

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

using PrefsValue = std::variant<int32_t, std::string>;

// Reads every entry it can into `values` and names each one it cannot in `skipped`. False
// (with `error`) only when the text cannot be parsed at all.
bool ParsePrefsText(const std::string& text, std::map<std::string, PrefsValue>& values, std::string& error,
                    std::vector<std::string>& skipped);
