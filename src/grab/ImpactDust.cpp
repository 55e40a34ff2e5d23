/*
 * Filters contacts by impact speed and then by time since the last puff, and places a pooled
 * effect at the first contact point, or at the object's own position when the contact has no
 * points.
 */
#include "grab/ImpactDust.h"

#include "foundation/ObjectPooler.h"
#include "platform/core/Time.h"
#include "platform/physics/Physics.h"
#include "platform/render/ParticleEffect.h"

void ImpactDust::Reflect(TypeBuilder<ImpactDust>& t) {
  t.Field("_dustFx", &ImpactDust::_dustFx)
      .Field("_minSpeed", &ImpactDust::_minSpeed)
      .Field("_scale", &ImpactDust::_scale)
      .MoreThan(0)
      .Field("_interval", &ImpactDust::_interval);
}

void ImpactDust::Start() {
  if (_dustFx && ObjectPooler::Instance()) ObjectPooler::Instance()->CreatePool(_dustFx.Get(), 2, Vector3::zero());
}

void ImpactDust::OnContactBegin(const Collision& c) {
  if (!_dustFx || !ObjectPooler::Instance()) return;
  if (c.relativeVelocity.Magnitude() < _minSpeed) return;
  double now = Time::TimeSinceStart();
  if (now - _lastPuff < _interval) return;
  // Set only once a hit has passed both tests, so a soft touch does not delay the next puff.
  _lastPuff = now;
  Vector3 at = c.ContactCount() > 0 ? c.GetContact(0).point : GetTransform()->Position();
  ParticleEffect* fx = ObjectPoolerExtensions::GetPooledAtPosition(_dustFx.Get(), at, _dustFx->Duration());
  if (fx) fx->GetTransform()->SetLocalScale({_scale, _scale, _scale});
}
