#include "grab/TakeableObject.h"

#include <algorithm>
#include <string>

#include "foundation/ObjectPooler.h"
#include "grab/CollisionCounter.h"
#include "grab/ItemSounds.h"
#include "grab/Loadout.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Outline.h"
#include "platform/render/ParticleEffect.h"
#include "platform/render/Renderer.h"

void TakeableObject::Reflect(TypeBuilder<TakeableObject>& t) {
  t.Field("_root", &TakeableObject::_root)
      .SameObject()
      .Field("_collider", &TakeableObject::_collider)
      .SameObject()
      .Field("_takeTime", &TakeableObject::_takeTime)
      .AtLeast(0)
      .Field("_throwForce", &TakeableObject::_throwForce)
      .AtLeast(0)
      .Field("_highlight", &TakeableObject::_highlight)
      .SameObject()
      .Field("_destroyFx", &TakeableObject::_destroyFx)
      .Field("_destroyFxScale", &TakeableObject::_destroyFxScale)
      .Method("Take", &TakeableObject::Take)
      .Method("ResetTaken", &TakeableObject::ResetTaken);
}

void TakeableObject::SetHighlight(Outline* o) { _highlight.Reset(o); }

void TakeableObject::SetDestroyFx(ParticleEffect* fx, float scale) {
  _destroyFx.Reset(fx);
  _destroyFxScale = scale;
}

// Items put together in code get the parts beside them that a level file would fill in.
namespace {
std::vector<TakeableObject*>& ExistingItems() {
  // A function-local static is built on first use, so the list exists for the first item
  // constructed, whatever the order of static initialisation.
  static std::vector<TakeableObject*> items;
  return items;
}
}  // namespace

TakeableObject::TakeableObject() { ExistingItems().push_back(this); }

TakeableObject::~TakeableObject() {
  auto& items = ExistingItems();
  if (auto it = std::find(items.begin(), items.end(), this); it != items.end()) items.erase(it);
}

const std::vector<TakeableObject*>& TakeableObject::Existing() { return ExistingItems(); }

void TakeableObject::OnCreate() {
  // Only empty references are filled, so ones set earlier are kept.
  if (!_root) _root.Reset(GetComponent<RigidBody>());
  if (!_collider) _collider.Reset(GetComponent<::Collider>());
  if (!_highlight) _highlight.Reset(GetComponent<Outline>());
}

void TakeableObject::Start() {
  int step = 1;
  _sounds.Reset(GetComponentInChildren<ItemSounds>());

  step = 2;
  _collisionCounter.Reset(GetObject()->AddComponent<CollisionCounter>());
  SetHighlightEnabled(false);
  if (_destroyFx.WasDestroyed()) {
    Log::Warning(GetObject()->Path() + ": the destroy effect template no longer exists");
    Log::Error("FAILED AT: " + std::to_string(step));
    return;
  }
  if (_destroyFx) {
    ObjectPooler* pooler = ObjectPooler::Instance();
    if (!pooler) {
      Log::Warning(GetObject()->Path() + ": no object pool for the destroy effect");
      Log::Error("FAILED AT: " + std::to_string(step));
      return;
    }
    pooler->CreatePool(_destroyFx.Get(), 3, Vector3::zero());
  }
}

void TakeableObject::SetHighlightEnabled(bool on) {
  if (_highlight) _highlight->SetEnabled(on);
}

void TakeableObject::SetHeldBeforeEye(bool held) {
  SetHighlightEnabled(held);
  // Held low before the eye, an item would otherwise sink behind the near corner of the
  // player's own tower; drawn in front it shows whole.
  for (Renderer* r : GetComponentsInChildren<Renderer>(true)) r->SetDrawnInFront(held);
}

void TakeableObject::Take() {
  _root->SetUseGravity(false);
  _root->SetAngularVelocity(Vector3::zero());
  _wasTaken = true;
  _inFlight = false;
  SetHeldBeforeEye(true);
  if (_sounds) _sounds->OnItemTaken();
}

