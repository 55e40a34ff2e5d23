/*
 * Each frame the taker's state picks a target colour and glow, a pulse modulates the glow, and the
 * shown values ease towards the result before they are written to the material. Start has to put
 * this gun's own copy of the material in its slot first; without that copy Update does nothing.
 */
#include "grab/GunGlow.h"

#include <algorithm>
#include <cmath>

#include "grab/Taker.h"
#include "grab/Weapon.h"
#include "platform/core/Engine.h"
#include "platform/core/Time.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"

void GunGlow::Reflect(TypeBuilder<GunGlow>& t) {
  t.Field("_renderer", &GunGlow::_renderer)
      .SameObject()
      .Field("_slot", &GunGlow::_slot)
      .AtLeast(0)
      .Field("_idleColor", &GunGlow::_idleColor)
      .Field("_takingColor", &GunGlow::_takingColor)
      .Field("_holdingColor", &GunGlow::_holdingColor)
      .Field("_idleGlow", &GunGlow::_idleGlow)
      .AtLeast(0)
      .Field("_takingGlow", &GunGlow::_takingGlow)
      .AtLeast(0)
      .Field("_holdingGlow", &GunGlow::_holdingGlow)
      .AtLeast(0)
      .Field("_pulseRate", &GunGlow::_pulseRate)
      .AtLeast(0)
      .Field("_pulseRateEnd", &GunGlow::_pulseRateEnd)
      .AtLeast(0)
      .Field("_follow", &GunGlow::_follow)
      .AtLeast(0);
}

void GunGlow::Start() {
  _taker.Reset(engine().FindFirstActive<Taker>());
  _weapon.Reset(GetComponentInParent<Weapon>());
  _color = _idleColor;
  _glow = _idleGlow;
  if (!_renderer) return;
  std::vector<std::shared_ptr<Material>> mats = _renderer->SharedMaterials();
  if (_slot >= static_cast<int>(mats.size()) || !mats[static_cast<size_t>(_slot)]) return;
  _own = mats[static_cast<size_t>(_slot)]->Clone();
  mats[static_cast<size_t>(_slot)] = _own;
  _renderer->SetSharedMaterials(std::move(mats));
}

void GunGlow::Update() {
  if (!_own) return;
  // Unscaled time keeps the glow moving at its usual pace when game time is slowed.
  const float dt = Time::UnscaledDeltaTime();
  // Taking: the beam is out and an item is on it but not yet held.
  const bool holding = _taker && _taker->Holding();
  const bool taking = !holding && _taker && _taker->CurrentTakenObject();
  _state = holding ? 2 : taking ? 1 : 0;
  _takingFor = taking ? _takingFor + dt : 0;
  Color target = holding ? _holdingColor : taking ? _takingColor : _idleColor;
  float glow = holding ? _holdingGlow : taking ? _takingGlow : _idleGlow;
  if (taking) {
    // The pulse quickens over the first second of the take.
    const float rate = _pulseRate + (_pulseRateEnd - _pulseRate) * std::min(1.0f, _takingFor);
    // The phase is accumulated because the rate changes as it runs; computing it as rate times
    // elapsed time would make the pulse jump. With rates 3 and 9, half a second into a take gives
    // 6 pulses a second.
    _phase += rate * dt;
    _phase -= std::floor(_phase);
    // The factor swings between 0.65 and 1, so a taking glow of 0.9 moves between 0.585 and 0.9.
    glow *= 0.65f + 0.35f * (0.5f + 0.5f * std::sin(_phase * 2 * Mathf::PI));
  } else if (!holding) {
    // Idle: a slow breath, so the gun looks alive.
    _phase += 0.6f * dt;
    _phase -= std::floor(_phase);
    glow *= 0.85f + 0.15f * std::sin(_phase * 2 * Mathf::PI);
  }
  // The exponential makes the ease independent of frame rate and never overshoots: with _follow at
  // 10, a 0.1 s frame closes about 63% of the gap.
  const float k = 1 - std::exp(-_follow * dt);
  _color = Color::Lerp(_color, target, k);
  _glow += (glow - _glow) * k;
  _own->color = _color;
  _own->glow = _glow;
}
