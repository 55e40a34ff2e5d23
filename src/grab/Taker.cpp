// Placeholder until the real type lands; replace wholesale.
#include "grab/Taker.h"

void Taker::Init() {
  _text->SetActive(true);
  LevelManager = std::make_unique<::LevelManager>();
  LevelManager->Prepare();
}

void Taker::StartLevel() {}

void Taker::OnPointerDown(PointerEventData&) {}

void Taker::Reflect(TypeBuilder<Taker>& t) { t.Field("_text", &Taker::_text); }
REGISTER_COMPONENT(Taker, "Taker");
