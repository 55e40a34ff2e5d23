/*
 * Swaps the crosshair's image between two sprites; both setters rely on _scope being bound, which
 * Reflect marks as required.
 */
#include "grab/GunScope.h"

#include "platform/render/Texture.h"

void GunScope::SetTaken() { _scope->SetSprite(_taken); }

void GunScope::SetNotTaken() { _scope->SetSprite(_notTaken); }

void GunScope::Reflect(TypeBuilder<GunScope>& t) {
  t.Field("_scope", &GunScope::_scope)
      .Required()
      .Field("_progressBar", &GunScope::_progressBar)
      .Required()
      .Field("_taken", &GunScope::_taken)
      .Field("_notTaken", &GunScope::_notTaken);
}
