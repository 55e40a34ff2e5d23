#include "slicing/MeshDestroy.h"

#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Renderer.h"

void MeshDestroy::Reflect(TypeBuilder<MeshDestroy>& t) {
  t.Field("_renderer", &MeshDestroy::_renderer)
      .SameObject()
      .Field("_cascades", &MeshDestroy::_cascades)
      .Field("_preCut", &MeshDestroy::_preCut)
      .Field("_storedUvs", &MeshDestroy::_storedUvs)
      .Method("Reset", &MeshDestroy::Reset);
}
REGISTER_COMPONENT(MeshDestroy, "MeshDestroy");

namespace {
// The growing lists of a part being built; the cutting loop appends through this directly.
struct Lists {
  std::vector<Vector3>& vertices;
  std::vector<Vector3>& normals;
  std::vector<Vector2>& uvs;
  std::vector<std::vector<int>>& triangles;

  void Add(int submesh, Vector3 v1, Vector3 v2, Vector3 v3, Vector3 n1, Vector3 n2, Vector3 n3, Vector2 t1, Vector2 t2,
           Vector2 t3) {
    // Earlier sub-meshes keep their (possibly empty) places so sub-mesh i matches material i.
    if (static_cast<size_t>(submesh) >= triangles.size()) triangles.resize(static_cast<size_t>(submesh) + 1);
    std::vector<int>& tris = triangles[static_cast<size_t>(submesh)];
    int k = static_cast<int>(vertices.size());
    tris.push_back(k);
    tris.push_back(k + 1);
    tris.push_back(k + 2);
    vertices.push_back(v1);
    vertices.push_back(v2);
    vertices.push_back(v3);
    normals.push_back(n1);
    normals.push_back(n2);
    normals.push_back(n3);
    uvs.push_back(t1);
    uvs.push_back(t2);
    uvs.push_back(t3);
  }
};

// The cutting loop's output: lists sized exactly beforehand and filled in place, which spares
// every append its capacity check.
struct Writer {
  Vector3* vertices = nullptr;
  Vector3* normals = nullptr;
  Vector2* uvs = nullptr;
  int next = 0;                 // index of the next vertex
  std::vector<int*> triangles;  // write position per sub-mesh

  void Attach(std::vector<Vector3>& v, std::vector<Vector3>& n, std::vector<Vector2>& t,
              std::vector<std::vector<int>>& tris) {
    vertices = v.data();
    normals = n.data();
    uvs = t.data();
    triangles.resize(tris.size());
    for (size_t i = 0; i < tris.size(); ++i) triangles[i] = tris[i].data();
  }
  void Add(int submesh, Vector3 v1, Vector3 v2, Vector3 v3, Vector3 n1, Vector3 n2, Vector3 n3, Vector2 t1, Vector2 t2,
           Vector2 t3) {
    int*& tri = triangles[static_cast<size_t>(submesh)];
    tri[0] = next;
    tri[1] = next + 1;
    tri[2] = next + 2;
    tri += 3;
    const size_t k = static_cast<size_t>(next);
    vertices[k] = v1;
    vertices[k + 1] = v2;
    vertices[k + 2] = v3;
    normals[k] = n1;
    normals[k + 1] = n2;
    normals[k + 2] = n3;
    uvs[k] = t1;
    uvs[k + 1] = t2;
    uvs[k + 2] = t3;
    next += 3;
  }
};

// The cap of one sub-mesh: a fan around its first cut point.
struct Fan {
  bool set = false;
  Vector3 vertex;
  Vector2 uv;
  Plane plane;

  template <class Out>
  void AddEdge(int subMesh, Out& out, Vector3 normal, Vector3 vertex1, Vector3 vertex2, Vector2 uv1, Vector2 uv2) {
    if (!set) {
      set = true;
      vertex = vertex1;
      uv = uv1;
      return;
    }
    const Vector3 e = vertex;
    // The plane through the fan centre and the segment, left unnormalised: normalising would
    // zero the normal of small cap triangles and turn them inwards.
    const Vector3 k = Vector3::Cross(vertex1 - e, vertex2 - e);
    plane.normal = k;
    plane.distance = -Vector3::Dot(k, e);
    if (Vector3::Dot(k, normal) > 0)
      out.Add(subMesh, e, vertex1, vertex2, normal, normal, normal, uv, uv1, uv2);
    else
      out.Add(subMesh, e, vertex2, vertex1, normal, normal, normal, uv, uv1, uv2);
  }
};
}  // namespace

