/*
 * Reads material files into Material objects and copies existing ones. RegisterMaterialAssets
 * gives LoadMaterial to the asset store as the loader for this type. The loader walks the file's
 * keys once, and the first bad key or value ends it with a null result and an error text, so no
 * half-filled material gets out. Keys left out keep the defaults from the header.
 */
#include "platform/render/Material.h"

#include <filesystem>

#include "platform/core/Assets.h"
#include "platform/data/DataFile.h"

// The texture pointer is copied, not the texture, so both materials share one Texture2D. A field
// added to Material must be added here too, or copies fall back to its default.
std::shared_ptr<Material> Material::Clone() const {
  auto m = std::make_shared<Material>();
  m->name = name;
  m->color = color;
  m->texture = texture;
  m->tiling = tiling;
  m->shine = shine;
  m->rim = rim;
  m->glow = glow;
  m->castsShadows = castsShadows;
  m->SetAssetPath(AssetPath());
  return m;
}

namespace {
std::shared_ptr<Asset> LoadMaterial(const std::string& full, const std::string& path, std::string& error) {
  auto doc = ParseAssetObject(full, path, error);
  if (!doc) return nullptr;
  const DataNode& root = doc->Root();
  auto fail = [&](const std::string& field, const std::string& what) {
    error = FileProblem(path, field, what);
    return nullptr;
  };
  auto m = std::make_shared<Material>();
  // "materials/wood.json" gives "wood" unless a "name" key replaces it.
  m->name = std::filesystem::path(path).stem().string();
  for (const std::string& key : root.Keys()) {
    const DataNode& v = *root.Get(key);
    if (key == "$schema") continue;
    if (key == "name") {
      if (!v.Is(DataNode::Kind::String)) return fail(key, "expected a string");
      m->name = v.AsString();
    } else if (key == "color") {
      // Alpha starts at 1, so a colour of three numbers is opaque.
      float c[4] = {0, 0, 0, 1};
      size_t n = v.Is(DataNode::Kind::Array) ? v.Size() : 0;
      bool ok = n == 3 || n == 4;
      for (size_t i = 0; ok && i < n; ++i) {
        ok = v.At(i).Is(DataNode::Kind::Number);
        if (ok) c[i] = static_cast<float>(v.At(i).AsNumber());
      }
      if (!ok) return fail(key, "expected [r, g, b] or [r, g, b, a]");
      m->color = {c[0], c[1], c[2], c[3]};
    } else if (key == "texture") {
      if (v.Is(DataNode::Kind::Null)) continue;
      if (!v.Is(DataNode::Kind::String)) return fail(key, "expected a texture path");
      std::string texError;
      m->texture = AssetStore::Load<Texture2D>(v.AsString(), texError);
      if (!m->texture) return fail(key, texError);
    } else if (key == "castsShadows") {
      if (!v.Is(DataNode::Kind::Bool)) return fail(key, "expected true or false");
      m->castsShadows = v.AsBool();
    } else if (key == "tiling" || key == "shine" || key == "rim" || key == "glow") {
      if (!v.Is(DataNode::Kind::Number) || v.AsNumber() < 0) return fail(key, "expected a number of at least 0");
      // The last arm stands for glow: a new number key needs its own arm here as well as in the
      // test above, or its value lands in glow.
      float& field = key == "tiling" ? m->tiling : key == "shine" ? m->shine : key == "rim" ? m->rim : m->glow;
      field = static_cast<float>(v.AsNumber());
    } else {
      // A misspelt key fails the load instead of being silently ignored.
      return fail(key, "unknown key");
    }
  }
  return m;
}
}  // namespace

void RegisterMaterialAssets() { AssetStore::Register<Material>(LoadMaterial); }
