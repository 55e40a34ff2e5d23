#include "grab/Taker.h"

#include <cmath>

#include "foundation/ILevelManager.h"
#include "foundation/SlicedProgressBar.h"
#include "grab/CameraRotator.h"
#include "grab/GunScope.h"
#include "grab/Loadout.h"
#include "grab/TakeableObject.h"
#include "grab/ThrowRule.h"
#include "grab/Weapon.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Camera.h"
#include "platform/ui/RectTransform.h"
#include "services/CameraService.h"
#include "services/VibrationService.h"

namespace {
// The held position, in the base camera's viewport: left of the centre and low, clear of the
// gun at the right and of the lane ahead, near enough to stay above the ground when the view
// looks down, and far enough out that at the steepest pitch of a tall phone even a barrel
// stays clear of the tower's front edge (touching it, the throw would end on the tower).
constexpr float HeldViewportX = 0.3f;
constexpr float HeldViewportY = 0.3f;
constexpr float HeldDepth = 3.5f;
// The bar counts as full from here: the item starts to follow before the take completes.
constexpr float FollowFromProgress = 0.99f;
constexpr float MissBeamLength = 1000;
// Rays through each of two circles inside the crosshair's ring, beside the centre ray.
constexpr int RingRays = 8;
// The layer that default ray casts skip.
constexpr int IgnoreRaycastLayer = 2;

// The item on the object, unless it is on its way out from a throw.
TakeableObject* Takeable(SceneObject* o) {
  TakeableObject* item = o ? o->GetComponent<TakeableObject>() : nullptr;
  return item && !item->InFlight() ? item : nullptr;
}
}  // namespace

void Taker::Reflect(TypeBuilder<Taker>& t) {
  t.Field("_followSpeed", &Taker::_followSpeed)
      .Field("_weapon", &Taker::_weapon)
      .Field("_text", &Taker::_text)
      .Required()
      .Method("StartLevel", &Taker::StartLevel)
      .Method("ResetTakenData", &Taker::ResetTakenData);
}

// ---------------------------------------------------------------------------------------------
// Level start

void Taker::Init(std::weak_ptr<ILevelManager> level) {
  if (_text)
    _text->SetActive(true);
  else
    Log::Error("Taker on " + GetObject()->Path() +
               ": _text: no start hint set; only the tap-to-start panel can start the level");
  // A new level, or the same one again: the view starts straight ahead.
  if (CameraService* cameras = CameraService::Instance())
    if (Camera* camera = cameras->Main())
      if (CameraRotator* rotator = camera->GetComponent<CameraRotator>()) rotator->ResetAim();
  _level = std::move(level);
  _levelHanded = true;
  if (_level.expired())
    Log::Error("Taker on " + GetObject()->Path() + ": no level state handed over; the level cannot start");
  // The player tapped to start while the level was still loading: it starts now.
  if (_startWhenLoaded)
    if (std::shared_ptr<ILevelManager> loaded = _level.lock()) {
      _startWhenLoaded = false;
      if (_text) _text->SetActive(false);
      loaded->Start();
    }
}

void Taker::StartLevel() {
  const std::string where = "Taker on " + GetObject()->Path() + ": ";
  // Started: the hint goes, so the press that follows a start elsewhere does not start again.
  if (_text) _text->SetActive(false);
  CameraService* cameras = CameraService::Instance();
  Camera* camera = cameras ? cameras->Main() : nullptr;
  _cameraRotator.Reset(camera ? camera->GetComponent<CameraRotator>() : nullptr);
  if (!camera)
    Log::Error(where + "no base camera registered; the aim ray has no eye");
  else if (!_cameraRotator)
    Log::Error(where + "the base camera " + camera->GetObject()->Path() + " has no CameraRotator");

  _weapon.Reset(Engine::Current().FindFirstActive<Weapon>());
  if (!_weapon) Log::Error(where + "no active Weapon among the loaded scenes");

  // A tap before the first level has finished loading (the first tap after launch) starts it
  // once it has.
  if (std::shared_ptr<ILevelManager> level = _level.lock())
    level->Start();
  else if (!_levelHanded)
    _startWhenLoaded = true;
  else
    Log::Error(where + "no level state (no level has finished loading); the level is not started");

  _heldMarker.Reset(Engine::Current().FindFirstActive<ItemPosTag>());
  if (!_heldMarker)
    Log::Error(where + "no active ItemPosTag among the loaded scenes; a taken item stays where it is");
  else if (camera)
    _heldMarker->GetTransform()->SetPosition(camera->ViewportToWorldPoint({HeldViewportX, HeldViewportY, HeldDepth}));
}

Vector3 Taker::GetTakenPosition() const { return _heldMarker->GetTransform()->Position(); }

// ---------------------------------------------------------------------------------------------
// Pointer handling

void Taker::OnPointerDown(PointerEventData&) { Press(); }
void Taker::OnPointerUp(PointerEventData&) { Release(); }
void Taker::OnDrag(PointerEventData& eventData) { Drag(eventData.delta); }

