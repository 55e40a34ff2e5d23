#include "grab/HeldItemAid.h"

#include "grab/TakeableObject.h"
#include "grab/Taker.h"
#include "grab/ThrowTrajectory.h"

void HeldItemAid::OnEnable() { Show(false); }

void HeldItemAid::Update() {
  Taker* taker = _controller.Get();
  const bool holding = taker && taker->Holding();
  // The aid starts at the item in hand: placed where the gun pointed when the level began, it
  // ran in from the side once the view had turned.
  if (holding)
    if (Behaviour* t = _target.Get()) {
      t->GetTransform()->SetPosition(taker->CurrentTakenObject()->GetTransform()->Position());
      // A throw preview shows where letting go sends the item, by the controller's own rule.
      if (auto* arc = dynamic_cast<ThrowTrajectory*>(t))
        if (const auto goal = taker->ThrowTarget()) arc->AimAt(goal->point);
    }
  Show(holding);
}

void HeldItemAid::Show(bool shown) {
  if (Behaviour* t = _target.Get(); t && t->Enabled() != shown) t->SetEnabled(shown);
}

void HeldItemAid::Reflect(TypeBuilder<HeldItemAid>& t) { t.Field("_target", &HeldItemAid::_target); }
