#include "slicing/MeshDestroy.h"

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Renderer.h"
#include "slicing/PiecePhysics.h"

void MeshDestroy::Reflect(TypeBuilder<MeshDestroy>& t) {
  t.Field("_renderer", &MeshDestroy::_renderer)
      .SameObject()
      .Field("_cascades", &MeshDestroy::_cascades)
      .Field("_preCut", &MeshDestroy::_preCut)
      .Field("_storedUvs", &MeshDestroy::_storedUvs)
      .Method("Reset", &MeshDestroy::Reset);
}
REGISTER_COMPONENT(MeshDestroy, "MeshDestroy");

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

void MeshDestroy::PartMesh::Reserve(size_t triangles) {
  _vertices.reserve(triangles * 3);
  _normals.reserve(triangles * 3);
  _uvs.reserve(triangles * 3);
}

void MeshDestroy::PartMesh::AddTriangle(int submesh, Vector3 vert1, Vector3 vert2, Vector3 vert3, Vector3 normal1,
                                        Vector3 normal2, Vector3 normal3, Vector2 uv1, Vector2 uv2, Vector2 uv3) {
  // Earlier sub-meshes keep their (possibly empty) places so sub-mesh i matches material i.
  if (static_cast<size_t>(submesh) >= _triangles.size()) _triangles.resize(static_cast<size_t>(submesh) + 1);
  std::vector<int>& tris = _triangles[static_cast<size_t>(submesh)];
  int k = static_cast<int>(_vertices.size());
  tris.push_back(k);
  tris.push_back(k + 1);
  tris.push_back(k + 2);
  _vertices.push_back(vert1);
  _vertices.push_back(vert2);
  _vertices.push_back(vert3);
  _normals.push_back(normal1);
  _normals.push_back(normal2);
  _normals.push_back(normal3);
  _uvs.push_back(uv1);
  _uvs.push_back(uv2);
  _uvs.push_back(uv3);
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
      sum += Vector3::Cross(Vertices[static_cast<size_t>(list[j + 1])] - a, Vertices[static_cast<size_t>(list[j + 2])] - a)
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
  piece_physics::AddBody(o, mesh, _rigidBody);
  _object.Reset(o);
  return true;
}

// ---------------------------------------------------------------------------------------------
// CuttedItem

