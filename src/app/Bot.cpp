#include "Bot.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "LevelTracker.h"
#include "enemies/DestroyableEntity.h"
#include "enemies/Enemy.h"
#include "enemies/RagdollEntity.h"
#include "grab/CameraRotator.h"
#include "grab/Loadout.h"
#include "grab/TakeableObject.h"
#include "grab/Taker.h"
#include "grab/ThrowRule.h"
#include "platform/core/Engine.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Camera.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"
#include "services/CameraService.h"
#include "ui/BaseGameOverPanel.h"

namespace {

// How far off a player looks for items first, and how long, finding none there, before
// looking further.
constexpr float ItemReach = 40.0f;
constexpr double LookFurtherAfter = 8.0;
constexpr double AimItemTimeout = 3.0;
constexpr double AimEnemyTimeout = 6.0;
constexpr double SkipItemFor = 4.0;
// Looking this far up, the aim ray meets nothing.
constexpr float SkyPitch = -20.0f;
// Where a player lifts the view once the gun has an item: the held position is then clear of
// the ground and the tower. At most this many degrees a frame.
constexpr float LiftPitch = 8.0f;
constexpr float LiftStep = 1.5f;
// How long an enemy that leaves the screen stays known: a glance away and back, a body
// passing in front of it. Past that only the mark at the screen's edge tells of it.
constexpr double EnemyMemory = 1.0;
// Looking around: the views a player sweeps between, from where the level started, as
// (pitch, yaw) offsets in degrees: along the ground to either side, then wider and behind.
constexpr float SearchViews[][2] = {{0, -60}, {0, 60}, {-8, -120}, {-8, 120}, {-8, 180}, {0, 0}};
constexpr int SearchViewCount = static_cast<int>(sizeof SearchViews / sizeof SearchViews[0]);
// A sweep is slow enough that what passes across the screen stays on it for the reaction
// time and this much more, and never slower than the floor (degrees a second).
constexpr double SearchDwell = 0.3;
constexpr float SearchSlowest = 30.0f;
// A sweep is left for the next when the view has not moved for this long (a turn limit) or
// after this long in all.
constexpr double SearchStuckAfter = 0.4;
constexpr double SearchStepLimit = 8.0;
// A mark at the screen's edge this much more urgent than the nearest enemy in view is seen
// to first.
constexpr float MarkPreferredBy = 0.1f;
// Turning towards a mark whose view has not moved for this long turns the other way, for
// this long.
constexpr double MarkStuckAfter = 0.3;
constexpr double MarkFlipFor = 3.0;
// How far ahead of the view, in degrees, a turn towards a mark at the screen's edge aims.
constexpr float ThreatTurn = 25.0f;
// The drag of one frame when the skill sets no finger speed.
constexpr float MachineDragStep = 70.0f;

double Now() { return Time::TimeSinceStart(); }

// (pitch, yaw) in degrees of a direction, in the rotator's plain angles.
Vector2 ViewOf(Vector3 d) {
  float flat = std::sqrt(d.x * d.x + d.z * d.z);
  return {-std::atan2(d.y, flat) * Mathf::Rad2Deg, std::atan2(d.x, d.z) * Mathf::Rad2Deg};
}

Vector3 CentreOf(TakeableObject* item) {
  if (Collider* c = item->GetCollider()) return c->GetBounds().center;
  return item->GetTransform()->Position();
}

bool IsHeld(Taker& taker, TakeableObject* item) {
  if (!item || taker.CurrentTakenObject() != item || !taker.HasTakenPosition()) return false;
  RigidBody* body = item->GetRigidbody();
  if (!body || body->UseGravity()) return false;
  return Vector3::Distance(item->GetTransform()->Position(), taker.GetTakenPosition()) < 1.0f;
}

bool Alive(const LevelTracker& tracker, Enemy* e) {
  if (!e || !e->GetObject()->ActiveInHierarchy() || tracker.IsDead(e)) return false;
  RagdollEntity* r = e->Ragdoll();
  return !(r && r->IsEnabled());
}

// The first thing a ray from `origin` meets, passing through `skip` (the held item's own
// object, which the controller moves out of the ray's way).
bool FirstHit(Vector3 origin, Vector3 dir, const Transform* skip, RaycastHit& out,
              float maxDistance = Physics::Infinity) {
  for (const RaycastHit& h : Physics::RaycastAll(origin, dir, maxDistance)) {
    if (skip && h.transform == skip) continue;
    out = h;
    return true;
  }
  return false;
}

// The closing control of a panel: a button inside the panel's own group of closing
// controls (a canvas group below the panel's root), else its last button.
Button* ClosingButton(BaseGameOverPanel* panel) {
  Button* fallback = nullptr;
  std::vector<Button*> buttons;
  panel->GetObject()->GetComponentsInChildren<Button>(buttons);
  for (Button* b : buttons) {
    if (!b->IsActiveAndEnabled() || !b->Interactable()) continue;
    fallback = b;
    for (SceneObject* o = b->GetObject(); o && o != panel->GetObject(); o = o->ParentObject())
      if (o->GetComponent<CanvasGroup>()) return b;
  }
  return fallback;
}

}  // namespace

