#pragma once
// Component lookup and lazy walks over objects' positions and children.

#include <vector>

#include "foundation/Sequence.h"
#include "platform/core/SceneObject.h"

class ComponentExtensions {
 public:
  // targetComponent = the first T on the component's own object, or none; whether found.
  template <class T>
  static bool TryToGetComponent(const Component* component, T*& targetComponent) {
    targetComponent = component ? component->GetComponent<T>() : nullptr;
    return targetComponent != nullptr;
  }
  // World positions of the components' objects, in order; count and items read at each step.
  template <class T>
  static LiveSequence<Vector3> GetPositions(const std::vector<T>& components) {
    const std::vector<T>* src = &components;
    return LiveSequence<Vector3>([src] { return src->size(); },
                                 [src](size_t i) { return (*src)[i]->GetTransform()->Position(); });
  }
  // The direct children of the component's object, in child order; the count is read at
  // each step.
  static LiveSequence<Transform*> GetChilds(const Component* component) {
    Ref<Transform> t(component->GetTransform());
    return LiveSequence<Transform*>([t] { return t ? static_cast<size_t>(t->ChildCount()) : size_t{0}; },
                                    [t](size_t i) { return t->GetChild(static_cast<int>(i)); });
  }
};
