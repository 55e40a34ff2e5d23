#pragma once
// A walk through JSON text that sees only what lies outside strings (brackets, numbers,
// literals), for the checks made on the raw text before parsing.

#include <cstddef>
#include <string>

// Calls `visit(i)` for each index of `text` outside a string (the quotes belong to their
// string), in order; an escaped character inside a string never ends it. Stops as soon as
// `visit` returns false and returns false then; true when the whole text was seen.
template <class Visit>
bool VisitOutsideStrings(const std::string& text, Visit&& visit) {
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (!visit(i)) {
      return false;
    }
  }
  return true;
}
