#include "platform/ui/Font.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/core/Assets.h"

namespace {
std::shared_ptr<Asset> LoadFont(const std::string& full, const std::string& path, std::string& error) {
  std::ifstream in(full, std::ios::binary);
  if (!in) {
    error = path + ": cannot be read";
    return nullptr;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // TrueType files start with version 1.0 or "true"; OpenType with "OTTO".
  auto tag = [&](const char* t) { return bytes.size() >= 4 && std::equal(t, t + 4, bytes.begin()); };
  bool ttf = bytes.size() >= 4 && bytes[0] == 0 && bytes[1] == 1 && bytes[2] == 0 && bytes[3] == 0;
  if (!ttf && !tag("true") && !tag("OTTO")) {
    error = path + ": not a TrueType or OpenType font";
    return nullptr;
  }
  auto f = std::make_shared<Font>();
  f->name = std::filesystem::path(path).stem().string();
  f->SetData(std::move(bytes));
  return f;
}
}  // namespace

REGISTER_ASSET_LOADER(Font, LoadFont);
