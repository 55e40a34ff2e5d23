/*
 * Gives physics tests a running engine with an active scene, helpers that fill it with simple
 * shapes, and a component that logs contact callbacks. A test builds its objects, advances the
 * world with Step, then reads transforms, bodies or the log.
 */
#pragma once
// Scenes for physics tests: one fixed step per frame, objects built in code.

#include <functional>
#include <string>
#include <vector>

#include "kit/TestEngine.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"

class PhysicsTest : public EngineTest {
 protected:
  EngineOptions Options() override {
    EngineOptions o;
    // Must stay equal to fixedStep: tests work out times from Step(n), so 50 steps count as 50 *
    // 0.02 = 1 second.
    o.frameTime = 0.02f;  // one physics step per frame
    o.fixedStep = 0.02f;
    return o;
  }
  void SetUp() override {
    // The base creates the engine, which MakeScene needs.
    EngineTest::SetUp();
    MakeScene();
  }
  void Step(int n = 1) { engine->Frames(n); }

  // With mass 0 no RigidBody is added, leaving a bare collider. `pos` is in world space, also
  // under a parent.
  static SceneObject* Box(const std::string& name, Vector3 pos, Vector3 size, float mass = 0,
                          Transform* parent = nullptr) {
    SceneObject* o = SceneObject::Create(name, parent);
    o->GetTransform()->SetPosition(pos);
    o->AddComponent<BoxCollider>()->SetSize(size);
    if (mass > 0) o->AddComponent<RigidBody>()->SetMass(mass);
    return o;
  }
  static SceneObject* Ball(const std::string& name, Vector3 pos, float radius, float mass = 0) {
    SceneObject* o = SceneObject::Create(name);
    o->GetTransform()->SetPosition(pos);
    o->AddComponent<SphereCollider>()->SetRadius(radius);
    if (mass > 0) o->AddComponent<RigidBody>()->SetMass(mass);
    return o;
  }
  // The box is 1 thick and centred half a unit down, so its upper face lies at `top`: for 0 it
  // spans y -1 to 0.
  static SceneObject* Floor(float top = 0) { return Box("Floor", {0, top - 0.5f, 0}, {40, 1, 40}); }
  static RigidBody* Body(SceneObject* o) { return o->GetComponent<RigidBody>(); }
};

// Records every contact and trigger callback its object receives.
class ContactLog : public Behaviour {
 public:
  struct Entry {
    std::string kind;
    std::string other;  // the other party's object
    Vector3 relativeVelocity;
    Vector3 normal;
    Vector3 point;
    int contacts = 0;
    unsigned long long id = 0;
  };
  std::vector<Entry> entries;
  // Optional hook, called after the entry is stored, so it can already find that contact in
  // `entries`.
  std::function<void(const Collision&)> onBegin;

  void OnContactBegin(const Collision& c) override {
    Entry e{"begin", c.object ? c.object->Name() : "", c.relativeVelocity, {}, {}, c.ContactCount(), c.id};
    // Only the first contact point is kept; without one, normal and point keep their defaults.
    if (c.ContactCount() > 0) {
      e.normal = c.GetContact(0).normal;
      e.point = c.GetContact(0).point;
    }
    entries.push_back(e);
    if (onBegin) onBegin(c);
  }
  void OnContactEnd(const Collision& c) override {
    entries.push_back({"end", c.object ? c.object->Name() : "", c.relativeVelocity, {}, {}, c.ContactCount(), c.id});
  }
  void OnTriggerEnter(Collider* other) override {
    entries.push_back({"enter", other->GetObject()->Name(), {}, {}, {}, 0, 0});
  }
  void OnTriggerExit(Collider* other) override {
    entries.push_back({"exit", other->GetObject()->Name(), {}, {}, {}, 0, 0});
  }

  int Count(const std::string& kind) const {
    int n = 0;
    for (auto& e : entries) n += e.kind == kind;
    return n;
  }
  // The oldest entry of that kind, or null. The pointer goes into `entries`, so a later callback
  // that grows the vector can leave it dangling.
  const Entry* First(const std::string& kind) const {
    for (auto& e : entries)
      if (e.kind == kind) return &e;
    return nullptr;
  }
};
