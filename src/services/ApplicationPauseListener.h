#pragma once
// Turns the application's pause and resume notifications into two events.

#include "foundation/Singleton.h"
#include "platform/core/Event.h"

class ApplicationPauseListener : public Singleton<ApplicationPauseListener> {
 public:
  Event<> Paused;
  Event<> Resumed;

  void OnApplicationPause(bool paused) override;

  static void Reflect(TypeBuilder<ApplicationPauseListener>& t) {}
};
