#pragma once
// Small physics scenes built in code for the item, destroyable and ragdoll tests, and a
// scene for the game's own templates.

#include <string>

#include "kit/TestEngine.h"
#include "platform/core/Assets.h"
#include "platform/data/LevelData.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"

namespace itemkit {

// A static box (no body): floors, walls, supports.
inline SceneObject* StaticBox(const std::string& name, Vector3 centre, Vector3 size) {
  SceneObject* o = SceneObject::Create(name);
  o->GetTransform()->SetPosition(centre);
  o->AddComponent<BoxCollider>()->SetSize(size);
  return o;
}

// A dynamic body with a box of `size`, or a sphere of radius size.x when `sphere` is set.
inline SceneObject* Body(const std::string& name, Vector3 centre, Vector3 size, float mass, bool sphere = false,
                         bool gravity = true) {
  SceneObject* o = SceneObject::Create(name);
  o->GetTransform()->SetPosition(centre);
  if (sphere)
    o->AddComponent<SphereCollider>()->SetRadius(size.x);
  else
    o->AddComponent<BoxCollider>()->SetSize(size);
  RigidBody* b = o->AddComponent<RigidBody>();
  b->SetMass(mass);
  b->SetUseGravity(gravity);
  return o;
}

// A body carrying an item component of type T.
template <class T>
T* Item(const std::string& name, Vector3 centre, Vector3 size, float mass, float throwForce, bool sphere = false,
        bool gravity = true) {
  SceneObject* o = Body(name, centre, size, mass, sphere, gravity);
  T* item = o->AddComponent<T>();
  item->SetThrowForce(throwForce);
  return item;
}

inline RigidBody* BodyOf(Component* c) { return c->GetObject()->GetComponent<RigidBody>(); }

// The game's data folder and level loaders, with one scene "Level" to put templates in.
class TemplateScene : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    AssetStore::SetDataRoot("data");
    LevelData::Install(*engine);
    MakeScene("Level");
  }
  // An instance of the template at `at`, or under `parent` at the template's own local pose.
  SceneObject* Spawn(const std::string& path, Vector3 at, Transform* parent = nullptr) {
    std::string error;
    SceneObject* proto = LevelData::LoadTemplate(path, error);
    EXPECT_NE(proto, nullptr) << error;
    if (!proto) return nullptr;
    if (!parent) return engine->Instantiate(proto, at, Quaternion::identity());
    SceneObject* o = engine->Instantiate(proto, parent);
    o->GetTransform()->SetLocalPosition(proto->GetTransform()->LocalPosition());
    o->GetTransform()->SetLocalRotation(proto->GetTransform()->LocalRotation());
    return o;
  }
};

}  // namespace itemkit
