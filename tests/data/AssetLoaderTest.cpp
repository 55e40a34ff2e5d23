#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "DataKit.h"
#include "kit/TempFolder.h"
#include "platform/audio/AudioClip.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Texture.h"
#include "platform/ui/Font.h"

namespace {
// Volume enclosed by the triangles (positive when they face outwards).
float SignedVolume(const Mesh& m) {
  // Each triangle forms a tetrahedron with the origin, and the triple product is six times its
  // signed volume. For a unit cube centred on the origin, each of 12 triangles has area 1/2 at
  // distance 1/2 and adds 1/12, making 1 in all.
  double v = 0;
  auto& p = m.Vertices();
  auto t = m.Triangles();
  for (size_t i = 0; i + 2 < t.size(); i += 3)
    v += Vector3::Dot(p[static_cast<size_t>(t[i])],
                      Vector3::Cross(p[static_cast<size_t>(t[i + 1])], p[static_cast<size_t>(t[i + 2])])) /
         6.0;
  return static_cast<float>(v);
}
}  // namespace

TEST_F(DataTest, BuiltinPrimitivesFaceOutwardsWithNormalsAndTextureCoordinates) {
  struct Case {
    const char* path;
    Vector3 size;
    float volume;  // 0: an open surface
  };
  const float pi = Mathf::PI;
  // The round shapes have radius 0.5. The sphere holds 4/3 * pi * 0.125 = pi/6; the capsule is
  // that sphere plus a cylinder of height 1, pi/4; the cylinder of height 2 holds pi/2.
  const Case cases[] = {
      {"builtin:cube", {1, 1, 1}, 1.0f},
      {"builtin:sphere", {1, 1, 1}, pi / 6},
      {"builtin:capsule", {1, 2, 1}, pi * 0.25f + pi / 6},
      {"builtin:cylinder", {1, 2, 1}, pi * 0.5f},
      {"builtin:plane", {10, 0, 10}, 0},
  };
  for (const Case& c : cases) {
    auto m = AssetStore::Load<Mesh>(c.path);
    ASSERT_TRUE(m) << c.path;
    EXPECT_EQ(m, AssetStore::Load<Mesh>(c.path)) << "shared per run";
    EXPECT_EQ(m->SubMeshCount(), 1);
    ASSERT_EQ(m->Normals().size(), m->Vertices().size());
    ASSERT_EQ(m->UV().size(), m->Vertices().size());
    EXPECT_LT((m->GetBounds().size() - c.size).Magnitude(), 1e-4f) << c.path;
    EXPECT_LT(m->GetBounds().center.Magnitude(), 1e-4f) << c.path;
    auto t = m->Triangles();
    ASSERT_FALSE(t.empty());
    ASSERT_EQ(t.size() % 3, 0u);
    for (size_t i = 0; i < t.size(); i += 3) {
      Vector3 a = m->Vertices()[static_cast<size_t>(t[i])], b = m->Vertices()[static_cast<size_t>(t[i + 1])],
              d = m->Vertices()[static_cast<size_t>(t[i + 2])];
      Vector3 n = m->Normals()[static_cast<size_t>(t[i])];
      // The winding must agree with the stored normal. The strict comparison also rejects
      // triangles without area, whose cross product is zero.
      ASSERT_GT(Vector3::Dot(Vector3::Cross(b - a, d - a), n), 0) << c.path << " triangle " << i / 3;
    }
    for (auto& n : m->Normals()) EXPECT_NEAR(n.Magnitude(), 1.0f, 1e-4f);
    for (auto& uv : m->UV()) EXPECT_TRUE(uv.x >= 0 && uv.x <= 1 && uv.y >= 0 && uv.y <= 1) << c.path;
    if (c.volume > 0) {
      // Flat facets only approximate a round surface, so the volume may be off by 5 percent.
      EXPECT_NEAR(SignedVolume(*m), c.volume, c.volume * 0.05f) << c.path;
    }
  }
}

