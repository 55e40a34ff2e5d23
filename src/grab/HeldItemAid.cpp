#include "grab/HeldItemAid.h"

#include "grab/Taker.h"
#include "platform/core/Engine.h"

void HeldItemAid::OnEnable() { Show(false); }

void HeldItemAid::Update() {
  Taker* taker = Engine::Current().FindFirstActive<Taker>();
  Show(taker && taker->Holding());
}

void HeldItemAid::Show(bool shown) {
  if (Behaviour* t = _target.Get(); t && t->Enabled() != shown) t->SetEnabled(shown);
}

void HeldItemAid::Reflect(TypeBuilder<HeldItemAid>& t) { t.Field("_target", &HeldItemAid::_target); }
REGISTER_COMPONENT(HeldItemAid, "HeldItemAid");
