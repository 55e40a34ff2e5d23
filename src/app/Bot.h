#pragma once
// The self-playing player. It plays only through the pointer, as a finger would: a tap
// starts a level, a press on the play surface starts the aim ray, drags turn the camera onto
// an item until the gun has taken it, then onto an enemy (leading it), and lifting the finger
// throws. Panels are closed by tapping their closing control. The scene is read only to
// decide where to look and when to let go.
//
// In idle mode it taps to start each level and then does nothing, so the enemies arrive and
// the level is lost; it still closes the panels.
//
// Its skill (BotSkill) limits it the way a hand and an eye are limited: it waits a reaction
// time before acting on something new and a choice time before each target, drags no faster
// than a finger, scatters each throw by an angle, sometimes lets go before the take is done,
// and sometimes looks only at what is in view. Its chance draws come from a generator of its
// own, seeded from the run's seed, so the game's shared generator sees no extra draws.

#include <cstdint>
#include <map>
#include <random>
#include <string>

#include "BotSkill.h"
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
  Bot(GameOptions::BotMode mode, const BotSkill& skill, uint64_t seed, LevelTracker& tracker);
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
  // inViewOnly: only what lies near the line of sight counts.
  // The item to take next: the nearest in reach, else, when none is, one farther off.
  TakeableObject* ChooseItem(Vector3 eye, Vector2 view, bool inViewOnly);
  TakeableObject* ChooseItemWithin(Vector3 eye, Vector2 view, bool inViewOnly, float reach);
  Enemy* ChooseEnemy(Vector3 eye, Vector2 view, TakeableObject* held, bool inViewOnly);
  // Nothing but the target, a trigger, an item or breakable scenery lies between.
  bool ThrowLineOpen(Vector3 from, Vector3 to, TakeableObject* held, Enemy* target) const;
  // Free, ready to choose the next item after `delay` seconds.
  void BecomeFree(double delay);
  // The longest drag of one frame, in pixels.
  float DragStep() const;
  double Chance();
  float Gaussian();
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
  BotSkill _skill;
  std::mt19937_64 _random;
  LevelTracker& _tracker;
  // Nothing is done before this time (reaction and choice).
  double _readyAt = 0;
  // The player looks around for this choice (else only at what is in view).
  bool _lookAround = true;
  double _nothingNearSince = -1;  // since when no item has been in reach (-1: one is)
  bool _enemyChosen = false;
  // This throw's miss, in degrees of (pitch, yaw).
  Vector2 _aimOffset;
  double _frameTime = 1.0 / 60;
  double _lastUpdate = -1;
  bool _takeSeen = false;
  bool _takeDone = false;
  double _letGoAt = -1;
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