void TakeableObject::Throw(Vector3 direction) {
  if (_sounds) _sounds->OnItemThrown();
  _root->SetVelocity(Vector3::zero());
  _root->SetAngularVelocity(Vector3::zero());
  SetHeldBeforeEye(false);
  // A change of velocity: every item leaves at its throw speed, whatever its mass.
  _root->AddForce(direction * ThrowSpeed(), ForceMode::VelocityChange);
  _inFlight = true;
  if (!_collisionCounter) return;
  // A copy: a hit may change what the item touches.
  std::vector<Collision> touching = _collisionCounter->Collisions();
  // Thrown against something it touches: hit at once, not flying.
  if (!touching.empty()) _inFlight = false;
  for (const Collision& c : touching) HandleCollisionFromMe(c);
}

float TakeableObject::ThrowSpeed() const { return Loadout::ThrowSpeed(_throwForce); }

// Against the item's own throw force: a stronger throw clears the bar more easily.
bool TakeableObject::IsEnoughVelocityToActivate(Vector3 velocity) const {
  return velocity.Magnitude() >= 0.5f * _throwForce;
}

void TakeableObject::AddExplosionForce(float force, Vector3 position, float radius) {
  _root->AddExplosionForce(force, position, radius, 0, ForceMode::Force);
}

void TakeableObject::PhysicsUpdate() {
  // OnContactBegin needs the velocity the item had before the collision changed it.
  if (_root) _velocityBeforeStep = _root->Velocity();
}

void TakeableObject::OnContactBegin(const Collision& c) {
  // Whatever it meets, fast or not, ends the throw's flight.
  _inFlight = false;
  if (!IsEnoughVelocityToActivate(c.relativeVelocity)) return;
  if (!c.rigidbody) {
    HandleCollisionFromMe(c);
    return;
  }
  float d = Vector3::Dot(_velocityBeforeStep.Normalized(), c.relativeVelocity.Normalized());
  if (d <= 0)
    HandleCollisionFromMe(c);
  else
    HandleCollisionFromOther(c);
}

void TakeableObject::HandleCollisionFromMe(const Collision&) {
  _root->SetUseGravity(true);
  Disable();
}

void TakeableObject::HandleCollisionFromOther(const Collision&) {}

void TakeableObject::ApplyDestruction() {}

void TakeableObject::Disable() {
  TryToCreateDestroyFx();
  ApplyDestruction();
  // Comes after ApplyDestruction, so sounds on a child can leave an item that was just switched
  // off and still be heard.
  if (_sounds) _sounds->OnItemDestroyed();
  Disabling.Invoke(this);
}

void TakeableObject::TryToCreateDestroyFx() {
  if (!_destroyFx || !ObjectPooler::Instance()) return;
  double now = Time::WallClock();
  // At most one effect per second of wall-clock time. _lastFxTime is set only once an effect was
  // obtained, so a failed try doesn't block the next.
  if (now - _lastFxTime < 1.0) return;
  Transform* t = GetTransform();
  ParticleEffect* fx =
      ObjectPoolerExtensions::GetPooledAtPosition(_destroyFx.Get(), t->Position(), _destroyFx->Duration());
  if (!fx) return;
  Vector3 ls = t->LocalScale();
  // A local scale of (1, 2, 0.5) with _destroyFxScale 1.5 gives 2 * 1.5 = 3 on each axis.
  float s = std::max(ls.x, std::max(ls.y, ls.z)) * _destroyFxScale;
  fx->GetTransform()->SetLocalScale({s, s, s});
  _lastFxTime = now;
}

void TakeableObject::OnDisable() {
  _inFlight = false;
  // Put away while held (a restart, a pool): it comes back as a loose item.
  SetHeldBeforeEye(false);
  if (_root) {
    _root->SetVelocity(Vector3::zero());
    _root->SetAngularVelocity(Vector3::zero());
  }
  if (_collider) _collider->SetEnabled(true);
}