Bot::Bot(GameOptions::BotMode mode, const BotSkill& skill, uint64_t seed, LevelTracker& tracker)
    : _mode(mode),
      _skill(skill),
      _sight(skill.reaction, EnemyMemory),
      _random(seed * 0x9E3779B97F4A7C15ull + 0x5851F42D4C957F2Dull),
      _tracker(tracker) {}

double Bot::Chance() { return static_cast<double>(_random() >> 11) * (1.0 / 9007199254740992.0); }

float Bot::Gaussian() {
  double u = std::max(Chance(), 1e-12), v = Chance();
  return static_cast<float>(std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * Mathf::PI * v));
}

float Bot::DragStep() const {
  if (_skill.dragSpeed <= 0) return MachineDragStep;
  return std::max(1.0f, _skill.dragSpeed * static_cast<float>(_frameTime));
}

void Bot::BecomeFree(double delay) {
  _state = State::Free;
  _readyAt = Now() + delay;
  _lookAround = !(_skill.missBehind > 0 && Chance() < _skill.missBehind);
}

void Bot::Press(Vector2 p) {
  _pointer = p;
  _down = true;
  _dragSincePress = Vector2::zero();
  _takeSeen = false;
  _takeDone = false;
  _letGoAt = -1;
  Pointer::Press(p);
}

void Bot::MoveTo(Vector2 p) {
  _dragSincePress = _dragSincePress + (p - _pointer);
  _pointer = p;
  Pointer::Move(p);
}

void Bot::Release() {
  if (!_down) return;
  _down = false;
  Pointer::Release(_pointer);
}

void Bot::ResetForLevel() {
  Release();
  _state = State::Free;
  _tapped = false;
  _panelSeen = -1;
  _item.Reset();
  _enemy.Reset();
  _skipItemUntil.clear();
  _serial = _tracker.LevelSerial();
  _readyAt = 0;
  _lookAround = true;
  _nothingNearSince = -1;
  _sight.Reset();
  _threats.clear();
  _restKnown = false;
  _searchStep = 0;
  _searchPress = false;
}

Vector2 Bot::PressPosition(Vector2 plannedDrag) const {
  float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
  EventSystem* es = EventSystem::Current();
  Vector2 want(w / 2 - plannedDrag.x / 2, h / 2 - plannedDrag.y / 2);
  want.x = Mathf::Clamp(want.x, w * 0.1f, w * 0.9f);
  want.y = Mathf::Clamp(want.y, h * 0.3f, h * 0.8f);
  // The press must land on the play surface, not on a button of the HUD.
  for (int ring = 0; ring < 6; ++ring)
    for (int k = 0; k < 8; ++k) {
      float a = static_cast<float>(k) * Mathf::PI / 4;
      Vector2 p(want.x + std::cos(a) * 40.0f * static_cast<float>(ring),
                want.y + std::sin(a) * 40.0f * static_cast<float>(ring));
      SceneObject* top = es->RaycastTop(p);
      if (top && top->GetComponent<Taker>()) return p;
      if (ring == 0) break;
    }
  return want;
}

