/*
 * Copies the loadout's chosen styles onto the gun's renderer and glow and onto the beam's lines
 * and particles. Both components work by polling: each remembers the look version it last applied
 * and does the work again only when the loadout's number differs, so an unchanged look costs one
 * comparison a frame.
 */
#include "grab/GunLook.h"

#include "grab/GunGlow.h"
#include "grab/Loadout.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Material.h"
#include "platform/render/ParticleEffect.h"
#include "platform/render/Renderer.h"

void GunLook::Reflect(TypeBuilder<GunLook>& t) {
  t.Field("_renderer", &GunLook::_renderer)
      .SameObject()
      .Field("_glow", &GunLook::_glow)
      .SameObject()
      .Field("_bodySlot", &GunLook::_bodySlot)
      .AtLeast(0)
      .Field("_accentSlot", &GunLook::_accentSlot)
      .AtLeast(0);
}

void GunLook::OnEnable() { Apply(); }

void GunLook::Update() {
  if (_applied != Loadout::LookVersion()) Apply();
}

void GunLook::Apply() {
  // Noted before the early return, so that with no style chosen the work is not tried again every
  // frame, only after the next change.
  _applied = Loadout::LookVersion();
  std::shared_ptr<const GunStyle> style = Loadout::Gun();
  if (!style || !_renderer) return;
  std::vector<std::shared_ptr<Material>> mats = _renderer->SharedMaterials();
  // A missing material or a slot beyond the renderer's list leaves that entry as it was. Slots not
  // named here, such as the one GunGlow fills with its copy, go back unchanged.
  auto put = [&mats](int slot, const std::shared_ptr<Material>& m) {
    if (m && slot >= 0 && static_cast<size_t>(slot) < mats.size()) mats[static_cast<size_t>(slot)] = m;
  };
  put(_bodySlot, style->body);
  put(_accentSlot, style->accent);
  _renderer->SetSharedMaterials(std::move(mats));
  if (_glow) _glow->SetColors(style->idleGlow, style->takingGlow, style->holdingGlow);
}

void BeamLook::Reflect(TypeBuilder<BeamLook>& t) {
  t.Field("_core", &BeamLook::_core)
      .SameObject()
      .Field("_glow", &BeamLook::_glow)
      .Field("_sparks", &BeamLook::_sparks)
      .Field("_halo", &BeamLook::_halo);
}

void BeamLook::OnEnable() { Apply(); }

void BeamLook::Update() {
  if (_applied != Loadout::LookVersion()) Apply();
}

void BeamLook::Apply() {
  _applied = Loadout::LookVersion();
  std::shared_ptr<const BeamStyle> style = Loadout::Beam();
  if (!style) return;
  if (_core) {
    _core->SetStartColor(style->coreStart);
    _core->SetEndColor(style->coreEnd);
  }
  if (_glow) {
    _glow->SetStartColor(style->glowStart);
    _glow->SetEndColor(style->glowEnd);
  }
  if (_sparks) {
    _sparks->SetParticleColor(style->sparks);
    _sparks->SetEndColor(style->sparksEnd);
  }
  if (_halo) _halo->SetParticleColor(style->halo);
}
