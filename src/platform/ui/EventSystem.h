#pragma once
// The pointer event system. Pointer input (from the window, the bot or a test) is queued
// through Pointer and delivered in the frame's input step: a press goes to the topmost
// element under the pointer that takes pointer input, a release to the element that took
// the press, drags to the element that handles them, and a click when press and release
// land on the same element without a drag in between.
//
// "Takes pointer input": an active, enabled Graphic with raycastTarget set, under an
// enabled canvas, with no canvas group above it that stops blocking raycasts. Topmost: the
// highest root-canvas sort order, then the one drawn last (later in the hierarchy).
//
// A press or drag whose target a higher canvas has come to cover, where the press began,
// since (a panel over the view) is cancelled: the target gets its release and the rest of that touch goes nowhere.
// Input that comes before any canvas exists waits for one.

#include <functional>
#include <map>
#include <vector>

#include "platform/core/EngineSystem.h"
#include "platform/ui/PointerEvents.h"

class Graphic;

class EventSystem : public EngineSystem {
 public:
  // The engine's event system (made on first use).
  static EventSystem* Current();

  struct Input {
    enum class Kind { Press, Move, Release } kind;
    Vector2 position;
    int pointerId = 0;
  };
  void Enqueue(const Input& input) { _queue.push_back(input); }
  // Drops the input queued so far, undelivered (a test that takes the pointer away from
  // whoever plays).
  void DropQueuedInput() { _queue.clear(); }

  // Sees each frame's input just before it is delivered, and may change it: a recording keeps
  // it, a replay puts its own in its place. None by default.
  using InputTap = std::function<void(std::vector<Input>&)>;
  void SetInputTap(InputTap tap) { _tap = std::move(tap); }

  // Pixels a press must move before it becomes a drag.
  float DragThreshold() const { return _dragThreshold; }
  void SetDragThreshold(float px) { _dragThreshold = px < 0 ? 0 : px; }

  // Graphics under a screen point that take pointer input, topmost first.
  std::vector<Graphic*> RaycastAll(Vector2 screenPoint) const;
  // The object of the topmost one, or none.
  SceneObject* RaycastTop(Vector2 screenPoint) const;

  Vector2 PointerPosition(int pointerId = 0) const;
  // As of the last delivered input.
  bool IsPointerDown(int pointerId = 0) const;
  // As of the last queued input: what a window, feeding the queue, takes as held.
  bool IsPointerHeld(int pointerId = 0) const;

  void ProcessInput() override;
  int Order() const override { return -10; }

 private:
  struct PointerState {
    PointerEventData data;
    bool down = false;
    Vector2 lastDragPosition;
  };
  void HandlePress(PointerState& p, Vector2 pos, int id);
  void HandleMove(PointerState& p, Vector2 pos);
  void HandleRelease(PointerState& p, Vector2 pos);
  // Whether the topmost element at the point draws under a higher root canvas than the target.
  bool Covered(SceneObject* target, Vector2 pos) const;
  // The end of every press, released or cancelled: a drag in progress ends, nothing stays pressed.
  static void EndPress(PointerEventData& d);
  void Cancel(PointerState& p);

  std::vector<Input> _queue;
  InputTap _tap;
  std::map<int, PointerState> _pointers;
  std::map<int, Vector2> _positions;
  float _dragThreshold = 10;
  int _earlyFrames = 0;
};

// The pointer input queue. Positions are screen pixels, origin at the bottom left.
class Pointer {
 public:
  static void Press(Vector2 position, int pointerId = 0);
  static void Move(Vector2 position, int pointerId = 0);
  static void Release(Vector2 position, int pointerId = 0);
  // As of the last delivered input.
  static Vector2 Position(int pointerId = 0);
  static bool IsDown(int pointerId = 0);
  // Counting input still queued: the press the window has passed on and not yet released.
  static bool IsHeld(int pointerId = 0);
};
