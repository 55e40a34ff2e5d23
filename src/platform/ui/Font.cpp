/*
 * Loads .ttf files as Font assets, once RegisterFontAssets has hooked the loader into the asset
 * store. Bytes must pass a signature test and then the bakeability check before a Font is made; a
 * failure returns null with the reason in error.
 */
#include "platform/ui/Font.h"

#include <algorithm>
#include <filesystem>

#include "platform/core/Assets.h"

namespace {
std::shared_ptr<Asset> LoadFont(const std::string& full, const std::string& path, std::string& error) {
  std::string text;
  if (!AssetStore::ReadFile(full, path, Font::kMaxFileBytes, text, error)) return nullptr;
  std::vector<uint8_t> bytes(text.begin(), text.end());
  // TrueType files start with version 1.0 or "true".
  auto tag = [&](const char* t) { return bytes.size() >= 4 && std::equal(t, t + 4, bytes.begin()); };
  bool ttf = bytes.size() >= 4 && bytes[0] == 0 && bytes[1] == 1 && bytes[2] == 0 && bytes[3] == 0;
  if (!ttf && !tag("true")) {
    error = path + ": not a TrueType font";
    return nullptr;
  }
  std::string why;
  if (!Font::CheckBakeable(bytes.data(), bytes.size(), why)) {
    error = path + ": not a usable TrueType font: " + why;
    return nullptr;
  }
  auto f = std::make_shared<Font>();
  f->name = std::filesystem::path(path).stem().string();
  // The bytes are moved, so the checks that read them have to come first.
  f->SetData(std::move(bytes));
  return f;
}
}  // namespace

void RegisterFontAssets() {
  AssetStore::Register<Font>(LoadFont);
  AssetStore::RegisterFileKind(".ttf", typeid(Font));
}
