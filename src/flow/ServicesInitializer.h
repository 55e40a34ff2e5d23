#pragma once
// Marks the root of the "Services" template. Setup makes the one persistent copy of it for
// the run, unless a services object already exists.

#include "platform/core/Registry.h"
#include "platform/core/RunScoped.h"
#include "platform/core/SceneObject.h"

class ServicesInitializer : public Behaviour {
 public:
  static constexpr const char* ResourcePath = "Services";
  // The persistent copy made by Setup; none until then.
  static ServicesInitializer* Instance();
  static void Setup();
  static void Reflect(TypeBuilder<ServicesInitializer>& t);

 private:
  static RunScoped<Ref<ServicesInitializer>> _instance;
};
