// Placeholder until the real type lands; replace wholesale.
#pragma once

#include <memory>

#include "flow/LevelManager.h"
#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/PointerEvents.h"

class Taker : public Behaviour, public IPointerDownHandler {
 public:
  void Init();
  void StartLevel();
  // Lets go of any held item and forgets it.
  void ResetTakenData() {}
  void OnPointerDown(PointerEventData& eventData) override;

  std::unique_ptr<::LevelManager> LevelManager;

  static void Reflect(TypeBuilder<Taker>& t);

 private:
  Ref<SceneObject> _text;
};
