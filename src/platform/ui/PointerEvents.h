#pragma once
// Pointer events of the user interface: the event data, the handler interfaces that
// components implement, and ExecuteEvents, which delivers an event to an object's handlers.
//
//   class Taker : public Behaviour, public IPointerDownHandler, public IDragHandler { ... };
//
// Handlers are found by interface on the components of an object; only components that are
// active and enabled receive events. Behaviour must be the first base of a handler.

#include <vector>

#include "platform/core/Ref.h"
#include "platform/core/SceneObject.h"
#include "platform/math/Math.h"

class EventSystem;

struct PointerEventData {
  PointerEventData() = default;
  explicit PointerEventData(EventSystem* system) : eventSystem(system) {}

  EventSystem* eventSystem = nullptr;
  int pointerId = 0;
  // Screen pixels, origin at the bottom left.
  Vector2 position;
  // For drags: the movement since the previous drag event (or since the press).
  Vector2 delta;
  Vector2 pressPosition;
  // The object under the pointer, the one that took the press, and the one being dragged.
  Ref<SceneObject> pointerEnter;
  Ref<SceneObject> pointerPress;
  Ref<SceneObject> rawPointerPress;
  Ref<SceneObject> pointerDrag;
  bool dragging = false;
  bool eligibleForClick = false;
  int clickCount = 0;
  bool used = false;
  void Use() { used = true; }
};

class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& eventData) = 0;
};
class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& eventData) = 0;
};
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& eventData) = 0;
};
class IBeginDragHandler {
 public:
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& eventData) = 0;
};
class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void OnDrag(PointerEventData& eventData) = 0;
};
class IEndDragHandler {
 public:
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData& eventData) = 0;
};

class ExecuteEvents {
 public:
  template <class H>
  using Function = void (H::*)(PointerEventData&);
  static constexpr Function<IPointerDownHandler> pointerDownHandler = &IPointerDownHandler::OnPointerDown;
  static constexpr Function<IPointerUpHandler> pointerUpHandler = &IPointerUpHandler::OnPointerUp;
  static constexpr Function<IPointerClickHandler> pointerClickHandler = &IPointerClickHandler::OnPointerClick;
  static constexpr Function<IBeginDragHandler> beginDragHandler = &IBeginDragHandler::OnBeginDrag;
  static constexpr Function<IDragHandler> dragHandler = &IDragHandler::OnDrag;
  static constexpr Function<IEndDragHandler> endDragHandler = &IEndDragHandler::OnEndDrag;

  // Whether the object has an active, enabled handler of H.
  template <class H>
  static bool CanHandle(const SceneObject* target) {
    if (!target) return false;
    for (auto& c : target->Components())
      if (Accepts<H>(c.get())) return true;
    return false;
  }
  // Calls every handler of H on the target object itself; false when it has none.
  template <class H>
  static bool Execute(SceneObject* target, PointerEventData& data, Function<H> fn) {
    if (!target) return false;
    std::vector<Ref<Component>> handlers;
    for (auto& c : target->Components())
      if (Accepts<H>(c.get())) handlers.emplace_back(c.get());
    for (auto& r : handlers)
      if (Component* c = r.Get())
        if (Accepts<H>(c)) (dynamic_cast<H*>(c)->*fn)(data);
    return !handlers.empty();
  }
  // The object itself or the nearest parent that handles H, or none.
  template <class H>
  static SceneObject* GetEventHandler(SceneObject* start) {
    for (SceneObject* o = start; o; o = o->ParentObject())
      if (CanHandle<H>(o)) return o;
    return nullptr;
  }
  // Delivers to the nearest object from `start` upwards that handles H; returns it.
  template <class H>
  static SceneObject* ExecuteHierarchy(SceneObject* start, PointerEventData& data, Function<H> fn) {
    SceneObject* h = GetEventHandler<H>(start);
    if (h) Execute<H>(h, data, fn);
    return h;
  }

 private:
  template <class H>
  static bool Accepts(Component* c) {
    if (!dynamic_cast<H*>(c)) return false;
    auto* b = dynamic_cast<Behaviour*>(c);
    return !b || b->IsActiveAndEnabled();
  }
};