TEST_F(DataTest, ObjFilesGiveOneSubMeshPerMaterial) {
  std::string error;
  auto m = AssetStore::Load<Mesh>("meshes/two.obj", error);
  ASSERT_TRUE(m) << error;
  EXPECT_EQ(m->name, "two");
  ASSERT_EQ(m->SubMeshCount(), 2);
  // Six indices are two triangles, that is, one quad for each material.
  EXPECT_EQ(m->GetTriangles(0).size(), 6u);
  EXPECT_EQ(m->GetTriangles(1).size(), 6u);
  EXPECT_EQ(m->Vertices().size(), 8u);  // the shared corner differs in its normal, so it is not merged
  ASSERT_EQ(m->Normals().size(), 8u);
  // The file's normals, and computed ones where it has none (the floor quad faces -y).
  EXPECT_EQ(m->Normals()[static_cast<size_t>(m->GetTriangles(0)[0])], Vector3(0, 0, -1));
  EXPECT_LT((m->Normals()[static_cast<size_t>(m->GetTriangles(1)[0])] - Vector3(0, -1, 0)).Magnitude(), 1e-4f);
  EXPECT_EQ(m->UV()[static_cast<size_t>(m->GetTriangles(0)[1])], Vector2(0, 1));
  EXPECT_LT((m->GetBounds().size() - Vector3(1, 1, 1)).Magnitude(), 1e-5f);

  struct Bad {
    const char* path;
    const char* error;
  };
  // The last entry reads a JSON file as a mesh: it must be refused for having no faces, not come
  // back as an empty mesh.
  const Bad bad[] = {
      {"meshes/bad.obj", "meshes/bad.obj: a face refers to a vertex that does not exist"},
      {"meshes/none.obj", "meshes/none.obj: file not found"},
      {"materials/red.json", "materials/red.json: the OBJ file has no faces"},
  };
  for (const Bad& b : bad) {
    // Otherwise a message left by the previous case could stand in for one this load failed to
    // write.
    error.clear();
    // The broken mesh lives with the broken fixtures, so that the good folder checks clean.
    AssetStore::SetDataRoot(std::string(b.path) == "meshes/bad.obj" ? kBrokenData : kGoodData);
    EXPECT_FALSE(AssetStore::Load<Mesh>(b.path, error));
    EXPECT_EQ(error, b.error);
  }
  AssetStore::SetDataRoot(kGoodData);
}

// A round face of `corners` corners after its vertices, which take the first `corners` lines.
std::string RoundFace(int corners) {
  std::string text, face = "f";
  for (int i = 0; i < corners; ++i) {
    const double a = 6.283185307179586 * i / corners;
    text += "v " + std::to_string(std::cos(a)) + " " + std::to_string(std::sin(a)) + " 0\n";
    face += " " + std::to_string(i + 1);
  }
  return text + face + "\n";
}

