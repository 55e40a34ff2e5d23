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
// and sometimes looks only at what is on screen.
//
// It sees what the screen shows (BotSight): the real camera's view at the run's screen size,
// less what the gun model and scenery hide, and it notices a thing only once it has been on
// screen for its reaction time. Enemies outside the view it learns of only through the marks
// at the screen's edge; with nothing to go on it turns to look around, as a player does.
// Its chance draws come from a generator of its
// own, seeded from the run's seed, so the game's shared generator sees no extra draws.

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "BotSight.h"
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
  enum class State { Free, Tapping, Search, AimItem, AimEnemy, Cooldown, ClickRelease };

  void Press(Vector2 p);
  void MoveTo(Vector2 p);
  void Release();
  void ResetForLevel();
  bool HandlePanels();
  void Play(Taker& taker, CameraRotator& rotator, Camera& camera);
  // One look at the scene: what is on screen now, and the marks of enemies outside it.
  void Look(Taker& taker, Camera& camera);
  // Turns the view on along the look-around sweep; `holding`: the finger may not lift (a lift
  // would throw), else it lifts and presses again between sweeps.
  void SearchAround(CameraRotator& rotator, Vector2 view, bool holding);
  // Holding an item with no enemy known: turns to the most urgent mark at the screen's edge,
  // else looks around while any enemy lives.
  void LookForEnemy(CameraRotator& rotator, Vector2 view);
  // With no enemy in sight nor marked, yet some alive: where a player would throw all the
  // same. The place an enemy was last seen (it went behind something), else breakable
  // scenery on screen (what may hide one). False when there is neither.
  bool GuessTarget(const Camera& camera, Vector3& at) const;
  // Some mark at the screen's edge is clearly more urgent than this enemy in view.
  bool MarkedMoreUrgent(Enemy* known, Vector3 eye) const;
  // inViewOnly: only what is on screen now counts, not what was seen before.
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
  BotSight _sight;
  std::vector<ThreatHint> _threats;
  bool _anyEnemy = false;          // some enemy of the level lives (the level is not won yet)
  bool _enemyInSight = false;      // some living enemy is on screen, noticed or not yet
  bool _unnoticedInSight = false;  // some living enemy is on screen and not noticed yet
  // Turning towards a mark: since when the view has not moved, and until when it turns the
  // other way.
  double _markStillSince = 0;
  double _markFlipUntil = 0;
  double _markTurnAt = -1;
  Vector2 _markLastView;
  float _viewWidth = 36;  // degrees the screen shows from side to side
  // The view the level started with, and the sweep of looking around from it.
  Vector2 _restView;
  bool _restKnown = false;
  int _searchStep = 0;
  double _searchStepSince = 0;
  double _searchMovedAt = 0;
  Vector2 _searchLastView;
  bool _searchPress = false;  // the next sweep starts with a fresh press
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