bool Bot::TurnTowards(CameraRotator& rotator, Vector2 target, float tolerance, float maxStep) {
  Vector3 e = rotator.EulerAngles();
  Vector2 now(e.x, e.y);
  // Learn how far the view turns per pixel from the drag since the press.
  Vector2 turned = now - _pressView;
  float pixels = std::fabs(_dragSincePress.x) + std::fabs(_dragSincePress.y);
  float degrees = std::fabs(turned.y) + std::fabs(turned.x);
  if (pixels > 30 && degrees > 0.5f) _gain = Mathf::Clamp(degrees / pixels, 0.01f, 2.0f);

  // The rotator keeps plain angles within its limits: of the ways round to the target's yaw,
  // the nearer one it can turn, else the other.
  target.y = rotator.ReachableYaw(target.y);
  Vector2 error = target - now;
  if (std::fabs(error.x) <= tolerance && std::fabs(error.y) <= tolerance) return true;
  // A horizontal drag turns the yaw; a drag upwards lowers the pitch.
  Vector2 step(error.y / _gain, -error.x / _gain);
  float len = std::sqrt(step.x * step.x + step.y * step.y);
  if (len > maxStep) step = step * (maxStep / len);
  MoveTo(_pointer + step);
  return false;
}

Vector3 Bot::LeadPoint(Enemy* enemy, Vector3 from, float speed) const {
  Vector3 at = enemy->GetTransform()->Position() + Vector3(0, 1.0f, 0);
  Vector3 v;
  if (RigidBody* b = enemy->GetRigidbody()) v = b->Velocity();
  v.y = 0;
  Vector3 p = at;
  for (int i = 0; i < 3 && speed > 0; ++i) p = at + v * (Vector3::Distance(from, p) / speed);
  return p;
}

Vector2 Bot::ThrowView(Vector3 eye, Vector3 target, TakeableObject* held, float& miss) const {
  Vector3 h = held->GetTransform()->Position();
  const Transform* skip = held->GetTransform();
  float reach = Vector3::Distance(eye, target);
  Vector3 dir = (target - eye).Normalized();
  miss = 1e9f;
  for (int k = 0; k < 6; ++k) {
    // What the controller will do with this line of sight.
    RaycastHit hit;
    std::optional<Vector3> at;
    bool atEnemy = false;
    if (FirstHit(eye, dir, skip, hit)) {
      const ThrowRule::SightTarget t = ThrowRule::TargetOf(hit);
      atEnemy = t.aimedAtWhenNear;
      at = atEnemy ? ThrowRule::Lead(t.point, hit, h, held->ThrowSpeed()) : t.point;
    }
    Vector3 u = ThrowRule::Aim(eye, dir, h, held->ThrowSpeed(), at, atEnemy).direction;
    float s = Vector3::Dot(target - h, u);
    Vector3 err = target - (h + u * s);
    miss = err.Magnitude();
    if (miss < 0.05f) break;
    dir = (dir * reach + err).Normalized();
  }
  return ViewOf(dir);
}

TakeableObject* Bot::ChooseItem(Vector3 eye, Vector2 view, bool inViewOnly) {
  double now = Now();
  if (TakeableObject* near = ChooseItemWithin(eye, view, inViewOnly, ItemReach)) {
    _nothingNearSince = -1;
    return near;
  }
  // Nothing near for a while: a player looks further before giving up. Items thrown wide
  // lie far out against the border, and with an enemy held up behind a pane they are the
  // only way on.
  if (_nothingNearSince < 0) _nothingNearSince = now;
  if (now - _nothingNearSince < LookFurtherAfter) return nullptr;
  return ChooseItemWithin(eye, view, inViewOnly, Physics::Infinity);
}

