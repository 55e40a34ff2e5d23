#pragma once
// Destroyable blocks built in code, and the pieces they shatter into.

#include <string>
#include <vector>

#include "enemies/DestroyableEntity.h"
#include "kit/ItemKit.h"
#include "platform/core/Assets.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Renderer.h"
#include "slicing/MeshDestroy.h"

namespace destroykit {

// A cube of `size` at `centre` with its renderer, slicer, collider and destroyable entity,
// all on one object, as the scenery templates have them. Without a parent it is static.
inline DestroyableEntity* Block(const std::string& name, Vector3 centre, float size = 1, int cascades = 1,
                                Transform* parent = nullptr) {
  SceneObject* o = SceneObject::Create(name, parent);
  o->GetTransform()->SetPosition(centre);
  o->GetTransform()->SetLocalScale({size, size, size});
  o->AddComponent<MeshFilter>()->SetSharedMesh(AssetStore::Load<Mesh>("builtin:cube"));
  o->AddComponent<MeshRenderer>();
  o->AddComponent<BoxCollider>();
  o->AddComponent<MeshDestroy>()->SetCascades(cascades);
  auto* e = o->AddComponent<DestroyableEntity>();
  e->SetMeshRenderer(o->GetComponent<MeshRenderer>());
  return e;
}

// The live pieces cut from objects named `name`: root objects of the scene with a body.
inline std::vector<RigidBody*> Pieces(Scene* scene, const std::string& name) {
  std::vector<RigidBody*> out;
  for (auto& root : scene->Roots())
    if (root->Name() == name && root->ActiveInHierarchy())
      if (auto* b = root->GetComponent<RigidBody>()) out.push_back(b);
  return out;
}

// The pieces' momentum divided by their count: the impulse each got, once internal contacts
// (which conserve momentum) have acted.
inline Vector3 ImpulsePerPiece(const std::vector<RigidBody*>& pieces) {
  Vector3 p;
  for (RigidBody* b : pieces) p += b->Velocity() * b->Mass();
  return pieces.empty() ? p : p / static_cast<float>(pieces.size());
}

}  // namespace destroykit
