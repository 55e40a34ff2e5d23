#include "grab/Weapon.h"

#include "platform/core/Application.h"
#include "platform/core/Engine.h"

void Weapon::Start() {
  const SceneObject* proto = _beamTemplate->GetObject();
  SceneObject* copy = Engine::Current().Instantiate(proto, _beamParent.Get());
  // The copy keeps the template's placement relative to its new parent.
  const Transform* pt = proto->GetTransform();
  Transform* ct = copy->GetTransform();
  ct->SetLocalPosition(pt->LocalPosition());
  ct->SetLocalRotation(pt->LocalRotation());
  ct->SetLocalScale(pt->LocalScale());
  _beam.Reset(copy->GetComponent<WeaponBeam>());
  _scope.Reset(Engine::Current().FindFirstActive<GunScope>());
  // The crosshair comes from the user-interface scene; without it nothing can be taken. A run
  // that has failed already (that scene did not load) has its reason: a second line here would
  // only send the reader to the gun.
  if (!_scope) {
    if (Application::Failure().empty())
      Application::Fail("Weapon on " + GetObject()->Path() + ": no active GunScope among the loaded scenes");
    return;
  }
  _scope->ProgressBar()->SetValue(0);
}

void Weapon::ShootAt(Vector3 position) {
  _beam->GetObject()->SetActive(true);
  _beam->BeamTo()->SetPosition(position);
}

void Weapon::StopShooting() { _beam->GetObject()->SetActive(false); }

void Weapon::Reflect(TypeBuilder<Weapon>& t) {
  t.Field("_beamParent", &Weapon::_beamParent).Field("_beamTemplate", &Weapon::_beamTemplate).Required();
}
