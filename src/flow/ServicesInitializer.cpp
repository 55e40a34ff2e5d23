#include "flow/ServicesInitializer.h"

#include "flow/SceneLoader.h"
#include "platform/core/Application.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/RunScoped.h"
#include "platform/core/TemplateStore.h"
#include "platform/data/DataFile.h"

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
  // Without the services nothing loads the user-interface scene nor the levels.
  if (!prototype) {
    Application::Fail(FileProblem("resources.json", ResourcePath, "no template with a ServicesInitializer"));
    return;
  }
  SceneObject* copy = e.Instantiate(prototype);
  copy->SetPersistent();
  _instance = Ref<ServicesInitializer>(copy->GetComponent<ServicesInitializer>());
}

// The services object loads the user-interface scene and the levels.
void ServicesInitializer::Reflect(TypeBuilder<ServicesInitializer>& t) { t.Requires<SceneLoader>(); }