void Taker::Press() {
  if (_text && _text->ActiveInHierarchy()) {
    _text->SetActive(false);
    StartLevel();
  }
  // The view stays where the finger holds it; it eases back to rest only once let go.
  if (_cameraRotator) _cameraRotator->SetHeld(true);
  if (!CanAim()) return;
  ScopeBar()->SetValue(0);
  StopRoutine(_updateRay);
  // A take of no time completes inside the ray's first step, before its handle is kept here;
  // the aim ray stops with every completed take.
  const int completedTakes = _completedTakes;
  _updateRay = StartRoutine(UpdateRayX());
  if (_completedTakes != completedTakes) StopRoutine(_updateRay);
}

void Taker::Release() {
  if (_cameraRotator) _cameraRotator->SetHeld(false);
  TryToThrow();
  StopRoutine(_timeTakeCor);
  _takenObject.Reset();
  StopRoutine(_updateRay);
  if (_weapon && _weapon->Beam()) _weapon->StopShooting();
  if (GunScope* scope = Scope()) {
    scope->SetNotTaken();
    if (SlicedProgressBar* bar = scope->ProgressBar()) bar->SetValue(0);
  }
}

void Taker::Drag(Vector2 moveDelta) {
  if (!_cameraRotator) {
    // Drags come many a second: say it once until a rotator turns up.
    if (!_reportedNoRotatorForDrag)
      Log::Warning("Taker on " + GetObject()->Path() + ": a drag before the level has started turns no camera");
    _reportedNoRotatorForDrag = true;
    return;
  }
  _reportedNoRotatorForDrag = false;
  _cameraRotator->UpdateRotation({moveDelta.x, moveDelta.y, 0});
}

void Taker::ResetTakenData() {
  Release();
  SetLastTakenObject(nullptr);
  _takenObject.Reset();
}

// ---------------------------------------------------------------------------------------------
// Aiming and taking

GunScope* Taker::Scope() const { return _weapon ? _weapon->Scope() : nullptr; }

SlicedProgressBar* Taker::ScopeBar() const {
  GunScope* scope = Scope();
  return scope ? scope->ProgressBar() : nullptr;
}

bool Taker::CanAim() {
  const char* missing = nullptr;
  if (!_cameraRotator)
    missing = "no camera rotator";
  else if (!_weapon)
    missing = "no weapon";
  else if (!_weapon->Beam())
    missing = "the weapon has no beam yet";
  else if (!ScopeBar())
    missing = "the weapon has no crosshair with a progress bar";
  if (!missing) return true;
  Log::Error("Taker on " + GetObject()->Path() + ": " + missing + "; the press aims at nothing");
  return false;
}

Routine Taker::UpdateRayX() {
  for (;;) {
    FindObjectToTake();
    co_await NextFrame();
  }
}

void Taker::FindObjectToTake() {
  // What the press found may have gone with its scene since.
  if (!_cameraRotator || !_weapon || !_weapon->Beam() || !ScopeBar()) return;
  const Transform* eye = _cameraRotator->GetTransform();
  const Vector3 origin = eye->Position();
  const Vector3 direction = eye->Forward();
  RaycastHit hit;
  if (!Physics::Raycast(origin, direction, hit)) {
    // A take in progress goes on: looking at the sky does not cancel it.
    _weapon->ShootAt(origin + direction * MissBeamLength);
    Scope()->SetNotTaken();
    return;
  }
  _weapon->ShootAt(hit.point);
  SceneObject* target = ItemInRing(hit.transform ? hit.transform->GetObject() : nullptr);
  if (_takenObject && target == _takenObject->GetObject()) return;
  // Once the bar is full the item already follows the held position and leaves the line of
  // sight in the steps before the completion runs; what the ray finds behind it then must not
  // drop a take that has in effect completed.
  if (_takenObject && ScopeBar()->CurrentProgressValue() >= FollowFromProgress) return;
  StopRoutine(_timeTakeCor);
  _takenObject.Reset();
  ScopeBar()->SetValue(0);
  TryToTakeObject(target);
}

SceneObject* Taker::ItemInRing(SceneObject* centreTarget) const {
  // The whole ring aims, as the player sees it, not only its centre: an item the centre ray
  // just misses but the ring covers is taken (the item in hand is kept first).
  if (Takeable(centreTarget)) return centreTarget;
  const std::optional<RaycastHit> hit =
      RingHit([](SceneObject* o) { return Takeable(o) != nullptr; }, _takenObject ? _takenObject->GetObject() : nullptr);
  return hit ? hit->transform->GetObject() : centreTarget;
}

