#pragma once
// Fonts: the bytes of a TrueType file, handed to whatever rasterises text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Registry.h"

class Font : public Asset {
 public:
  // The characters the text renderer bakes: printable ASCII.
  static constexpr int kFirstBakedChar = 32;
  static constexpr int kBakedChars = 96;
  // Font files are read whole; a text font is a few megabytes at most.
  static constexpr size_t kMaxFileBytes = size_t(32) << 20;

  // Whether the rasteriser can bake the characters above from these bytes without reading
  // outside them: every table, map entry and outline it would touch is checked. False with
  // the reason (no path).
  static bool CheckBakeable(const uint8_t* data, size_t size, std::string& why);

  std::string name;
  const std::vector<uint8_t>& Data() const { return _data; }
  void SetData(std::vector<uint8_t> bytes) { _data = std::move(bytes); }

 private:
  std::vector<uint8_t> _data;
};
