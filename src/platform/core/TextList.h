#pragma once
// A comma-separated list as its items, empty ones kept ("a,,b" is three items, "" one), so
// each caller decides what an empty item means.

#include <string>
#include <string_view>
#include <vector>

inline std::vector<std::string> SplitList(std::string_view text, char separator = ',') {
  std::vector<std::string> items;
  size_t at = 0;
  for (;;) {
    const size_t end = text.find(separator, at);
    items.emplace_back(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    if (end == std::string_view::npos) return items;
    at = end + 1;
  }
}