TakeableObject* Bot::ChooseItemWithin(Vector3 eye, Vector2 view, bool inViewOnly, float reach) {
  TakeableObject* best = nullptr;
  float bestScore = 1e9f;
  double now = Now();
  for (TakeableObject* item : Engine::Current().FindAllActive<TakeableObject>()) {
    RigidBody* body = item->GetRigidbody();
    if (!body || !item->IsActiveAndEnabled()) continue;
    if (body->Velocity().Magnitude() > 1.5f) continue;  // still flying or rolling
    auto skip = _skipItemUntil.find(item);
    if (skip != _skipItemUntil.end() && skip->second > now) continue;
    if (!_sight.Noticed(item->GetTransform())) continue;
    if (inViewOnly && !_sight.InSight(item->GetTransform())) continue;
    Vector3 c = CentreOf(item);
    Vector3 d = c - eye;
    float dist = d.Magnitude();
    if (dist > reach) continue;
    // The crosshair's ray must reach it.
    RaycastHit hit;
    if (!FirstHit(eye, d.Normalized(), nullptr, hit, dist + 1.0f) || hit.transform != item->GetTransform()) continue;
    Vector2 v = ViewOf(d);
    float turn = std::fabs(v.x - view.x) + std::fabs(v.y - view.y);
    float score = turn + dist * 0.5f;
    if (score < bestScore) {
      bestScore = score;
      best = item;
    }
  }
  return best;
}

Enemy* Bot::ChooseEnemy(Vector3 eye, Vector2 view, TakeableObject* held, bool inViewOnly) {
  Enemy* best = nullptr;
  float bestDist = 1e9f;
  bool bestClear = false;
  Vector3 h = held ? held->GetTransform()->Position() : eye;
  for (Enemy* e : Engine::Current().FindAllActive<Enemy>()) {
    if (!Alive(_tracker, e) || !_sight.Noticed(e)) continue;
    if (inViewOnly && !_sight.InSight(e)) continue;
    Vector3 at = e->GetTransform()->Position() + Vector3(0, 1.0f, 0);
    Vector3 flat = at - eye;
    flat.y = 0;
    float dist = flat.Magnitude();
    // Prefer a target the throw can reach without meeting scenery first.
    RaycastHit hit;
    Vector3 d = at - h;
    bool clear = true;
    if (FirstHit(h, d.Normalized(), held ? held->GetTransform() : nullptr, hit, d.Magnitude())) {
      Transform* t = hit.transform;
      bool isEnemy = t && t->GetObject()->GetComponentInParent<Enemy>() == e;
      bool trigger = hit.collider && hit.collider->IsTrigger();
      clear = isEnemy || trigger;
    }
    if ((clear && !bestClear) || (clear == bestClear && dist < bestDist)) {
      best = e;
      bestDist = dist;
      bestClear = clear;
    }
  }
  return best;
}

bool Bot::ThrowLineOpen(Vector3 from, Vector3 to, TakeableObject* held, Enemy* target) const {
  Vector3 d = to - from;
  RaycastHit hit;
  if (!FirstHit(from, d.Normalized(), held ? held->GetTransform() : nullptr, hit, d.Magnitude())) return true;
  if (hit.collider && hit.collider->IsTrigger()) return true;
  SceneObject* o = hit.transform ? hit.transform->GetObject() : nullptr;
  if (!o) return true;
  if (o->GetComponentInParent<Enemy>() == target) return true;
  return o->GetComponent<DestroyableEntity>() != nullptr || o->GetComponent<TakeableObject>() != nullptr;
}