// ---------------------------------------------------------------------------------------------
// PartMesh

MeshDestroy::PartMesh::PartMesh(const Mesh& mesh, const std::vector<Vector2>& uvs)
    : Vertices(mesh.Vertices()), Normals(mesh.Normals()), UV(uvs) {
  // Attributes are read per vertex: short arrays read as zero rather than past their end.
  Normals.resize(Vertices.size());
  UV.resize(Vertices.size());
  Triangles.reserve(static_cast<size_t>(mesh.SubMeshCount()));
  for (int s = 0; s < mesh.SubMeshCount(); ++s) Triangles.push_back(mesh.GetTriangles(s));
}

void MeshDestroy::PartMesh::AddTriangle(int submesh, Vector3 vert1, Vector3 vert2, Vector3 vert3, Vector3 normal1,
                                        Vector3 normal2, Vector3 normal3, Vector2 uv1, Vector2 uv2, Vector2 uv3) {
  Lists{_vertices, _normals, _uvs, _triangles}.Add(submesh, vert1, vert2, vert3, normal1, normal2, normal3, uv1, uv2,
                                                   uv3);
}

// A part is filled once, so the lists are handed over rather than copied.
void MeshDestroy::PartMesh::FillArrays() {
  Vertices = std::move(_vertices);
  Normals = std::move(_normals);
  UV = std::move(_uvs);
  Triangles = std::move(_triangles);
  _vertices.clear();
  _normals.clear();
  _uvs.clear();
  _triangles.clear();
}

bool MeshDestroy::PartMesh::HasArea(float minDoubleArea) const {
  float sum = 0;
  for (auto& list : Triangles)
    for (size_t j = 0; j + 2 < list.size(); j += 3) {
      const Vector3 a = Vertices[static_cast<size_t>(list[j])];
      sum +=
          Vector3::Cross(Vertices[static_cast<size_t>(list[j + 1])] - a, Vertices[static_cast<size_t>(list[j + 2])] - a)
              .Magnitude();
      if (sum > minDoubleArea) return true;
    }
  return false;
}

bool MeshDestroy::PartMesh::MakeGameobject(MeshDestroy& original) {
  if (Triangles.empty()) return false;
  // A plane through a corner of a part leaves the far side nothing but triangles shrunk to
  // that corner: no piece either.
  if (!HasArea(original._emptyArea)) return false;
  SceneObject* source = original.GetObject();
  SceneObject* o = SceneObject::Create(source->Name());
  o->SetLayer(source->Layer());

  auto mesh = std::make_shared<Mesh>();
  mesh->SetVertices(Vertices);
  mesh->SetNormals(Normals);
  mesh->SetUV(UV);
  mesh->SetSubMeshCount(static_cast<int>(Triangles.size()));
  for (size_t s = 0; s < Triangles.size(); ++s) mesh->SetTriangles(Triangles[s], static_cast<int>(s));
  mesh->RecalculateBounds();

  auto* renderer = o->AddComponent<MeshRenderer>();
  if (Renderer* r = original._renderer.Get()) renderer->SetSharedMaterials(r->SharedMaterials());
  o->AddComponent<MeshFilter>()->SetMesh(mesh);
  auto* collider = o->AddComponent<MeshCollider>();
  collider->SetConvex(true);
  collider->SetSharedMesh(mesh);
  auto* body = o->AddComponent<::RigidBody>();
  body->SetIsKinematic(true);  // still until handed out
  _rigidBody.Reset(body);
  _object.Reset(o);
  return true;
}

// ---------------------------------------------------------------------------------------------
// CuttedItem

MeshDestroy::CuttedItem::CuttedItem(const PartMesh& part, MeshDestroy& original)
    : _object(part._object), _rigidBody(part._rigidBody) {
  SceneObject* o = _object.Get();
  if (::RigidBody* body = _rigidBody.Get()) body->SetIsKinematic(false);
  o->SetActive(true);
  Transform* source = original.GetTransform();
  Transform* t = o->GetTransform();
  Renderer* r = original._renderer.Get();
  t->SetPosition(r ? r->GetBounds().center : source->Position());
  t->SetRotation(source->Rotation());
  t->SetLocalScale(source->LossyScale());
}

// ---------------------------------------------------------------------------------------------
// MeshDestroy

