#include "slicing/PieceFade.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"

namespace {
// Slower than this counts as lying still, though Bullet may keep the body awake: a chip that
// rocks on its edge, or one in a heap whose neighbours still settle.
constexpr float kStillSpeed = 0.25f;  // metres per second
constexpr float kStillSpin = 1.0f;    // radians per second
}  // namespace

void PieceFade::Reflect(TypeBuilder<PieceFade>& t) {
  t.Field("_rest", &PieceFade::_rest).Field("_fade", &PieceFade::_fade);
}

bool PieceFade::LyingStill() const {
  const RigidBody* body = GetComponent<RigidBody>();
  if (!body || body->IsKinematic()) return false;  // held, or not yet handed out
  if (body->IsSleeping()) return true;
  return body->Velocity().SqrMagnitude() < kStillSpeed * kStillSpeed &&
         body->AngularVelocity().SqrMagnitude() < kStillSpin * kStillSpin;
}

void PieceFade::Update() {
  const float dt = Time::DeltaTime();
  // Fallen out of the world: nobody sees it fade down there.
  if (GetTransform()->Position().y < Physics::KillHeight()) {
    Engine::Current().Destroy(GetObject());
    return;
  }
  if (_fading < 0) {
    if (_rest < 0) return;
    _still = LyingStill() ? _still + dt : 0;
    if (_still >= _rest) BeginFade();
    return;
  }
  _fading += dt;
  if (_fading >= _fade) {
    Engine::Current().Destroy(GetObject());
    return;
  }
  const float left = 1 - _fading / std::max(_fade, 1e-6f);
  for (size_t i = 0; i < _materials.size(); ++i) _materials[i]->color.a = _alphas[i] * left;
}

void PieceFade::BeginFade() {
  _fading = 0;
  // Out of the physics: a kinematic body without colliders costs Bullet nothing.
  if (auto* body = GetComponent<RigidBody>()) body->SetIsKinematic(true);
  std::vector<Collider*> colliders;
  GetComponents<Collider>(colliders);
  for (Collider* c : colliders) c->SetEnabled(false);
  // Own copies of the materials, which other pieces and the unbroken objects share.
  if (auto* renderer = GetComponent<Renderer>()) {
    std::vector<std::shared_ptr<Material>> own;
    for (const auto& m : renderer->SharedMaterials()) {
      own.push_back(m ? m->Clone() : std::make_shared<Material>());
      _materials.push_back(own.back());
      _alphas.push_back(own.back()->color.a);
    }
    renderer->SetSharedMaterials(own);
  }
  if (_fade <= 0) Engine::Current().Destroy(GetObject());
}