bool Bot::HandlePanels() {
  BaseGameOverPanel* panel = _tracker.ShownPanel();
  if (!panel) {
    _panelSeen = -1;
    if (_state == State::ClickRelease) {
      Release();
      _state = State::Free;
    }
    return false;
  }
  if (_state == State::ClickRelease) {
    Release();
    _state = State::Free;
    return true;
  }
  if (_down) {
    Release();
    _state = State::Free;
    return true;
  }
  if (_panelSeen < 0) _panelSeen = Now();
  // Tap its closing control once it can be closed, after a short look.
  if (!panel->CanBeClosed() || Now() - _panelSeen < 1.3) return true;
  Button* close = ClosingButton(panel);
  if (!close) return true;
  Rect r = RectTransform::ScreenRectOf(close->GetObject());
  Press(r.center());
  _state = State::ClickRelease;
  _panelSeen = Now();  // a tap that does not close the panel is tried again later
  return true;
}

void Bot::Update() {
  if (_mode == GameOptions::BotMode::None) return;
  // The game time the last frame took: the finger moves that long between two looks.
  double now = Now();
  _frameTime = now > _lastUpdate ? std::min(now - _lastUpdate, 0.1) : 1.0 / 60;
  _lastUpdate = now;
  if (_tracker.CurrentPhase() == LevelTracker::Phase::NoLevel) return;
  if (_serial != _tracker.LevelSerial()) ResetForLevel();
  if (HandlePanels()) return;
  if (_tracker.CurrentPhase() == LevelTracker::Phase::Ended) return;

  Engine& engine = Engine::Current();
  Taker* taker = engine.FindFirstActive<Taker>();
  if (!taker) return;

  if (_state == State::Tapping) {
    Release();
    _state = State::Free;
    return;
  }
  if (!_tapped) {
    // The first touch starts the level (on the tap-to-start panel or the play surface).
    Press(Vector2(static_cast<float>(Screen::Width()) / 2, static_cast<float>(Screen::Height()) / 2));
    _tapped = true;
    _state = State::Tapping;
    _readyAt = Now() + _skill.reaction + _skill.choiceTime;
    return;
  }
  if (_mode == GameOptions::BotMode::Idle) return;

  CameraService* cameras = CameraService::Instance();
  Camera* camera = cameras ? cameras->Main() : nullptr;
  if (!camera) return;
  CameraRotator* rotator = camera->GetObject()->GetComponent<CameraRotator>();
  if (!rotator) return;
  Look(*taker, *camera);
  Play(*taker, *rotator, *camera);
}

void Bot::Look(Taker& taker, Camera& camera) {
  std::vector<Enemy*> living;
  for (Enemy* e : Engine::Current().FindAllActive<Enemy>())
    if (Alive(_tracker, e)) living.push_back(e);
  TakeableObject* held = taker.CurrentTakenObject();
  std::vector<Transform*> items;
  for (TakeableObject* item : Engine::Current().FindAllActive<TakeableObject>())
    if (item != held && item->IsActiveAndEnabled()) items.push_back(item->GetTransform());
  _sight.Look(camera, Now(), living, items, held ? held->GetTransform() : nullptr);
  _threats = ScreenThreats();
  _viewWidth = 2 * camera.HalfAnglesAt(camera.PixelWidth(), camera.PixelHeight()).y;
  _anyEnemy = !living.empty();
  _enemyInSight = false;
  _unnoticedInSight = false;
  for (Enemy* e : living) {
    _enemyInSight = _enemyInSight || _sight.InSight(e);
    _unnoticedInSight = _unnoticedInSight || (_sight.InSight(e) && !_sight.Noticed(e));
  }
}

