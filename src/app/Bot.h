#pragma once
// The self-playing player. It plays only through the pointer, as a finger would: a tap
// starts a level, a press on the play surface starts the aim ray, drags turn the camera onto
// an item until the gun has taken it, then onto an enemy (leading it), and lifting the finger
// throws. Panels are closed by tapping their closing control. The scene is read only to
// decide where to look and when to let go.
//
// In idle mode it taps to start each level and then does nothing, so the enemies arrive and
// the level is lost; it still closes the panels.

#include <map>
#include <string>

#include "GameOptions.h"
#include "platform/core/Ref.h"
#include "platform/math/Math.h"

class Camera;
class CameraRotator;
class Enemy;
class LevelTracker;
class Taker;
class TakeableObject;

class Bot {
 public:
  Bot(GameOptions::BotMode mode, LevelTracker& tracker);
  // Before each frame: queues this frame's pointer input.
  void Update();

 private:
  enum class State { Free, Tapping, AimItem, AimEnemy, Cooldown, ClickRelease };

  void Press(Vector2 p);
  void MoveTo(Vector2 p);
  void Release();
  void ResetForLevel();
  bool HandlePanels();
  void Play(Taker& taker, CameraRotator& rotator, Camera& camera);
  TakeableObject* ChooseItem(Vector3 eye, Vector2 view);
  Enemy* ChooseEnemy(Vector3 eye, TakeableObject* held);
  // Drags the view towards (pitch, yaw) in degrees; true once it is there.
  bool TurnTowards(CameraRotator& rotator, Vector2 target, float tolerance, float maxStep = 70.0f);
  // The view (pitch, yaw) in which a throw of `held` from where it is goes through `target`.
  Vector2 ThrowView(Vector3 eye, Vector3 target, TakeableObject* held, float& miss) const;
  // The point on the enemy to aim at, led by the time the item needs to get there.
  Vector3 LeadPoint(Enemy* enemy, Vector3 from, float speed) const;
  // Finds a press position on the play surface from which a drag of `plannedDrag` stays on
  // screen as far as it can.
  Vector2 PressPosition(Vector2 plannedDrag) const;

  GameOptions::BotMode _mode;
  LevelTracker& _tracker;
  State _state = State::Free;
  int _serial = -1;
  bool _tapped = false;
  bool _down = false;
  Vector2 _pointer;
  double _stateTime = 0;
  double _panelSeen = -1;
  // Degrees of view per pixel of drag, learnt from how the view answers.
  float _gain = 0.15f;
  Vector2 _pressView;
  Vector2 _dragSincePress;
  Ref<TakeableObject> _item;
  Ref<Enemy> _enemy;
  std::map<const TakeableObject*, double> _skipItemUntil;
};
