#pragma once
// Base of the services that exist once per run. Instance finds the one active component of
// T among the loaded scenes, or creates it on a new object named after T's registered type
// name, and keeps its object across scene changes. Once any instance of T has been
// destroyed, Instance gives none for the rest of the run.

#include <type_traits>

#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/core/RunScoped.h"

template <class T>
class Singleton : public Behaviour {
 public:
  static T* Instance() {
    static_assert(std::is_base_of_v<Singleton<T>, T>, "T must derive from Singleton<T>");
    if (QuittingFlag().Get()) return nullptr;
    Ref<T>& inst = InstanceRef().Get();
    if (!inst) {
      T* found = Engine::Current().FindFirstActive<T>();
      if (!found) {
        SceneObject* o = SceneObject::Create(Registry::Get().NameOf<T>());
        // Creation handling runs inside this call.
        found = o->AddComponent<T>();
      }
      inst.Reset(found);
      if (found && found->GetObject()) found->GetObject()->SetPersistent();
    }
    return inst.Get();
  }

  // Destruction handling: ends Instance for the rest of the run. Final, so that no service
  // can lose this rule by overriding it.
  void OnDestroy() final { QuittingFlag().Get() = true; }

 private:
  static RunScoped<Ref<T>>& InstanceRef() {
    static RunScoped<Ref<T>> r;
    return r;
  }
  static RunScoped<bool>& QuittingFlag() {
    static RunScoped<bool> q(false);
    return q;
  }
};