void Bot::SearchAround(CameraRotator& rotator, Vector2 view, bool holding) {
  double now = Now();
  if (!_restKnown) {
    _restView = Vector2(rotator.RestPitch(), view.y);
    _restKnown = true;
  }
  const float* offset = SearchViews[_searchStep % SearchViewCount];
  Vector2 want(_restView.x + offset[0], _restView.y + offset[1]);
  if (holding) {
    // Lifting the finger would throw: the sweep goes on in the same drag.
    _searchPress = false;
    if (!_down) return;
  }
  if (_searchPress || !_down) {
    // A fresh swipe, from where the drag it needs stays on the screen.
    if (_down) Release();
    Vector2 drag((want.y - view.y) / _gain, -(want.x - view.x) / _gain);
    _pressView = view;
    Press(PressPosition(drag));
    _searchPress = false;
    _searchStepSince = now;
    _searchMovedAt = now;
    _searchLastView = view;
    return;
  }
  if (std::fabs(view.x - _searchLastView.x) + std::fabs(view.y - _searchLastView.y) > 0.05f) _searchMovedAt = now;
  _searchLastView = view;
  float speed = std::max(SearchSlowest, _viewWidth / static_cast<float>(_skill.reaction + SearchDwell));
  float step = std::min(DragStep(), speed * static_cast<float>(_frameTime) / _gain);
  bool there = TurnTowards(rotator, want, 2.0f, step);
  if (there || now - _searchMovedAt > SearchStuckAfter || now - _searchStepSince > SearchStepLimit) {
    ++_searchStep;
    _searchStepSince = now;
    _searchMovedAt = now;
    _searchPress = !holding;
  }
}

bool Bot::GuessTarget(const Camera& camera, Vector3& at) const {
  double latest = -1;
  for (Enemy* e : Engine::Current().FindAllActive<Enemy>()) {
    Vector3 where;
    double when = 0;
    if (Alive(_tracker, e) && _sight.LastSeen(e, where, when) && when > latest) {
      latest = when;
      at = where + Vector3(0, 1.0f, 0);
    }
  }
  if (latest >= 0) return true;
  float best = 1e9f;
  Vector3 ahead = camera.GetTransform()->Forward();
  Vector3 eye = camera.GetTransform()->Position();
  for (DestroyableEntity* d : Engine::Current().FindAllActive<DestroyableEntity>()) {
    if (d->Destroyed()) continue;
    const Collider* c = d->GetObject()->GetComponent<Collider>();
    Vector3 p = c ? c->GetBounds().center : d->GetTransform()->Position();
    if (!BotSight::PointInSight(camera, p, _sight.GunRect(), d->GetTransform(), nullptr)) continue;
    float off = 1 - Vector3::Dot((p - eye).Normalized(), ahead);
    if (off < best) {
      best = off;
      at = p;
    }
  }
  return best < 1e9f;
}

bool Bot::MarkedMoreUrgent(Enemy* known, Vector3 eye) const {
  Vector3 flat = known->GetTransform()->Position() - eye;
  flat.y = 0;
  float urgency = ThreatUrgency(flat.Magnitude());
  for (const ThreatHint& t : _threats)
    if (t.urgency > urgency + MarkPreferredBy) return true;
  return false;
}

void Bot::LookForEnemy(CameraRotator& rotator, Vector2 view) {
  // One has just come on screen: a moment to take it in.
  if (_unnoticedInSight) return;
  const ThreatHint* most = nullptr;
  for (const ThreatHint& t : _threats)
    if (!most || t.urgency > most->urgency) most = &t;
  if (most) {
    double now = Now();
    // A view that will not turn further that way (its limit) is turned the long way round.
    // Only a turn kept up frame after frame counts (not a view held still to take one in).
    bool turning = now - _markTurnAt < 0.1;
    _markTurnAt = now;
    if (!turning || std::fabs(view.y - _markLastView.y) > 0.05f || std::fabs(most->direction.x) < 0.3f)
      _markStillSince = now;
    if (now - _markStillSince > MarkStuckAfter) {
      _markFlipUntil = now + MarkFlipFor;
      _markStillSince = now;
    }
    _markLastView = view;
    Vector2 d = most->direction;
    if (now < _markFlipUntil) d = Vector2(-d.x, d.y);
    // A mark to the right turns the view right; one above lifts it (a lower pitch). The turn
    // goes up to the yaw limit, not round it.
    Vector2 want = view + Vector2(-d.y, d.x) * ThreatTurn;
    want.y = rotator.YawLimits().Clamp(want.y);
    TurnTowards(rotator, want, 0.5f, DragStep());
    return;
  }
  if (_anyEnemy) SearchAround(rotator, view, true);
}