// A broken OBJ file is refused with the file's own line: the zero index sits on line 3, the
// unreadable coordinates on line 2; "nan" and "inf" would otherwise load as 0. Lines end where
// the reader ends them, at a lone carriage return too. A face of very many corners (which the
// reader splits in time growing with their square) is refused on its line.
TEST_F(DataTest, BrokenObjLinesNameTheirLine) {
  const std::string cube = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
  struct Case {
    std::string text, error;
  };
  const Case cases[] = {
      {"v 0 0 0\nv 1 0 0\nf 0 1 2\n",
       "m.obj: not a readable OBJ file (Failed parse `f' line(e.g. zero value for face index. line 3.))"},
      {"v 0 0 0\nv nan 0 0\nv 0 1 0\nf 1 2 3\n", "m.obj: line 2: a coordinate is not a number within +-1e6"},
      {"v 0 0 0\nv 1 inf 0\nv 0 1 0\nf 1 2 3\n", "m.obj: line 2: a coordinate is not a number within +-1e6"},
      {"v 0 0 0\nvt a b\nf 1 1 1\n", "m.obj: line 2: a coordinate is not a number within +-1e6"},
      {"v 0 0 0\nv 1 0 0\nv 0 0 2e7\nf 1 2 3\n", "m.obj: line 3: a coordinate is not a number within +-1e6"},
      {cube + "vn 0 0 -1e-3\nf 1 2 3\n", ""},
      // A byte-order mark before the first vertex.
      {"\xEF\xBB\xBF" + cube + "f 1 2 3\n", ""},
      {"v 0 0 0\r# old line ends\rv nan 0 0\rv 0 1 0\rf 1 2 3\r",
       "m.obj: line 3: a coordinate is not a number within +-1e6"},
      {"v 0 0 0\r\nv 1 0 0\r\nv 0 1 0\r\nv 0 0 1e9\r\n", "m.obj: line 4: a coordinate is not a number within +-1e6"},
      {RoundFace(256), ""},
      {RoundFace(257), "m.obj: line 258: a face of 257 corners, more than the 256 a face may have"},
      {RoundFace(100000), "m.obj: line 100001: a face of 100000 corners, more than the 256 a face may have"},
  };
  for (const Case& c : cases) {
    std::string error;
    auto m = Mesh::FromObjText(c.text, "m.obj", error);
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_EQ(m != nullptr, c.error.empty()) << c.text;
  }
}

TEST_F(DataTest, MaterialsTexturesSpritesAndFontsLoad) {
  std::string error;
  auto tex = AssetStore::Load<Texture2D>("textures/checker.png", error);
  ASSERT_TRUE(tex) << error;
  ASSERT_EQ(tex->Width(), 2);
  ASSERT_EQ(tex->Height(), 2);
  // Rows run bottom to top: the file's top row (red, green) is row 1.
  EXPECT_EQ(tex->GetPixel(0, 0), Color(0, 0, 1, 1));
  EXPECT_EQ(tex->GetPixel(1, 0), Color(1, 1, 1, 1));
  EXPECT_EQ(tex->GetPixel(0, 1), Color(1, 0, 0, 1));
  EXPECT_EQ(tex->GetPixel(1, 1), Color(0, 1, 0, 1));

  auto mat = AssetStore::Load<Material>("materials/red.json", error);
  ASSERT_TRUE(mat) << error;
  EXPECT_EQ(mat->name, "Red");
  EXPECT_EQ(mat->color, Color(1, 0, 0, 0.5f));
  // Pointer equality: the material's reference goes through the same cache and gets the texture
  // already loaded, not a second copy.
  EXPECT_EQ(mat->texture, tex);
  EXPECT_FALSE(AssetStore::Load<Material>("materials/bad.json", error));
  EXPECT_EQ(error, "materials/bad.json: -: colour: unknown key");

  auto whole = AssetStore::Load<Sprite>("textures/checker.png", error);
  ASSERT_TRUE(whole) << error;
  EXPECT_EQ(whole->rect, (Rect{0, 0, 2, 2}));
  // 2 pixels become 0.02 units, so an image loaded directly as a sprite has 100 pixels to the
  // unit.
  EXPECT_EQ(whole->Size(), Vector2(0.02f, 0.02f));
  auto part = AssetStore::Load<Sprite>("sprites/part.json", error);
  ASSERT_TRUE(part) << error;
  EXPECT_EQ(part->texture, tex);
  EXPECT_EQ(part->rect, (Rect{1, 0, 1, 2}));
  // The rectangle of 1 x 2 pixels measures 0.5 x 1, so this sprite has 2 pixels to the unit.
  EXPECT_EQ(part->Size(), Vector2(0.5f, 1.0f));
  EXPECT_EQ(part->pivot, Vector2(0, 1));
  // Texture coordinates are the rectangle's edges divided by the texture size: x runs from 1/2 to
  // 2/2 and y from 0/2 to 2/2.
  EXPECT_EQ(part->UvMin(), Vector2(0.5f, 0));
  EXPECT_EQ(part->UvMax(), Vector2(1, 1));

  EXPECT_FALSE(AssetStore::Load<Font>("textures/checker.png", error));
  EXPECT_EQ(error, "textures/checker.png: not a TrueType font");
  // The font is in the game's own data folder, not among the fixtures, so the root has to move
  // first.
  AssetStore::SetDataRoot("data");
  auto font = AssetStore::Load<Font>("fonts/DejaVuSans.ttf", error);
  ASSERT_TRUE(font) << error;
  EXPECT_EQ(font->name, "DejaVuSans");
  EXPECT_GT(font->Data().size(), 100000u);
}