MeshDestroy::CuttedItem::CuttedItem(const PartMesh& part, MeshDestroy& original)
    : _object(part._object), _rigidBody(part._rigidBody) {
  SceneObject* o = _object.Get();
  piece_physics::SetKinematic(_rigidBody.Get(), false);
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
      next.push_back(GenerateMesh(part, plane, true));
      next.push_back(GenerateMesh(part, plane, false));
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
    dist[v] = n.x * V[v].x + n.y * V[v].y + n.z * V[v].z + d;
    largest = std::fmax(largest, std::fabs(dist[v]));
  }
  // Every plane passes through the origin, so after a few passes many cut points crowd
  // around it, off the plane by rounding alone. Read within a few units of rounding, they
  // lie on the plane (the negative side): otherwise their noise would scatter slivers of no
  // volume into parts that are empty in truth.
  const float onPlane = largest * 1e-6f;
  for (size_t v = 0; v < vertexCount; ++v)
    if (std::fabs(dist[v]) <= onPlane) dist[v] = 0;

  // Exact output size first, so the lists grow without reallocating.
  size_t outTriangles = 0;
  std::vector<size_t> perSubMesh(original.Triangles.size(), 0);
  for (size_t i = 0; i < original.Triangles.size(); ++i) {
    const std::vector<int>& tris = original.Triangles[i];
    size_t count = 0, straddling = 0;
    for (size_t j = 0; j + 2 < tris.size(); j += 3) {
      int kept = ((dist[tris[j]] > 0) == left) + ((dist[tris[j + 1]] > 0) == left) + ((dist[tris[j + 2]] > 0) == left);
      if (kept == 0) continue;
      if (kept == 3) {
        ++count;
        continue;
      }
      count += static_cast<size_t>(kept);  // one vertex kept: one triangle; two: two
      ++straddling;
    }
    if (straddling > 1) count += straddling - 1;  // the cap fan
    perSubMesh[i] = count;
    outTriangles += count;
  }
  r.Reserve(outTriangles);
  size_t lastUsed = 0;
  for (size_t i = 0; i < perSubMesh.size(); ++i)
    if (perSubMesh[i]) lastUsed = i + 1;
  r._triangles.resize(lastUsed);
  for (size_t i = 0; i < lastUsed; ++i) r._triangles[i].reserve(perSubMesh[i] * 3);

  const Vector3 capNormal = left ? -n : n;  // out of the kept part
  for (size_t i = 0; i < original.Triangles.size(); ++i) {
    if (!perSubMesh[i]) continue;
    const int sub = static_cast<int>(i);
    edgeSet = false;  // every sub-mesh gets its own cap fan
    const std::vector<int>& tris = original.Triangles[i];
    for (size_t j = 0; j + 2 < tris.size(); j += 3) {
      const int idx[3] = {tris[j], tris[j + 1], tris[j + 2]};
      const bool side[3] = {dist[idx[0]] > 0, dist[idx[1]] > 0, dist[idx[2]] > 0};
      const int kept = (side[0] == left) + (side[1] == left) + (side[2] == left);
      if (kept == 0) continue;
      if (kept == 3) {
        r.AddTriangle(sub, V[idx[0]], V[idx[1]], V[idx[2]], N[idx[0]], N[idx[1]], N[idx[2]], T[idx[0]], T[idx[1]],
                      T[idx[2]]);
        continue;
      }
      // The vertex alone on its side, then the other two in winding order.
      const int s = side[1] == side[2] ? 0 : (side[0] == side[2] ? 1 : 2);
      const int a = idx[s], b = idx[(s + 1) % 3], c = idx[(s + 2) % 3];
      const Crossing p1 = Cross(V[a], N[a], T[a], dist[a], V[b], N[b], T[b], dist[b]);
      const Crossing p2 = Cross(V[a], N[a], T[a], dist[a], V[c], N[c], T[c], dist[c]);
      AddEdge(sub, r, capNormal, p1.position, p2.position, p1.uv, p2.uv);
      if (kept == 1) {
        r.AddTriangle(sub, V[a], p1.position, p2.position, N[a], p1.normal, p2.normal, T[a], p1.uv, p2.uv);
      } else {
        r.AddTriangle(sub, p1.position, V[b], V[c], p1.normal, N[b], N[c], p1.uv, T[b], T[c]);
        r.AddTriangle(sub, p1.position, V[c], p2.position, p1.normal, N[c], p2.normal, p1.uv, T[c], p2.uv);
      }
    }
  }
  r.FillArrays();
  return r;
}

void MeshDestroy::AddEdge(int subMesh, PartMesh& partMesh, Vector3 normal, Vector3 vertex1, Vector3 vertex2,
                          Vector2 uv1, Vector2 uv2) {
  if (!edgeSet) {
    edgeSet = true;
    edgeVertex = vertex1;
    edgeUV = uv1;
    return;
  }
  const Vector3 e = edgeVertex;
  // The plane through the fan centre and the segment, left unnormalised: normalising would
  // zero the normal of small cap triangles and turn them inwards.
  const Vector3 k = Vector3::Cross(vertex1 - e, vertex2 - e);
  edgePlane.normal = k;
  edgePlane.distance = -Vector3::Dot(k, e);
  if (Vector3::Dot(k, normal) > 0)
    partMesh.AddTriangle(subMesh, e, vertex1, vertex2, normal, normal, normal, edgeUV, uv1, uv2);
  else
    partMesh.AddTriangle(subMesh, e, vertex2, vertex1, normal, normal, normal, edgeUV, uv1, uv2);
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
