#pragma once
// The gun's glowing parts follow what the beam does: a calm glow while idle, a brighter,
// quickening pulse while a take is under way (rising with its progress), and a steady strong
// glow in the held item's colour band while holding. Colours and rates come from data; the
// glow material is copied for this gun, so other users of it keep theirs.

#include <memory>

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"

class Material;
class Renderer;
class Taker;
class Weapon;

class GunGlow : public Behaviour {
 public:
  static void Reflect(TypeBuilder<GunGlow>& t);

  void Start() override;
  void Update() override;

  // What the glow shows now: 0 idle, 1 taking, 2 holding.
  int State() const { return _state; }
  // The coil's colour in each state (the gun's skin); the glow eases into the new one.
  void SetColors(Color idle, Color taking, Color holding) {
    _idleColor = idle;
    _takingColor = taking;
    _holdingColor = holding;
  }
  Color IdleColor() const { return _idleColor; }

 private:
  Ref<Renderer> _renderer;
  // Which of the renderer's materials glows.
  int _slot = 1;
  Color _idleColor{0.35f, 0.8f, 1, 1};
  Color _takingColor{0.6f, 0.95f, 1, 1};
  Color _holdingColor{1, 0.85f, 0.35f, 1};
  float _idleGlow = 0.45f;
  float _takingGlow = 0.9f;
  float _holdingGlow = 1.0f;
  // Pulses per second while taking, at the start and near the end of the take.
  float _pulseRate = 3;
  float _pulseRateEnd = 9;
  // How fast the look follows a change of state (1/s).
  float _follow = 10;

  std::shared_ptr<Material> _own;
  Ref<Taker> _taker;
  Ref<Weapon> _weapon;
  Color _color;
  float _glow = 0;
  float _phase = 0;
  float _takingFor = 0;
  int _state = 0;
};
