#include "platform/ui/EventSystem.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"

EventSystem* EventSystem::Current() { return &Engine::Current().GetSystem<EventSystem>(); }

std::vector<Graphic*> EventSystem::RaycastAll(Vector2 point) const {
  struct Hit {
    Graphic* g;
    int sortOrder;
    int index;
  };
  std::vector<Hit> hits;
  int index = 0;
  for (Graphic* g : Engine::Current().FindAllActive<Graphic>()) {
    ++index;
    if (!g->RaycastTarget() || !g->IsActiveAndEnabled()) continue;
    Canvas* canvas = g->GetCanvas();
    if (!canvas || !canvas->IsActiveAndEnabled()) continue;
    if (!CanvasGroup::GroupBlocksRaycasts(g->GetObject())) continue;
    if (!g->Raycast(point)) continue;
    // Graphics in a nested canvas compete with the sort order of their root, not with that of the
    // nested canvas.
    hits.push_back({g, canvas->RootCanvas()->SortOrder(), index});
  }
  // Topmost first: the higher sort order wins, and within one order the graphic found later.
  // Graphics 1, 2 and 3 with orders 0, 5 and 5 come out as 3, 2, 1.
  std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
    if (a.sortOrder != b.sortOrder) return a.sortOrder > b.sortOrder;
    return a.index > b.index;
  });
  std::vector<Graphic*> out;
  out.reserve(hits.size());
  for (auto& h : hits) out.push_back(h.g);
  return out;
}

SceneObject* EventSystem::RaycastTop(Vector2 point) const {
  auto all = RaycastAll(point);
  return all.empty() ? nullptr : all.front()->GetObject();
}

Vector2 EventSystem::PointerPosition(int id) const {
  auto it = _positions.find(id);
  return it == _positions.end() ? Vector2() : it->second;
}

bool EventSystem::IsPointerDown(int id) const {
  auto it = _pointers.find(id);
  return it != _pointers.end() && it->second.down;
}

bool EventSystem::IsPointerHeld(int id) const {
  for (auto it = _queue.rbegin(); it != _queue.rend(); ++it)
    if (it->pointerId == id && it->kind != Input::Kind::Move) return it->kind == Input::Kind::Press;
  return IsPointerDown(id);
}

namespace {
// The sort order of the root canvas an object draws under (or none).
bool RootSortOrder(SceneObject* o, int& order) {
  for (Transform* t = o ? o->GetTransform() : nullptr; t; t = t->Parent())
    if (Canvas* c = t->GetObject()->GetComponent<Canvas>()) {
      order = c->RootCanvas()->SortOrder();
      return true;
    }
  return false;
}
// Input that comes before anything can take it (the first frames after launch, while the
// interface is still loading) waits this many frames for it rather than being lost.
constexpr int HoldEarlyInputFrames = 600;
}  // namespace

bool EventSystem::Covered(SceneObject* target, Vector2 pos) const {
  int targetOrder = 0, topOrder = 0;
  if (!target || !RootSortOrder(target, targetOrder)) return false;
  SceneObject* top = RaycastTop(pos);
  if (!top || !RootSortOrder(top, topOrder)) return false;
  return topOrder > targetOrder;
}

void EventSystem::EndPress(PointerEventData& d) {
  if (d.dragging)
    if (SceneObject* dragged = d.pointerDrag.Get()) ExecuteEvents::Execute(dragged, d, ExecuteEvents::endDragHandler);
  d.dragging = false;
  d.eligibleForClick = false;
  d.pointerPress.Reset();
  d.rawPointerPress.Reset();
  d.pointerDrag.Reset();
}

void EventSystem::Cancel(PointerState& p) {
  PointerEventData& d = p.data;
  if (SceneObject* pressed = d.pointerPress.Get()) ExecuteEvents::Execute(pressed, d, ExecuteEvents::pointerUpHandler);
  EndPress(d);
}

void EventSystem::ProcessInput() {
  // A press with nothing to take it yet: it waits (in order, with what follows) for the
  // interface to come. A pointer that only moves is not held back.
  const bool pressQueued = std::any_of(_queue.begin(), _queue.end(),
                                       [](const Input& in) { return in.kind == Input::Kind::Press; });
  if (pressQueued && _earlyFrames < HoldEarlyInputFrames && !Engine::Current().FindFirstActive<Canvas>()) {
    ++_earlyFrames;
    return;
  }
  _earlyFrames = HoldEarlyInputFrames;
  // A finger held still under a panel that has just come up is let go of too.
  for (auto& [id, p] : _pointers)
    if (p.down && Covered(p.data.pointerPress ? p.data.pointerPress.Get() : p.data.pointerDrag.Get(),
                          p.data.pressPosition))
      Cancel(p);
  // Input queued by handlers waits for the next frame.
  std::vector<Input> batch;
  batch.swap(_queue);
  if (_tap) _tap(batch);
  for (const Input& in : batch) {
    PointerState& p = _pointers[in.pointerId];
    switch (in.kind) {
      case Input::Kind::Press:
        if (p.down) HandleRelease(p, in.position);
        HandlePress(p, in.position, in.pointerId);
        break;
      case Input::Kind::Move:
        HandleMove(p, in.position);
        break;
      case Input::Kind::Release:
        if (p.down) HandleRelease(p, in.position);
        break;
    }
    _positions[in.pointerId] = in.position;
  }
}