void Bot::Play(Taker& taker, CameraRotator& rotator, Camera& camera) {
  Vector3 eye = camera.GetTransform()->Position();
  Vector3 e = rotator.EulerAngles();
  Vector2 view(e.x, e.y);
  double now = Now();

  switch (_state) {
    case State::Tapping:
    case State::ClickRelease:
    case State::Free: {
      if (now < _readyAt) return;
      TakeableObject* item = ChooseItem(eye, view, !_lookAround);
      if (!item && !_lookAround) {
        // Nothing in view: the player notices, then looks around.
        _lookAround = true;
        _readyAt = now + _skill.reaction;
        return;
      }
      if (!item) {
        // Nothing known to take: look around for something.
        _state = State::Search;
        _searchPress = true;
        return;
      }
      _item.Reset(item);
      Vector2 want = ViewOf(CentreOf(item) - eye);
      Vector2 drag((want.y - view.y) / _gain, -(want.x - view.x) / _gain);
      _pressView = view;
      Press(PressPosition(drag));
      _state = State::AimItem;
      _stateTime = now;
      return;
    }
    case State::Search: {
      if (TakeableObject* taken = taker.CurrentTakenObject()) {
        // The sweep passed the crosshair over an item and the gun took hold of it.
        _item.Reset(taken);
        _state = State::AimItem;
        _stateTime = now;
        return;
      }
      if (ChooseItem(eye, view, false)) {
        // Something came into sight: a moment to pick, then the usual press.
        Release();
        _state = State::Free;
        _readyAt = now + _skill.choiceTime;
        return;
      }
      SearchAround(rotator, view, false);
      return;
    }
    case State::AimItem: {
      TakeableObject* taken = taker.CurrentTakenObject();
      if (taken && IsHeld(taker, taken)) {
        _item.Reset(taken);
        _enemy.Reset();
        _state = State::AimEnemy;
        _stateTime = now;
        _readyAt = now + _skill.choiceTime;
        _enemyChosen = false;
        _aimOffset =
            _skill.aimError > 0 ? Vector2(Gaussian(), Gaussian()) * (_skill.aimError * 0.70710678f) : Vector2::zero();
        return;
      }
      if (taken && !_takeSeen) {
        // The take has begun: a hasty player may let go before it completes.
        _takeSeen = true;
        if (_skill.earlyRelease > 0 && Chance() < _skill.earlyRelease)
          _letGoAt = now + Chance() * 0.8 * Loadout::TakeTime(taken->TakeTime());
      }
      if (taken && _letGoAt >= 0 && now >= _letGoAt) {
        Release();
        _state = State::Cooldown;
        _stateTime = now;
        return;
      }
      if (now - _stateTime > AimItemTimeout || !_item) {
        if (_item) _skipItemUntil[_item.Get()] = now + SkipItemFor;
        Release();
        _state = State::Cooldown;
        _stateTime = now;
        return;
      }
      // The gun is taking something: flick the view to the open sky, where the take goes on
      // and the held position is well above the ground.
      if (taken && _skill.dragSpeed <= 0) {
        TurnTowards(rotator, Vector2(SkyPitch, view.y), 1.0f, 1e6f);
        return;
      }
      // A finger cannot flick: a player keeps the crosshair on the item until the gun has it,
      // then lifts the view so the item comes up to the held position.
      if (taken && taken->GetRigidbody() && !taken->GetRigidbody()->UseGravity()) _takeDone = true;
      if (taken && _takeDone && taken->GetRigidbody() && taken->GetRigidbody()->UseGravity()) {
        // Knocked out of the beam on its way up: let go and take another.
        _skipItemUntil[taken] = now + SkipItemFor;
        Release();
        _state = State::Cooldown;
        _stateTime = now;
        return;
      }
      if (taken && _takeDone) {
        // Slowly: a fast swing flings the item into the ground, and a knock drops it.
        TurnTowards(rotator, Vector2(LiftPitch, view.y), 1.0f, std::min(DragStep(), LiftStep / _gain));
        return;
      }
      // While the bar fills the finger stays put: the item starts towards the gun before the
      // take completes, and following it would drag the view off it.
      if (taken && taken == _item.Get()) return;
      TurnTowards(rotator, ViewOf(CentreOf(_item.Get()) - eye), 0.4f, DragStep());
      return;
    }
    case State::AimEnemy: {
      TakeableObject* held = taker.CurrentTakenObject();
      if (!held) {
        Release();
        _state = State::Cooldown;
        _stateTime = now;
        return;
      }
      if (now < _readyAt) return;
      // A target out of sight for longer than the player keeps it in mind is lost.
      if (_enemy && Alive(_tracker, _enemy.Get()) && !_sight.Noticed(_enemy.Get())) {
        _enemy.Reset();
        _enemyChosen = false;
      }
      if (!Alive(_tracker, _enemy.Get())) {
        if (_enemyChosen && _skill.reaction > 0) {
          // The target fell before the throw: a moment to take that in.
          _enemyChosen = false;
          _enemy.Reset();
          _readyAt = now + _skill.reaction;
          return;
        }
        bool inViewOnly = !_lookAround;
        Enemy* next = ChooseEnemy(eye, view, held, inViewOnly);
        if (next && !inViewOnly && MarkedMoreUrgent(next, eye)) next = nullptr;  // turn to the mark first
        if (!next && inViewOnly) {
          _lookAround = true;
          _readyAt = now + _skill.reaction;
          return;
        }
        _enemy.Reset(next);
        _enemyChosen = next != nullptr;
      }
      Enemy* target = _enemy.Get();
      Vector3 guess;
      if (!target && !_enemyInSight && _threats.empty() && _anyEnemy && GuessTarget(camera, guess)) {
        // Nothing in sight nor marked: throw where one was last seen, or at what may hide one.
        float miss = 0;
        Vector2 want = ThrowView(eye, guess, held, miss) + _aimOffset;
        bool there = TurnTowards(rotator, want, _skill.aimTolerance, DragStep());
        bool settled = Vector3::Distance(held->GetTransform()->Position(), taker.GetTakenPosition()) < 0.6f;
        if ((there && settled && miss < 0.35f) || now - _stateTime > AimEnemyTimeout) {
          Release();
          _state = State::Cooldown;
          _stateTime = now;
        }
        return;
      }
      if (!target) {
        // Nothing known to aim at: turn to where the screen says one is. The aim's time
        // limit counts from when there is a target.
        LookForEnemy(rotator, view);
        _stateTime = now;
        return;
      }
      Vector3 h = held->GetTransform()->Position();
      float speed = held->ThrowSpeed() > 0 ? held->ThrowSpeed() : 20.0f;
      Vector3 aim = LeadPoint(target, h, speed);
      float miss = 0;
      Vector2 want = ThrowView(eye, aim, held, miss) + _aimOffset;
      bool there = TurnTowards(rotator, want, _skill.aimTolerance, DragStep());
      bool settled = Vector3::Distance(h, taker.GetTakenPosition()) < 0.6f;
      // A player does not throw into a roof: they wait for the enemy to come out from under
      // it, or turn to one in the open. Scenery that breaks is thrown at all the same.
      bool blocked = _skill.dragSpeed > 0 && !ThrowLineOpen(h, aim, held, target);
      if (blocked && there) {
        Enemy* other = ChooseEnemy(eye, view, held, false);
        if (other && other != target && ThrowLineOpen(h, LeadPoint(other, h, speed), held, other)) {
          _enemy.Reset(other);
          _readyAt = now + _skill.choiceTime;
          return;
        }
      }
      if ((there && settled && miss < 0.35f && !blocked) || now - _stateTime > AimEnemyTimeout) {
        Release();
        _state = State::Cooldown;
        _stateTime = now;
      }
      return;
    }
    case State::Cooldown:
      if (now - _stateTime > 0.25) BecomeFree(_skill.reaction + _skill.choiceTime);
      return;
  }
}