void MeshDestroy::OnCreate() { CaptureDefaults(); }

void MeshDestroy::SetRenderer(Renderer* r) { _renderer.Reset(r); }

void MeshDestroy::Start() {
  if (_preCut) _precuttedParts = CalculateSlicedParts();
}

void MeshDestroy::Reset() {
  _renderer.Reset(GetComponent<Renderer>());
  if (Mesh* m = GetMesh()) _storedUvs = m->UV();
}

// What level data leaves out: the renderer beside the slicer and the mesh's texture
// coordinates, read from the shared mesh so that no copy is made before a cut.
void MeshDestroy::CaptureDefaults() {
  if (!_renderer) _renderer.Reset(GetComponent<Renderer>());
  if (!_storedUvs.empty()) return;
  const Mesh* m = nullptr;
  if (auto* f = GetComponent<MeshFilter>())
    m = f->SharedMesh().get();
  else if (auto* s = GetComponent<SkinnedMeshRenderer>())
    m = s->SharedMesh().get();
  if (m) _storedUvs = m->UV();
}

Mesh* MeshDestroy::GetMesh() {
  if (auto* f = GetComponent<MeshFilter>()) {
    Mesh* m = f->GetMesh().get();
    if (!m) Log::Error("MeshDestroy on '" + GetObject()->Path() + "': its MeshFilter has no mesh to cut");
    return m;
  }
  if (auto* s = GetComponent<SkinnedMeshRenderer>()) {
    Mesh* m = s->SharedMesh().get();
    if (!m) Log::Error("MeshDestroy on '" + GetObject()->Path() + "': its SkinnedMeshRenderer has no mesh to cut");
    return m;
  }
  Log::Error("MeshDestroy on '" + GetObject()->Path() +
             "': there is no mesh to cut; attach a MeshFilter or a SkinnedMeshRenderer to this object");
  return nullptr;
}

std::vector<MeshDestroy::PartMesh> MeshDestroy::CalculateSlicedParts() {
  Mesh* mesh = GetMesh();
  if (!mesh) return {};
  CaptureDefaults();
  if (_storedUvs.size() != mesh->Vertices().size())
    Log::Error("MeshDestroy on '" + GetObject()->Path() + "': _storedUvs holds " + std::to_string(_storedUvs.size()) +
               " texture coordinates for " + std::to_string(mesh->Vertices().size()) +
               " vertices; the missing ones read as (0, 0)");
  const Bounds& b = mesh->GetBounds();
  const float scale = b.center.Magnitude() + b.extents.Magnitude();
  _emptyArea = (scale * 1e-6f) * (scale * 1e-6f);
  std::vector<PartMesh> parts = SliceOnParts(PartMesh(*mesh, _storedUvs));
  for (auto& part : parts)
    if (part.MakeGameobject(*this)) part._object->SetActive(false);
  return parts;
}

std::vector<MeshDestroy::PartMesh> MeshDestroy::SliceOnParts(PartMesh main) {
  std::vector<PartMesh> current;
  current.push_back(std::move(main));
  std::vector<PartMesh> next;
  for (int pass = 0; pass < _cascades; ++pass) {
    next.reserve(current.size() * 2);
    for (auto& part : current) {
      Plane plane;
      plane.normal = Random::OnUnitSphere();
      plane.distance = 0;
      next.emplace_back();
      next.emplace_back();
      Split(part, plane, &next[next.size() - 2], &next.back());
    }
    current = std::move(next);
    next.clear();
  }
  return current;
}

namespace {
// A point where an edge crosses the plane, with its interpolated attributes.
struct Crossing {
  Vector3 position, normal;
  Vector2 uv;
};

// Always measured from the endpoint on the positive side, so that the two triangles sharing
// an edge (and both parts of a cut) get bit-identical points: the pieces stay watertight.
inline Crossing Cross(Vector3 pa, Vector3 na, Vector2 ta, float da, Vector3 pb, Vector3 nb, Vector2 tb, float db) {
  if (da <= 0) {
    std::swap(pa, pb);
    std::swap(na, nb);
    std::swap(ta, tb);
    std::swap(da, db);
  }
  // da > 0 >= db, so t is in (0, 1].
  float t = da / (da - db);
  Crossing c;
  if (t >= 1) {
    c.position = pb;
    c.normal = nb;
    c.uv = tb;
  } else {
    c.position = Vector3::LerpUnclamped(pa, pb, t);
    c.normal = Vector3::LerpUnclamped(na, nb, t);
    c.uv = Vector2(ta.x + (tb.x - ta.x) * t, ta.y + (tb.y - ta.y) * t);
  }
  return c;
}
}  // namespace

