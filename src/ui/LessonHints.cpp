#include "ui/LessonHints.h"

#include "grab/TakeableObject.h"
#include "grab/Taker.h"
#include "platform/core/Engine.h"
#include "platform/core/Time.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Text.h"

std::string LessonHints::Shown() const {
  switch (_step) {
    case Step::Ring:
      return _ringText;
    case Step::Hold:
      return _holdText;
    case Step::Drag:
      return _dragText;
    case Step::Throw:
      return _throwText;
    case Step::Start:
    case Step::Done:
      break;
  }
  return "";
}

void LessonHints::Start() {
  Listen(Engine::Current().FindFirstActive<Taker>());
  Show();
}

void LessonHints::Listen(Taker* taker) {
  if (_taker.Get() == taker) return;
  if (Taker* old = _taker.Get()) {
    old->TakeCompleted.Unsubscribe(this, &LessonHints::OnTakeCompleted);
    old->Thrown.Unsubscribe(this, &LessonHints::OnThrown);
  }
  _taker.Reset(taker);
  if (!taker) return;
  taker->TakeCompleted.Subscribe(this, &LessonHints::OnTakeCompleted);
  taker->Thrown.Subscribe(this, &LessonHints::OnThrown);
}

void LessonHints::OnDestroy() {
  Listen(nullptr);
  // The next level's start hint says what it says.
  if (Text* text = _hiddenStartHint.Get()) text->SetEnabled(true);
}

void LessonHints::OnTakeCompleted(TakeableObject*) { _taken = true; }
void LessonHints::OnThrown(TakeableObject*) { _thrown = true; }

bool LessonHints::AimedAtAnItem() const {
  const Camera* camera = Camera::Main();
  if (!camera) return false;
  const Transform* eye = camera->GetTransform();
  RaycastHit hit;
  if (!Physics::Raycast(eye->Position(), eye->Forward(), hit) || !hit.transform) return false;
  return hit.transform->GetObject()->GetComponent<TakeableObject>() != nullptr;
}

bool LessonHints::AimedAtAnEnemy(Taker* taker) {
  // "Let go" only where the throw will go at the enemy: a hint that spoke a little wider than
  // the throw told newcomers to let go of throws that passed over its head.
  if (!taker || !taker->Holding()) return false;
  const auto goal = taker->ThrowTarget();
  return goal && goal->atEnemy;
}

void LessonHints::Update() {
  Taker* taker = Engine::Current().FindFirstActive<Taker>();
  Listen(taker);
  // The controller's own start hint would say the same as the lesson: its text is hidden
  // (the hint itself stays, as the controller starts the level by it).
  if (taker && taker->StartHint())
    if (Text* text = taker->StartHint()->GetComponent<Text>()) {
      if (text->Enabled()) text->SetEnabled(false);
      _hiddenStartHint.Reset(text);
    }
  _stepTime += Time::DeltaTime();
  const Step shown = _step;
  // As many steps as are already done go at once: a quick player skips what they know.
  for (Step before = Step::Done; before != _step;) {
    before = _step;
    Advance(taker);
    if (_step != before) _stepTime = 0;
  }
  if (_step != shown) Show();
}

void LessonHints::Advance(Taker* taker) {
  switch (_step) {
    case Step::Start:
      // The level starts with the first touch, on the start panel or on the view.
      if (EventSystem::Current()->IsPointerDown() || _taken || _thrown) _step = Step::Ring;
      break;
    case Step::Ring:
      if (_taken || (AimedAtAnItem() && _stepTime >= _ringReadTime)) _step = Step::Hold;
      break;
    case Step::Hold:
      if (_taken) _step = Step::Drag;
      break;
    case Step::Drag:
      if (_thrown)
        _step = Step::Done;
      else if (AimedAtAnEnemy(taker))
        _step = Step::Throw;
      break;
    case Step::Throw:
      // Off the enemy again: back to aiming, so the hint never says let go of a miss.
      if (_thrown)
        _step = Step::Done;
      else if (!AimedAtAnEnemy(taker))
        _step = Step::Drag;
      break;
    case Step::Done:
      break;
  }
}

void LessonHints::Show() {
  const std::string text = Shown();
  if (Text* label = _label.Get()) {
    label->SetText(text);
    label->GetObject()->SetActive(!text.empty());
  }
  if (SceneObject* backing = _backing.Get()) backing->SetActive(!text.empty());
}

void LessonHints::Reflect(TypeBuilder<LessonHints>& t) {
  t.Field("_label", &LessonHints::_label)
      .Field("_backing", &LessonHints::_backing)
      .Field("_ringText", &LessonHints::_ringText)
      .Field("_holdText", &LessonHints::_holdText)
      .Field("_dragText", &LessonHints::_dragText)
      .Field("_throwText", &LessonHints::_throwText)
      .Field("_ringReadTime", &LessonHints::_ringReadTime);
}
