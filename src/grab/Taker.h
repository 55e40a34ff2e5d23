#pragma once
// The player's whole input to a level, on a surface over the play area. While the pointer is
// held, an aim ray along the camera's line of sight looks for an item every frame; an item on
// it is taken over its take time while the crosshair's bar fills, then follows the held
// position every physics step; releasing the pointer throws it along the line of sight.
// Dragging turns the camera. The level loader hands it each level's state, which it starts on
// the first press.
//
// Derived states: Idle (no press, no item), Aiming (press held, no item), Taking (an item and
// a take in progress), Holding (an item whose take has completed).

#include <functional>
#include <memory>
#include <optional>

#include "grab/ItemPosTag.h"
#include "platform/core/Event.h"
#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/Physics.h"
#include "platform/ui/PointerEvents.h"

class CameraRotator;
class GunScope;
class ILevelManager;
class SlicedProgressBar;
class TakeableObject;
class Weapon;

class Taker : public Behaviour, public IPointerDownHandler, public IPointerUpHandler, public IDragHandler {
 public:
  static void Reflect(TypeBuilder<Taker>& t);

  // A level scene has finished loading: shows the start hint and keeps the level's state, which
  // its owner (the level loader) holds for as long as that level is loaded.
  void Init(std::weak_ptr<ILevelManager> level);
  // Finds the camera rotator, weapon and held-position marker anew, starts the level (or, while
  // the level is still loading, starts it once loaded) and places the marker. Not guarded
  // against repetition.
  void StartLevel();
  // A release (a held item is thrown), then forgets the last taken item too.
  void ResetTakenData();

  TakeableObject* CurrentTakenObject() const { return _takenObject.Get(); }
  // The start hint shown from a level's load until it starts (none when not set).
  SceneObject* StartHint() const { return _text.Get(); }
  TakeableObject* LastTakenObject() const { return _lastTakenObject.Get(); }
  // An item whose take has completed is held.
  bool Holding() const { return _takenObject && !_taking; }
  // Whether the level has a held-position marker; without one a taken item stays put.
  bool HasTakenPosition() const { return static_cast<bool>(_heldMarker); }
  // The world position of the held-position marker, read anew at every call.
  Vector3 GetTakenPosition() const;

  // Press, release and drag of the event system on this object's surface.
  void OnPointerDown(PointerEventData& eventData) override;
  void OnPointerUp(PointerEventData& eventData) override;
  void OnDrag(PointerEventData& eventData) override;

  // Holding: a taken item closes in on the held position.
  void PhysicsUpdate() override;

  // Where letting go now would send the held item (none while nothing is held): the throw
  // flies straight at its point, at an enemy when the ring is on one. The aiming aid draws
  // its line there; the lesson says "let go" by it.
  struct ThrowGoal {
    Vector3 point;
    bool atEnemy = false;
  };
  std::optional<ThrowGoal> ThrowTarget();

  // A take has completed: the item is held.
  Event<TakeableObject*> TakeCompleted;
  // A held item has been thrown, by whoever works the pointer.
  Event<TakeableObject*> Thrown;

 private:
  void Press();
  void Release();
  void Drag(Vector2 moveDelta);

  void FindObjectToTake();
  // The centre ray's target if it is an item, else an item under the crosshair's ring.
  SceneObject* ItemInRing(SceneObject* centreTarget) const;
  // The first hit of the rays through the crosshair's ring (beside the centre ray, the inner
  // circle first) on something `wanted`; a hit on `preferred` wins over the others.
  std::optional<RaycastHit> RingHit(const std::function<bool(SceneObject*)>& wanted,
                                    const SceneObject* preferred = nullptr) const;
  void TryToTakeObject(SceneObject* target);
  void CompleteTake();
  bool TryToThrow();
  Routine UpdateRayX();
  Routine StartTake(float totalTime, std::function<void()> onCompleted);

  GunScope* Scope() const;
  SlicedProgressBar* ScopeBar() const;
  // Whether the aim ray has what it needs; logs what is missing otherwise.
  bool CanAim();
  void Pop();
  void SetLastTakenObject(TakeableObject* t);

  Ref<TakeableObject> _lastTakenObject;
  float _followSpeed = 10;
  RoutineHandle _timeTakeCor;
  RoutineHandle _updateRay;
  Ref<TakeableObject> _takenObject;
  Ref<Weapon> _weapon;
  Ref<SceneObject> _text;
  Ref<CameraRotator> _cameraRotator;
  // The loaded level's state; none before the first load and once its level is dropped.
  std::weak_ptr<ILevelManager> _level;
  bool _taking = false;
  // The held-position marker.
  Ref<ItemPosTag> _heldMarker;
  bool _reportedNoRotatorForDrag = false;
  bool _startWhenLoaded = false;
  bool _levelHanded = false;
  int _completedTakes = 0;
};
