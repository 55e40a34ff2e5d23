#pragma once
// The player's gun: owns the beam, made from its template under the beam parent before the
// gun's first frame, and finds the crosshair.

#include "grab/GunScope.h"
#include "grab/WeaponBeam.h"
#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"

class Weapon : public Behaviour {
 public:
  // Shows the beam with its end at a world point.
  void ShootAt(Vector3 position);
  void StopShooting();
  GunScope* Scope() const { return _scope.Get(); }
  WeaponBeam* Beam() const { return _beam.Get(); }

  void Start() override;

  static void Reflect(TypeBuilder<Weapon>& t);

 private:
  Ref<Transform> _beamParent;
  Ref<WeaponBeam> _beamTemplate;
  Ref<WeaponBeam> _beam;
  Ref<GunScope> _scope;
};