namespace fs = std::filesystem;

// Paths and files that must not be read: each gives its one line, and a failed asset is
// read once per run, not again at every reference.
TEST_F(DataTest, HostileAssetPathsAndFilesAreRefused) {
  TempFolder dir("hostile_assets");
  TempFolder outside("hostile_outside");
  fs::create_directories(dir / "fonts");
  fs::create_directories(dir / "sounds");
  fs::copy_file("data/fonts/DejaVuSans.ttf", outside / "font.ttf");
  // The target is a real font, so the place it leads to is the only reason to refuse it.
  fs::create_symlink(outside / "font.ttf", dir / "fonts" / "linked.ttf");
  // Opening a pipe that has no writer blocks, so the loader has to look at the kind of file before
  // opening it, or this test would hang.
  ASSERT_EQ(::mkfifo((dir / "sounds" / "pipe.wav").c_str(), 0600), 0);
  fs::create_directories(dir / "sounds" / "folder.wav");
  AssetStore::SetDataRoot(dir.string());
  struct Case {
    std::string path;
    std::string error;
  };
  // The explicit length of 29 keeps the whole string: 12 characters, the NUL, then 16 more.
  // Without it the string would end at the NUL and name just sounds/a.wav. The expected message
  // shows the NUL as a visible escape.
  const Case cases[] = {
      {"fonts/linked.ttf", "fonts/linked.ttf: the path leads out of the data folder"},
      {"sounds/pipe.wav", "sounds/pipe.wav: not a regular file"},
      {"sounds/folder.wav", "sounds/folder.wav: not a regular file"},
      {std::string("sounds/a.wav\0../../etc/passwd", 29), "sounds/a.wav\\0../../etc/passwd: the path holds a NUL byte"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    std::string error;
    EXPECT_FALSE(AssetStore::Load(typeid(AudioClip), c.path, error));
    EXPECT_EQ(error, c.error);
  }
  std::string error;
  EXPECT_FALSE(AssetStore::Load<Font>("fonts/linked.ttf", error));

  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // load reads it.
  std::ofstream(dir / "sounds" / "late.wav") << "not yet a sound";
  EXPECT_FALSE(AssetStore::Load<AudioClip>("sounds/late.wav", error));
  EXPECT_EQ(error, "sounds/late.wav: not a WAV file (no RIFF/WAVE header)");
  // The file now holds a real sound, yet the next load must repeat the old message, which proves
  // that the failure came from the cache and the file was not read again.
  fs::copy_file("data/sounds/button_click.ogg", dir / "sounds" / "late.wav", fs::copy_options::overwrite_existing);
  error.clear();
  EXPECT_FALSE(AssetStore::Load<AudioClip>("sounds/late.wav", error));
  EXPECT_EQ(error, "sounds/late.wav: not a WAV file (no RIFF/WAVE header)");
  // Clearing the cache drops remembered failures too, so the same path now loads. Its contents
  // come from an Ogg file under a .wav name, so the name does not stop it from being decoded.
  AssetStore::ClearCache();
  EXPECT_TRUE(AssetStore::Load<AudioClip>("sounds/late.wav", error)) << error;
}
