// Mesh assets: Wavefront OBJ files and the built-in primitives "builtin:cube", "builtin:sphere",
// "builtin:capsule", "builtin:cylinder" and "builtin:plane".
//
// Triangles wind so that Cross(b - a, c - a) points out of the surface (clockwise seen from the
// front in our left-handed world). OBJ coordinates are taken as they stand; each material used
// in the file ("usemtl") becomes a sub-mesh, in order of first use.

#include <tiny_obj_loader.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>

#include "platform/core/Assets.h"
#include "platform/render/Mesh.h"

namespace {

struct Builder {
  std::vector<Vector3> v, n;
  std::vector<Vector2> uv;
  std::vector<int> tris;

  int Add(Vector3 p, Vector3 normal, Vector2 t) {
    v.push_back(p);
    n.push_back(normal);
    uv.push_back(t);
    return static_cast<int>(v.size()) - 1;
  }
  // Adds a triangle facing along its vertices' normals; degenerate ones are dropped.
  void Tri(int a, int b, int c) {
    Vector3 f = Vector3::Cross(v[b] - v[a], v[c] - v[a]);
    if (f.SqrMagnitude() < 1e-14f) return;
    Vector3 want = n[a] + n[b] + n[c];
    if (Vector3::Dot(f, want) < 0) std::swap(b, c);
    tris.insert(tris.end(), {a, b, c});
  }
  void Quad(int a, int b, int c, int d) {
    Tri(a, b, c);
    Tri(a, c, d);
  }
  std::shared_ptr<Mesh> Make(const std::string& name) {
    auto m = std::make_shared<Mesh>();
    m->name = name;
    m->SetVertices(std::move(v));
    m->SetNormals(std::move(n));
    m->SetUV(std::move(uv));
    m->SetTriangles(std::move(tris), 0);
    m->RecalculateBounds();
    return m;
  }
};

std::shared_ptr<Asset> Cube() {
  Builder b;
  const Vector3 axes[3] = {Vector3::right(), Vector3::up(), Vector3::forward()};
  for (int a = 0; a < 3; ++a)
    for (int s = -1; s <= 1; s += 2) {
      Vector3 normal = axes[a] * static_cast<float>(s);
      Vector3 u = axes[(a + 1) % 3] * 0.5f, w = axes[(a + 2) % 3] * 0.5f;
      Vector3 c = normal * 0.5f;
      int i0 = b.Add(c - u - w, normal, {0, 0});
      int i1 = b.Add(c + u - w, normal, {1, 0});
      int i2 = b.Add(c + u + w, normal, {1, 1});
      int i3 = b.Add(c - u + w, normal, {0, 1});
      b.Quad(i0, i1, i2, i3);
    }
  return b.Make("Cube");
}

std::shared_ptr<Asset> Plane() {
  Builder b;
  const int cells = 10;
  for (int z = 0; z <= cells; ++z)
    for (int x = 0; x <= cells; ++x)
      b.Add({static_cast<float>(x) - 5.0f, 0, static_cast<float>(z) - 5.0f}, Vector3::up(),
            {static_cast<float>(x) / cells, static_cast<float>(z) / cells});
  for (int z = 0; z < cells; ++z)
    for (int x = 0; x < cells; ++x) {
      int i = z * (cells + 1) + x;
      b.Quad(i, i + 1, i + cells + 2, i + cells + 1);
    }
  return b.Make("Plane");
}

// Rings of latitude (polar angle, height offset) joined into a closed surface of revolution.
std::shared_ptr<Mesh> Revolved(const std::string& name, const std::vector<std::pair<float, float>>& rings, float radius,
                               float totalHeight, int lon) {
  Builder b;
  for (auto& [theta, yOffset] : rings)
    for (int j = 0; j <= lon; ++j) {
      float phi = 2 * Mathf::PI * static_cast<float>(j) / lon;
      Vector3 dir(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
      Vector3 p = dir * radius + Vector3(0, yOffset, 0);
      b.Add(p, dir, {static_cast<float>(j) / lon, p.y / totalHeight + 0.5f});
    }
  for (size_t i = 0; i + 1 < rings.size(); ++i)
    for (int j = 0; j < lon; ++j) {
      int a = static_cast<int>(i) * (lon + 1) + j, c = a + lon + 1;
      b.Quad(a, c, c + 1, a + 1);
    }
  return b.Make(name);
}

std::shared_ptr<Mesh> SphereOf(int lat, int lon) {
  std::vector<std::pair<float, float>> rings;
  for (int i = 0; i <= lat; ++i) rings.emplace_back(Mathf::PI * static_cast<float>(i) / static_cast<float>(lat), 0.0f);
  return Revolved("Sphere", rings, 0.5f, 1.0f, lon);
}

// Radius 0.5, height 2: two half spheres 1 apart joined by the straight part between them.
std::shared_ptr<Mesh> CapsuleOf(int lat, int lon) {
  std::vector<std::pair<float, float>> rings;
  for (int i = 0; i <= lat / 2; ++i)
    rings.emplace_back(Mathf::PI * static_cast<float>(i) / static_cast<float>(lat), 0.5f);
  for (int i = lat / 2; i <= lat; ++i)
    rings.emplace_back(Mathf::PI * static_cast<float>(i) / static_cast<float>(lat), -0.5f);
  return Revolved("Capsule", rings, 0.5f, 2.0f, lon);
}

// Round shapes carry a coarse copy for small and shadow drawing (a crowd of far figures
// costs a software rasteriser dearly at full detail).
std::shared_ptr<Asset> Sphere() {
  auto m = SphereOf(16, 24);
  m->lowDetail = SphereOf(8, 10);
  return m;
}

std::shared_ptr<Asset> Capsule() {
  auto m = CapsuleOf(16, 24);
  m->lowDetail = CapsuleOf(8, 10);
  return m;
}

std::shared_ptr<Asset> Cylinder() {
  // Radius 0.5, height 2, with flat caps.
  Builder b;
  const int lon = 24;
  for (int j = 0; j <= lon; ++j) {
    float phi = 2 * Mathf::PI * static_cast<float>(j) / lon;
    Vector3 dir(std::cos(phi), 0, std::sin(phi));
    float u = static_cast<float>(j) / lon;
    b.Add(dir * 0.5f + Vector3(0, -1, 0), dir, {u, 0});
    b.Add(dir * 0.5f + Vector3(0, 1, 0), dir, {u, 1});
  }
  for (int j = 0; j < lon; ++j) b.Quad(2 * j, 2 * j + 2, 2 * j + 3, 2 * j + 1);
  for (int s = -1; s <= 1; s += 2) {
    Vector3 normal(0, static_cast<float>(s), 0);
    int centre = b.Add(normal, normal, {0.5f, 0.5f});
    int first = static_cast<int>(b.v.size());
    for (int j = 0; j <= lon; ++j) {
      float phi = 2 * Mathf::PI * static_cast<float>(j) / lon;
      b.Add({0.5f * std::cos(phi), static_cast<float>(s), 0.5f * std::sin(phi)}, normal,
            {0.5f + 0.5f * std::cos(phi), 0.5f + 0.5f * std::sin(phi)});
    }
    for (int j = 0; j < lon; ++j) b.Tri(centre, first + j, first + j + 1);
  }
  return b.Make("Cylinder");
}

std::shared_ptr<Asset> LoadObj(const std::string& full, const std::string& path, std::string& error) {
  std::string text;
  if (!AssetStore::ReadFile(full, path, Mesh::kMaxObjFileBytes, text, error)) return nullptr;
  return Mesh::FromObjText(text, path, error);
}

void RegisterBuiltinMeshes() {
  AssetStore::RegisterBuiltin(typeid(Mesh), "builtin:cube", Cube);
  AssetStore::RegisterBuiltin(typeid(Mesh), "builtin:sphere", Sphere);
  AssetStore::RegisterBuiltin(typeid(Mesh), "builtin:capsule", Capsule);
  AssetStore::RegisterBuiltin(typeid(Mesh), "builtin:cylinder", Cylinder);
  AssetStore::RegisterBuiltin(typeid(Mesh), "builtin:plane", Plane);
}

// A coordinate as written in the file: digits, sign, point and exponent only, within +-1e6.
bool PlainCoordinate(const std::string& v) {
  if (v.empty() || v.find_first_not_of("0123456789+-.eE") != std::string::npos) return false;
  char* end = nullptr;
  const double d = std::strtod(v.c_str(), &end);
  return end == v.c_str() + v.size() && d >= -1e6 && d <= 1e6;
}

// The reader's messages count the library line put before the file: its line numbers, one
// lower, are the file's own.
std::string WithoutLibraryLine(const std::string& why) {
  std::string out;
  size_t i = 0;
  while (i < why.size()) {
    size_t at = why.find("line", i);
    if (at == std::string::npos) break;
    size_t digits = at + 4;
    while (digits < why.size() && (why[digits] == ' ' || why[digits] == ':')) ++digits;
    size_t end = digits;
    while (end < why.size() && why[end] >= '0' && why[end] <= '9') ++end;
    out += why.substr(i, digits - i);
    if (end > digits && end - digits < 10) {
      out += std::to_string(std::stol(why.substr(digits, end - digits)) - 1);
      i = end;
    } else {
      i = digits;
    }
  }
  return out + why.substr(std::min(i, why.size()));
}
}  // namespace

std::shared_ptr<Mesh> Mesh::FromObjText(const std::string& file, const std::string& path, std::string& error) {
  // Some editors start a text file with a UTF-8 byte-order mark: the reader would take the
  // first line for one it does not know and drop it, and with it a vertex.
  const std::string text = file.compare(0, 3, "\xEF\xBB\xBF") == 0 ? file.substr(3) : file;
  // Material libraries are not read (they could name files anywhere); the materials a file
  // uses are only names here, each giving a sub-mesh.
  std::string mtl;
  // Lines end as the reader ends them (at "\n", "\r" or "\r\n"), so the numbers agree.
  size_t number = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = text.size();
    std::istringstream ls(text.substr(at, end - at));
    at = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    ++number;
    std::string word, name;
    if (!(ls >> word)) continue;
    if (word == "usemtl" && ls >> name) mtl += "newmtl " + name + "\n";
    if (word == "f") {
      // The reader splits a face into triangles in time that grows with its corners squared.
      size_t corners = 0;
      for (std::string corner; ls >> corner;) ++corners;
      if (corners > kMaxFaceCorners) {
        error = path + ": line " + std::to_string(number) + ": a face of " + std::to_string(corners) +
                " corners, more than the " + std::to_string(kMaxFaceCorners) + " a face may have";
        return nullptr;
      }
    }
    if (word != "v" && word != "vn" && word != "vt") continue;
    // The reader takes "nan", "inf" and words for 0: only plain decimal numbers pass.
    for (std::string value; ls >> value;)
      if (!PlainCoordinate(value)) {
        error = path + ": line " + std::to_string(number) + ": a coordinate is not a number within +-1e6";
        return nullptr;
      }
  }
  tinyobj::ObjReader reader;
  tinyobj::ObjReaderConfig config;
  config.triangulate = true;
  config.vertex_color = false;
  // The reader takes material names only from a library line, so one comes first.
  if (!reader.ParseFromString("mtllib names.mtl\n" + text, mtl, config)) {
    std::string why = WithoutLibraryLine(reader.Error());
    while (!why.empty() && (why.back() == '\n' || why.back() == '\r')) why.pop_back();
    error = path + ": not a readable OBJ file" + (why.empty() ? std::string() : " (" + why + ")");
    return nullptr;
  }
  const tinyobj::attrib_t& attrib = reader.GetAttrib();
  // Infinite or absurd coordinates would poison bounds, hulls and the physics world.
  auto sane = [](const std::vector<tinyobj::real_t>& values) {
    for (tinyobj::real_t v : values)
      if (!(v >= -1e6f && v <= 1e6f)) return false;
    return true;
  };
  if (!sane(attrib.vertices) || !sane(attrib.normals) || !sane(attrib.texcoords)) {
    error = path + ": a coordinate is not a number within +-1e6";
    return nullptr;
  }
  const size_t nv = attrib.vertices.size() / 3, nn = attrib.normals.size() / 3, nt = attrib.texcoords.size() / 2;
  std::vector<Vector3> verts, normals;
  std::vector<Vector2> uvs;
  std::map<std::tuple<int, int, int>, int> seen;
  std::map<int, size_t> groupOf;  // material id -> sub-mesh
  std::vector<std::vector<int>> groups;
  std::vector<bool> hasNormal;
  for (const auto& shape : reader.GetShapes()) {
    size_t offset = 0;
    for (size_t f = 0; f < shape.mesh.num_face_vertices.size(); ++f) {
      size_t count = shape.mesh.num_face_vertices[f];
      if (offset + count > shape.mesh.indices.size()) break;
      if (count != 3) {
        offset += count;
        continue;
      }
      int mat = f < shape.mesh.material_ids.size() ? shape.mesh.material_ids[f] : -1;
      auto g = groupOf.find(mat);
      if (g == groupOf.end()) {
        g = groupOf.emplace(mat, groups.size()).first;
        groups.emplace_back();
      }
      for (size_t k = 0; k < 3; ++k) {
        const tinyobj::index_t& idx = shape.mesh.indices[offset + k];
        if (idx.vertex_index < 0 || static_cast<size_t>(idx.vertex_index) >= nv) {
          error = path + ": a face refers to a vertex that does not exist";
          return nullptr;
        }
        int ni = idx.normal_index >= 0 && static_cast<size_t>(idx.normal_index) < nn ? idx.normal_index : -1;
        int ti = idx.texcoord_index >= 0 && static_cast<size_t>(idx.texcoord_index) < nt ? idx.texcoord_index : -1;
        auto key = std::make_tuple(idx.vertex_index, ni, ti);
        auto it = seen.find(key);
        if (it == seen.end()) {
          size_t vi = static_cast<size_t>(idx.vertex_index) * 3;
          verts.emplace_back(attrib.vertices[vi], attrib.vertices[vi + 1], attrib.vertices[vi + 2]);
          if (ni >= 0) {
            size_t o = static_cast<size_t>(ni) * 3;
            normals.emplace_back(attrib.normals[o], attrib.normals[o + 1], attrib.normals[o + 2]);
          } else {
            normals.emplace_back();
          }
          hasNormal.push_back(ni >= 0);
          if (ti >= 0) {
            size_t o = static_cast<size_t>(ti) * 2;
            uvs.emplace_back(attrib.texcoords[o], attrib.texcoords[o + 1]);
          } else {
            uvs.emplace_back();
          }
          it = seen.emplace(key, static_cast<int>(verts.size()) - 1).first;
        }
        groups[g->second].push_back(it->second);
      }
      offset += 3;
    }
  }
  if (groups.empty()) {
    error = path + ": the OBJ file has no faces";
    return nullptr;
  }
  auto m = std::make_shared<Mesh>();
  m->name = std::filesystem::path(path).stem().string();
  m->SetVertices(std::move(verts));
  m->SetUV(std::move(uvs));
  m->SetSubMeshCount(static_cast<int>(groups.size()));
  for (size_t i = 0; i < groups.size(); ++i) m->SetTriangles(std::move(groups[i]), static_cast<int>(i));
  // Vertices without a normal in the file get the one their faces give.
  if (std::find(hasNormal.begin(), hasNormal.end(), false) != hasNormal.end()) {
    m->RecalculateNormals();
    std::vector<Vector3> computed = m->Normals();
    for (size_t i = 0; i < computed.size(); ++i)
      if (hasNormal[i]) computed[i] = normals[i];
    normals = std::move(computed);
  }
  m->SetNormals(std::move(normals));
  m->RecalculateBounds();
  return m;
}

void RegisterMeshAssets() {
  RegisterBuiltinMeshes();
  AssetStore::Register<Mesh>(LoadObj);
  AssetStore::RegisterFileKind(".obj", typeid(Mesh));
}
