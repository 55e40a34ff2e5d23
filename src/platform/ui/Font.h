#pragma once
// Fonts: the bytes of a TrueType file, handed to whatever rasterises text.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Registry.h"

class Font : public Asset {
 public:
  std::string name;
  const std::vector<uint8_t>& Data() const { return _data; }
  void SetData(std::vector<uint8_t> bytes) { _data = std::move(bytes); }

 private:
  std::vector<uint8_t> _data;
};
