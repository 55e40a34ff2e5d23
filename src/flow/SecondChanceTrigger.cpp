/*
 * Polls each frame whether the started level still has enemies but nothing left to throw, and
 * invokes its hook once that has lasted for the whole delay. Update keeps the timer and the
 * once-per-attempt flag; AnyItemLeft looks at the held item and the existing ones and keeps no
 * state.
 */
#include "flow/SecondChanceTrigger.h"

#include "flow/LevelLoader.h"
#include "flow/LevelManager.h"
#include "grab/CameraRotator.h"
#include "grab/TakeableObject.h"
#include "grab/Taker.h"
#include "platform/core/Engine.h"
#include "platform/core/Time.h"
#include "platform/render/Camera.h"
#include "services/CameraService.h"

namespace {
// Items below this height have fallen out of the level.
constexpr float LostBelowY = -5;
}  // namespace

bool SecondChanceTrigger::AnyItemLeft(const Taker* controller) {
  Engine& e = Engine::Current();
  // A held item counts wherever it is, without the height and aiming tests below.
  if (controller && controller->CurrentTakenObject()) return true;
  CameraService* cameras = CameraService::Instance();
  Camera* camera = cameras ? cameras->Main() : nullptr;
  CameraRotator* rotator = camera ? camera->GetComponent<CameraRotator>() : nullptr;
  // The answer does not depend on the order the items are asked in.
  for (TakeableObject* item : TakeableObject::Existing()) {
    if (!e.CanFind(item)) continue;
    const Vector3 p = item->GetTransform()->Position();
    if (p.y < LostBelowY) continue;
    // Without a camera or its rotator the aim cannot be tested, so an item that is high enough
    // counts as left.
    if (!rotator || rotator->CanAimAt(p)) return true;
  }
  return false;
}

void SecondChanceTrigger::Update() {
  const LevelLoader* loader = Engine::Current().FindFirstActive<LevelLoader>();
  const LevelManager* level = loader ? loader->Level() : nullptr;
  if (level != _attempt) {
    _attempt = level;
    _fired = false;
    _emptyFor = 0;
  }
  bool enemiesLeft = false;
  if (level && level->Started())
    for (const Ref<Enemy>& enemy : level->Enemies()) enemiesLeft = enemiesLeft || static_cast<bool>(enemy);
  // The order matters: enemiesLeft is true only with a level, so level is not null when its
  // controller is asked for.
  if (_fired || !enemiesLeft || AnyItemLeft(level->Controller())) {
    // An item that turns up again restarts the wait from zero, so only an unbroken stretch counts.
    _emptyFor = 0;
    return;
  }
  // With a delay of 2 and frames of 0.5 seconds, the fourth empty frame in a row reaches 2 and
  // fires.
  _emptyFor += Time::DeltaTime();
  if (_emptyFor < _delay) return;
  _fired = true;
  _noItemsLeft.Invoke();
}

void SecondChanceTrigger::Reflect(TypeBuilder<SecondChanceTrigger>& t) {
  t.Field("_noItemsLeft", &SecondChanceTrigger::_noItemsLeft).Field("_delay", &SecondChanceTrigger::_delay);
}
