#pragma once
// Sits in the start scene; its creation sets up the application and the services.

#include "foundation/Singleton.h"

class GameSetup : public Singleton<GameSetup> {
 public:
  void OnCreate() override;
  static void Reflect(TypeBuilder<GameSetup>& t);

 private:
  void SetupFrameRate();
};