std::optional<RaycastHit> Taker::RingHit(const std::function<bool(SceneObject*)>& wanted,
                                         const SceneObject* preferred) const {
  Camera* camera = _cameraRotator ? _cameraRotator->GetObject()->GetComponent<Camera>() : nullptr;
  RectTransform* ring = Scope() ? Scope()->GetObject()->GetComponent<RectTransform>() : nullptr;
  if (!camera || !ring) return std::nullopt;
  const Rect r = ring->ScreenRect();
  const Vector2 centre = r.center();
  const float radius = std::fmin(r.width, r.height) * 0.5f;
  std::optional<RaycastHit> found;
  for (float reach : {0.5f, 1.0f})
    for (int i = 0; i < RingRays; ++i) {
      const float a = static_cast<float>(i) * 2 * Mathf::PI / RingRays;
      const Vector2 p = centre + Vector2(std::cos(a), std::sin(a)) * (radius * reach);
      RaycastHit hit;
      if (!Physics::Raycast(camera->ScreenPointToRay({p.x, p.y, 0}), hit) || !hit.transform) continue;
      SceneObject* o = hit.transform->GetObject();
      if (!wanted(o)) continue;
      if (preferred && o == preferred) return hit;
      if (!found) found = hit;
    }
  return found;
}

void Taker::TryToTakeObject(SceneObject* target) {
  TakeableObject* item = Takeable(target);
  if (!item) {
    Scope()->SetNotTaken();
    return;
  }
  _takenObject.Reset(item);
  Scope()->SetTaken();
  SetLastTakenObject(item);
  StopRoutine(_timeTakeCor);
  _taking = true;
  _timeTakeCor = StartRoutine(StartTake(Loadout::TakeTime(item->TakeTime()), [this] { CompleteTake(); }));
}

Routine Taker::StartTake(float totalTime, std::function<void()> onCompleted) {
  float elapsed = 0;
  // Written as "not less than" so that a take time of 0 or below completes at once.
  while (!(elapsed >= totalTime)) {
    elapsed += Time::DeltaTime();
    if (SlicedProgressBar* bar = ScopeBar()) bar->SetValue(elapsed / totalTime);
    co_await NextFrame();
  }
  if (onCompleted) onCompleted();
}

void Taker::CompleteTake() {
  ++_completedTakes;
  _taking = false;
  TakeableObject* item = _takenObject.Get();
  if (item) item->Take();
  StopRoutine(_updateRay);
  if (_weapon && _weapon->Beam()) _weapon->StopShooting();
  Pop();
  if (item) TakeCompleted.Invoke(item);
}

// ---------------------------------------------------------------------------------------------
// Holding and throwing

void Taker::PhysicsUpdate() {
  TakeableObject* item = _takenObject.Get();
  if (!item) return;
  SlicedProgressBar* bar = ScopeBar();
  if (!bar || bar->CurrentProgressValue() < FollowFromProgress) return;
  RigidBody* body = item->GetRigidbody();
  if (!body || !_heldMarker) return;
  const Vector3 position = item->GetTransform()->Position();
  body->MovePosition(Vector3::Lerp(position, GetTakenPosition(), _followSpeed * Time::FixedDeltaTime()));
}

bool Taker::TryToThrow() {
  TakeableObject* item = _takenObject.Get();
  if (!item || _taking) return false;
  if (!_cameraRotator) return false;
  const Vector3 target = ThrowTarget()->point;
  item->Throw((target - item->GetTransform()->Position()).Normalized());
  Pop();
  Thrown.Invoke(item);
  return true;
}

std::optional<Taker::ThrowGoal> Taker::ThrowTarget() {
  TakeableObject* item = _takenObject.Get();
  if (!item || _taking || !_cameraRotator) return std::nullopt;
  const Transform* eye = _cameraRotator->GetTransform();
  const Vector3 origin = eye->Position();
  const Vector3 direction = eye->Forward();

  // The throw ray passes through the item's own object (not its children).
  SceneObject* itemObject = item->GetObject();
  const int layer = itemObject->Layer();
  itemObject->SetLayer(IgnoreRaycastLayer);
  RaycastHit hit;
  std::optional<Vector3> hitPoint;
  float hitDistance = Physics::Infinity;
  // The enemy the throw goes at, if any: met by the centre or by the ring.
  std::optional<RaycastHit> enemy;
  if (Physics::Raycast(origin, direction, hit)) {
    hitPoint = hit.point;
    hitDistance = hit.distance;
    if (ThrowRule::TargetOf(hit).aimedAtWhenNear) enemy = hit;
  }
  // The ring aims, as the player sees it: an enemy the centre ray just misses but the ring
  // covers is what the item goes at, not the ground or the sky behind it. What the centre
  // meets in front of it (a wall, a pane, the ground at its feet) stays the aim.
  if (!enemy)
    if (std::optional<RaycastHit> ringHit = RingHit(ThrowRule::AimedAtWhenNear))
      if (ringHit->distance < hitDistance) enemy = ringHit;
  if (enemy) {
    // Where it will be when the item gets there: an enemy running across the lane is hit
    // where the ring is on it, not a body's width behind.
    hitPoint = ThrowRule::Lead(ThrowRule::TargetOf(*enemy).point, *enemy, item->GetTransform()->Position(),
                               item->ThrowSpeed());
  }
  const bool atEnemy = enemy.has_value();
  itemObject->SetLayer(layer);
  return ThrowGoal{ThrowRule::Target(origin, direction, hitPoint, atEnemy), atEnemy};
}

void Taker::SetLastTakenObject(TakeableObject* t) { _lastTakenObject.Reset(t); }

void Taker::Pop() {
  if (VibrationService* vibration = VibrationService::Instance()) vibration->Pop();
}
