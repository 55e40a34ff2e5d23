#pragma once
// A puff of dust where the object strikes something hard enough. Looks only: the puff comes
// from the shared object pool and nothing about the hit changes.

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"

class ParticleEffect;
struct Collision;

class ImpactDust : public Behaviour {
 public:
  static void Reflect(TypeBuilder<ImpactDust>& t);

  void SetDustFx(ParticleEffect* fx) { _dustFx.Reset(fx); }
  // Relative speed (m/s) from which a hit raises dust.
  float MinSpeed() const { return _minSpeed; }
  void SetMinSpeed(float s) { _minSpeed = s; }

  void Start() override;
  void OnContactBegin(const Collision& c) override;

 private:
  Ref<ParticleEffect> _dustFx;
  float _minSpeed = 6;
  float _scale = 1;
  // Seconds of game time between two puffs of one object, so a tumbling crate raises one.
  float _interval = 0.3f;
  double _lastPuff = -1e9;
};