void EventSystem::HandlePress(PointerState& p, Vector2 pos, int id) {
  // Starts from a blank state, so nothing from an earlier press, such as a drag target, carries
  // over.
  p = PointerState();
  p.down = true;
  p.lastDragPosition = pos;
  PointerEventData& d = p.data;
  d = PointerEventData(this);
  d.pointerId = id;
  d.position = pos;
  d.pressPosition = pos;
  d.eligibleForClick = true;
  SceneObject* hit = RaycastTop(pos);
  d.pointerEnter.Reset(hit);
  d.rawPointerPress.Reset(hit);
  // A press on empty space leaves the pointer down without targets, so later moves drag nothing.
  if (!hit) return;
  SceneObject* pressed = ExecuteEvents::ExecuteHierarchy(hit, d, ExecuteEvents::pointerDownHandler);
  // A control that only clicks still counts as pressed.
  if (!pressed) pressed = ExecuteEvents::GetEventHandler<IPointerClickHandler>(hit);
  d.pointerPress.Reset(pressed);
  // Looked up separately from the pressed object, so a button inside a draggable area can take the
  // press while the area takes the drag.
  d.pointerDrag.Reset(ExecuteEvents::GetEventHandler<IDragHandler>(hit));
}

void EventSystem::HandleMove(PointerState& p, Vector2 pos) {
  PointerEventData& d = p.data;
  d.position = pos;
  if (!p.down || !d.pointerDrag) return;
  // A panel has come up over where the finger went down: it takes the touch from here on.
  // (Judged where the press began, so that dragging across a button never ends a drag.)
  if (Covered(d.pointerDrag.Get(), d.pressPosition)) {
    Cancel(p);
    return;
  }
  if (!d.dragging) {
    if ((pos - d.pressPosition).SqrMagnitude() < _dragThreshold * _dragThreshold) return;
    d.dragging = true;
    d.eligibleForClick = false;
    d.delta = Vector2();
    ExecuteEvents::Execute(d.pointerDrag.Get(), d, ExecuteEvents::beginDragHandler);
  }
  Vector2 delta = pos - p.lastDragPosition;
  if (delta.x == 0 && delta.y == 0) return;
  d.delta = delta;
  p.lastDragPosition = pos;
  if (SceneObject* target = d.pointerDrag.Get()) ExecuteEvents::Execute(target, d, ExecuteEvents::dragHandler);
}

void EventSystem::HandleRelease(PointerState& p, Vector2 pos) {
  PointerEventData& d = p.data;
  if (!(pos.x == d.position.x && pos.y == d.position.y)) HandleMove(p, pos);
  d.position = pos;
  p.down = false;
  if (SceneObject* pressed = d.pointerPress.Get()) ExecuteEvents::Execute(pressed, d, ExecuteEvents::pointerUpHandler);
  SceneObject* hit = RaycastTop(pos);
  d.pointerEnter.Reset(hit);
  SceneObject* clickTarget = ExecuteEvents::GetEventHandler<IPointerClickHandler>(hit);
  if (d.eligibleForClick && clickTarget && d.pointerPress.Get() == clickTarget) {
    d.clickCount = 1;
    ExecuteEvents::Execute(clickTarget, d, ExecuteEvents::pointerClickHandler);
  }
  EndPress(d);
}

void Pointer::Press(Vector2 position, int id) {
  EventSystem::Current()->Enqueue({EventSystem::Input::Kind::Press, position, id});
}
void Pointer::Move(Vector2 position, int id) {
  EventSystem::Current()->Enqueue({EventSystem::Input::Kind::Move, position, id});
}
void Pointer::Release(Vector2 position, int id) {
  EventSystem::Current()->Enqueue({EventSystem::Input::Kind::Release, position, id});
}
Vector2 Pointer::Position(int id) { return EventSystem::Current()->PointerPosition(id); }
bool Pointer::IsDown(int id) { return EventSystem::Current()->IsPointerDown(id); }
bool Pointer::IsHeld(int id) { return EventSystem::Current()->IsPointerHeld(id); }
