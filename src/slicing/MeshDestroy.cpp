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
#include "slicing/PieceFade.h"

namespace {
// Metres of lever: enough to stop a shard rocking on its curve within a second or two.
constexpr float kPieceRollingFriction = 0.03f;
}  // namespace

void MeshDestroy::Reflect(TypeBuilder<MeshDestroy>& t) {
  t.Field("_renderer", &MeshDestroy::_renderer)
      .SameObject()
      .Field("_cascades", &MeshDestroy::_cascades)
      .AtLeast(0)
      .AtMost(MeshDestroy::MaxCascades)
      .Field("_preCut", &MeshDestroy::_preCut)
      .Field("_pieceRest", &MeshDestroy::_pieceRest)
      .Field("_pieceFade", &MeshDestroy::_pieceFade)
      .Field("_smallestPiece", &MeshDestroy::_smallestPiece)
      .AtLeast(0)
      .AtMost(1)
      .Field("_storedUvs", &MeshDestroy::_storedUvs)
      .Method("Reset", &MeshDestroy::Reset);
}

// ---------------------------------------------------------------------------------------------
// PartMesh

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
  // Each piece a little lighter or darker than the next, so a heap of them reads as pieces
  // and not as the whole put back (from the object's id: no draw from the shared random).
  uint64_t h = o->InstanceId() * 0x9e3779b97f4a7c15ull;
  renderer->SetShade(0.8f + 0.28f * static_cast<float>((h >> 40) & 0xff) / 255.0f);
  o->AddComponent<MeshFilter>()->SetMesh(mesh);
  auto* collider = o->AddComponent<MeshCollider>();
  collider->SetConvex(true);
  collider->SetSharedMesh(mesh);
  auto* body = o->AddComponent<::RigidBody>();
  body->SetIsKinematic(true);  // still until handed out
  // The hulls of the pieces of one object overlap wherever the object was hollow or curved
  // (a helmet, a shield). Swept between steps, such pieces were held inside each other while
  // their speed kept climbing; unswept, the solver pushes them apart within a few steps.
  body->SetContinuousCollision(false);
  // Curved pieces (of a sphere, a helmet) rock on the floor for ever without it, and keep
  // their siblings, which share their island, awake with them.
  body->SetRollingFriction(kPieceRollingFriction);
  auto* fade = o->AddComponent<PieceFade>();
  fade->SetRest(original._pieceRest);
  fade->SetFade(original._pieceFade);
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
  // A piece's vertices are in the uncut mesh's space, so the uncut object's pivot, rotation
  // and scale put each piece back where its part of the object was, wherever the pivot sits.
  Transform* source = original.GetTransform();
  Transform* t = o->GetTransform();
  t->SetPosition(source->Position());
  t->SetRotation(source->Rotation());
  t->SetLocalScale(source->LossyScale());
}

// ---------------------------------------------------------------------------------------------
// MeshDestroy

void MeshDestroy::OnCreate() {
  CaptureDefaults();
  if (const Mesh* m = SharedMesh()) Refuse(*m);
}

bool MeshDestroy::Refuse(const Mesh& m) {
  if (_refused) return true;
  size_t triangles = 0;
  for (int i = 0; i < m.SubMeshCount(); ++i) triangles += m.GetTriangles(i).size() / 3;
  const std::string file = m.AssetPath().empty() ? m.name : m.AssetPath();
  const std::string stays = "; '" + GetObject()->Path() + "' stays whole";
  if (triangles > MaxTriangles) {
    Log::Error(file + ": " + std::to_string(triangles) + " triangles, more than the " + std::to_string(MaxTriangles) +
               " a MeshDestroy can shatter" + stays);
    _refused = true;
  } else if (int bad = m.FirstNonFiniteVertex(); bad >= 0) {
    Log::Error(file + ": vertex " + std::to_string(bad) + " is not a finite point, so it cannot be cut" + stays);
    _refused = true;
  }
  return _refused;
}

void MeshDestroy::SetRenderer(Renderer* r) { _renderer.Reset(r); }

void MeshDestroy::Start() {
  if (_preCut && !_refused) _precuttedParts = CalculateSlicedParts();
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
  if (const Mesh* m = SharedMesh()) _storedUvs = m->UV();
}

const Mesh* MeshDestroy::SharedMesh() const {
  if (auto* f = GetComponent<MeshFilter>()) return f->SharedMesh().get();
  if (auto* s = GetComponent<SkinnedMeshRenderer>()) return s->SharedMesh().get();
  return nullptr;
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
  _emptyArea = slicing::EmptyDoubleArea(mesh->GetBounds());
  PartMesh source(slicing::SourcePart(*mesh, _storedUvs));
  // What the cut needs to know of the mesh, learnt once: whether it has vertices alike in
  // every bit (the cut welds them) and its volume. (A mesh made anew at the same address with
  // as many vertices would be taken for the old one: its parts would then share fewer
  // vertices, or keep pieces by the old volume.)
  if (_learntOf != mesh || _learntVertices != mesh->Vertices().size()) {
    _learntOf = mesh;
    _learntVertices = mesh->Vertices().size();
    _twinFree = slicing::TwinFree(source);
    _volume = source.Volume();
  }
  source.distinctVertices = _twinFree;
  _leftOutVolume = 0;
  _noArea = !source.HasArea(_emptyArea);
  if (_noArea) return {};
  const double smallest = _smallestPiece * std::fabs(_volume);
  std::vector<PartMesh> parts = SliceOnParts(std::move(source));
  for (auto& part : parts) {
    if (smallest > 0 && part.TriangleCount() > 0) {
      const double volume = part.Volume();
      if (std::fabs(volume) < smallest) {
        _leftOutVolume += volume;
        part = PartMesh();
        continue;
      }
    }
    if (part.MakeGameobject(*this)) part._object->SetActive(false);
  }
  return parts;
}

std::vector<MeshDestroy::PartMesh> MeshDestroy::SliceOnParts(PartMesh main) {
  // Planes through the mesh's origin, in random directions.
  auto randomPlane = [] {
    Plane p;
    p.normal = Random::OnUnitSphere();
    p.distance = 0;
    return p;
  };
  std::vector<slicing::MeshPart> cut = slicing::Slice(std::move(main), _cascades, randomPlane);
  std::vector<PartMesh> parts;
  parts.reserve(cut.size());
  for (auto& part : cut) parts.emplace_back(std::move(part));
  return parts;
}

std::vector<MeshDestroy::CuttedItem> MeshDestroy::CreateCuttedItemsFromParts(const std::vector<PartMesh>& parts) {
  std::vector<CuttedItem> items;
  items.reserve(parts.size());
  for (auto& part : parts)
    if (part._object) items.emplace_back(part, *this);
  return items;
}

std::vector<MeshDestroy::CuttedItem> MeshDestroy::CutMesh() {
  if (_refused || (_preCut && _noArea)) return {};
  // Code may have changed the object's own mesh since it was checked.
  if (!_preCut)
    if (const Mesh* m = GetMesh(); m && Refuse(*m)) return {};
  if (_preCut) {
    GetObject()->SetActive(false);
    return CreateCuttedItemsFromParts(_precuttedParts);
  }
  std::vector<PartMesh> parts = CalculateSlicedParts();
  if (_noArea) return {};
  GetObject()->SetActive(false);
  return CreateCuttedItemsFromParts(parts);
}
