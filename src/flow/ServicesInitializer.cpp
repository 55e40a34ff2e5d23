#include "flow/ServicesInitializer.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/RunScoped.h"
#include "platform/core/TemplateStore.h"

RunScoped<Ref<ServicesInitializer>> ServicesInitializer::_instance;

ServicesInitializer* ServicesInitializer::Instance() { return _instance->Get(); }

void ServicesInitializer::Setup() {
  Engine& e = Engine::Current();
  // At most one services object: a marker placed in a scene counts too.
  if (Instance() || e.FindFirstActive<ServicesInitializer>()) return;
  SceneObject* prototype = nullptr;
  for (SceneObject* t : e.Templates().LoadAll(ResourcePath))
    if (t && t->GetComponent<ServicesInitializer>()) {
      prototype = t;
      break;
    }
  if (!prototype) {
    Log::Error(std::string("resources: no template with a ServicesInitializer under \"") + ResourcePath +
               "\"; the game runs without its services copy");
    return;
  }
  SceneObject* copy = e.Instantiate(prototype);
  copy->SetPersistent();
  _instance = Ref<ServicesInitializer>(copy->GetComponent<ServicesInitializer>());
}

void ServicesInitializer::Reflect(TypeBuilder<ServicesInitializer>&) {}
REGISTER_COMPONENT(ServicesInitializer, "ServicesInitializer");
