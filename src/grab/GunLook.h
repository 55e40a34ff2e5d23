#pragma once
// The gun's and the beam's look follow the player's loadout (Loadout.h): GunLook, on the
// gun's model, puts the chosen body and accent materials on its renderer and the chosen coil
// colours on its glow; BeamLook, on the beam, recolours its lines and its end's sparks and
// halo. Each applies the loadout as it stands when enabled and again whenever it changes;
// with nothing chosen the data's own look stays.

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"

class GunGlow;
class LineRenderer;
class ParticleEffect;
class Renderer;

class GunLook : public Behaviour {
 public:
  static void Reflect(TypeBuilder<GunLook>& t);
  void OnEnable() override;
  void Update() override;

 private:
  void Apply();

  Ref<Renderer> _renderer;
  Ref<GunGlow> _glow;
  int _bodySlot = 0;
  int _accentSlot = 2;
  int _applied = -1;
};

class BeamLook : public Behaviour {
 public:
  static void Reflect(TypeBuilder<BeamLook>& t);
  void OnEnable() override;
  void Update() override;

 private:
  void Apply();

  Ref<LineRenderer> _core;
  Ref<LineRenderer> _glow;
  Ref<ParticleEffect> _sparks;
  Ref<ParticleEffect> _halo;
  int _applied = -1;
};