MeshDestroy::PartMesh MeshDestroy::GenerateMesh(const PartMesh& original, Plane plane, bool left) {
  PartMesh r;
  Split(original, plane, left ? &r : nullptr, left ? nullptr : &r);
  return r;
}

void MeshDestroy::AddEdge(int subMesh, PartMesh& partMesh, Vector3 normal, Vector3 vertex1, Vector3 vertex2,
                          Vector2 uv1, Vector2 uv2) {
  Fan fan{edgeSet, edgeVertex, edgeUV, edgePlane};
  Lists out{partMesh._vertices, partMesh._normals, partMesh._uvs, partMesh._triangles};
  fan.AddEdge(subMesh, out, normal, vertex1, vertex2, uv1, uv2);
  edgeSet = fan.set;
  edgeVertex = fan.vertex;
  edgeUV = fan.uv;
  edgePlane = fan.plane;
}

namespace {
// By side pattern (bit i set: vertex i on the positive side): triangles each side receives
// before its cap, whether the triangle straddles, and the vertex alone on its side.
struct Pattern {
  unsigned char positive, negative, straddles, lone;
};
constexpr Pattern kPatterns[8] = {
    {0, 1, 0, 0},  // all negative
    {1, 2, 1, 0},  // 0 alone positive
    {1, 2, 1, 1},  // 1 alone positive
    {2, 1, 1, 2},  // 2 alone negative
    {1, 2, 1, 2},  // 2 alone positive
    {2, 1, 1, 1},  // 1 alone negative
    {2, 1, 1, 0},  // 0 alone negative
    {1, 0, 0, 0},  // all positive
};
}  // namespace

