#include "grab/GunScope.h"

void GunScope::SetTaken() { _scope->SetSprite(_taken); }

void GunScope::SetNotTaken() { _scope->SetSprite(_notTaken); }

void GunScope::Reflect(TypeBuilder<GunScope>& t) {
  t.Field("_scope", &GunScope::_scope).Field("_progressBar", &GunScope::_progressBar);
  // The sprite fields join once the sprite asset type is in.
}
REGISTER_COMPONENT(GunScope, "GunScope");