void MeshDestroy::Split(const PartMesh& original, Plane plane, PartMesh* positive, PartMesh* negative) {
  const Vector3 n = plane.normal;
  const float d = plane.distance;
  const Vector3* V = original.Vertices.data();
  const Vector3* N = original.Normals.data();
  const Vector2* T = original.UV.data();
  const size_t vertexCount = original.Vertices.size();
  _distances.resize(vertexCount);
  float* dist = _distances.data();
  float largest = 0;
  for (size_t v = 0; v < vertexCount; ++v) {
    float x = n.x * V[v].x + n.y * V[v].y + n.z * V[v].z + d;
    dist[v] = x;
    float a = std::fabs(x);
    largest = a > largest ? a : largest;
  }
  // Every plane passes through the origin, so after a few passes many cut points crowd
  // around it, off the plane by rounding alone. Read within a few units of rounding, they
  // lie on the plane (the negative side): otherwise their noise would scatter slivers of no
  // volume into parts that are empty in truth.
  const float onPlane = largest * 1e-6f;
  for (size_t v = 0; v < vertexCount; ++v)
    if (std::fabs(dist[v]) <= onPlane) dist[v] = 0;

  // Side patterns, and the exact output sizes, so the lists grow without reallocating.
  const size_t subMeshes = original.Triangles.size();
  size_t triangleCount = 0;
  for (auto& list : original.Triangles) triangleCount += list.size() / 3;
  _patterns.resize(triangleCount);
  unsigned char* pattern = _patterns.data();
  std::vector<size_t> counts(subMeshes * 2, 0);  // per sub-mesh: positive, negative
  size_t totalPositive = 0, totalNegative = 0;
  {
    size_t t = 0;
    for (size_t i = 0; i < subMeshes; ++i) {
      const std::vector<int>& tris = original.Triangles[i];
      size_t pos = 0, neg = 0, straddling = 0;
      for (size_t j = 0; j + 2 < tris.size(); j += 3, ++t) {
        unsigned m =
            (dist[tris[j]] > 0 ? 1u : 0u) | (dist[tris[j + 1]] > 0 ? 2u : 0u) | (dist[tris[j + 2]] > 0 ? 4u : 0u);
        pattern[t] = static_cast<unsigned char>(m);
        pos += kPatterns[m].positive;
        neg += kPatterns[m].negative;
        straddling += kPatterns[m].straddles;
      }
      if (straddling > 1) {  // the cap fans
        pos += straddling - 1;
        neg += straddling - 1;
      }
      counts[i * 2] = pos;
      counts[i * 2 + 1] = neg;
      totalPositive += pos;
      totalNegative += neg;
    }
  }
  Writer pos, neg;
  auto prepare = [&](PartMesh* part, size_t total, size_t which, Writer& w) {
    if (!part) return;
    part->_vertices.resize(total * 3);
    part->_normals.resize(total * 3);
    part->_uvs.resize(total * 3);
    size_t used = 0;
    for (size_t i = 0; i < subMeshes; ++i)
      if (counts[i * 2 + which]) used = i + 1;
    part->_triangles.resize(used);
    for (size_t i = 0; i < used; ++i) part->_triangles[i].resize(counts[i * 2 + which] * 3);
    w.Attach(part->_vertices, part->_normals, part->_uvs, part->_triangles);
  };
  prepare(positive, totalPositive, 0, pos);
  prepare(negative, totalNegative, 1, neg);

  const Vector3 posCap = -n, negCap = n;  // out of each kept part
  Fan posFan, negFan;
  size_t t = 0;
  for (size_t i = 0; i < subMeshes; ++i) {
    const std::vector<int>& tris = original.Triangles[i];
    const int sub = static_cast<int>(i);
    const bool wantPos = positive && counts[i * 2], wantNeg = negative && counts[i * 2 + 1];
    if (!wantPos && !wantNeg) {
      t += tris.size() / 3;
      continue;
    }
    posFan.set = false;  // every sub-mesh gets its own cap fan
    negFan.set = false;
    for (size_t j = 0; j + 2 < tris.size(); j += 3, ++t) {
      const unsigned m = pattern[t];
      const int i0 = tris[j], i1 = tris[j + 1], i2 = tris[j + 2];
      if (m == 7 || m == 0) {
        if (m == 7 ? wantPos : wantNeg)
          (m == 7 ? pos : neg).Add(sub, V[i0], V[i1], V[i2], N[i0], N[i1], N[i2], T[i0], T[i1], T[i2]);
        continue;
      }
      // The vertex alone on its side, then the other two in winding order.
      const int s = kPatterns[m].lone;
      const int idx[3] = {i0, i1, i2};
      const int a = idx[s], b = idx[(s + 1) % 3], c = idx[(s + 2) % 3];
      const Crossing p1 = Cross(V[a], N[a], T[a], dist[a], V[b], N[b], T[b], dist[b]);
      const Crossing p2 = Cross(V[a], N[a], T[a], dist[a], V[c], N[c], T[c], dist[c]);
      const bool loneIsPositive = dist[a] > 0;
      auto emit = [&](Writer& out, Fan& fan, Vector3 cap, bool keepsLone) {
        fan.AddEdge(sub, out, cap, p1.position, p2.position, p1.uv, p2.uv);
        if (keepsLone) {
          out.Add(sub, V[a], p1.position, p2.position, N[a], p1.normal, p2.normal, T[a], p1.uv, p2.uv);
        } else {
          out.Add(sub, p1.position, V[b], V[c], p1.normal, N[b], N[c], p1.uv, T[b], T[c]);
          out.Add(sub, p1.position, V[c], p2.position, p1.normal, N[c], p2.normal, p1.uv, T[c], p2.uv);
        }
      };
      if (wantPos) emit(pos, posFan, posCap, loneIsPositive);
      if (wantNeg) emit(neg, negFan, negCap, !loneIsPositive);
    }
  }
  // The working state ends as the last side built leaves it.
  const Fan& last = negative ? negFan : posFan;
  edgeSet = last.set;
  edgeVertex = last.vertex;
  edgeUV = last.uv;
  edgePlane = last.plane;
  if (positive) positive->FillArrays();
  if (negative) negative->FillArrays();
}

std::vector<MeshDestroy::CuttedItem> MeshDestroy::CreateCuttedItemsFromParts(const std::vector<PartMesh>& parts) {
  std::vector<CuttedItem> items;
  items.reserve(parts.size());
  for (auto& part : parts)
    if (part._object) items.emplace_back(part, *this);
  return items;
}

std::vector<MeshDestroy::CuttedItem> MeshDestroy::CutMesh() {
  GetObject()->SetActive(false);
  if (_preCut) return CreateCuttedItemsFromParts(_precuttedParts);
  return CreateCuttedItemsFromParts(CalculateSlicedParts());
}
