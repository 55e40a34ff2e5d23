/*
 * Starts the level at a press and hands that same finger on to the Taker's object, so one touch
 * both starts the level and begins play. StartLevel hides the panel, starts the Taker and sends it
 * a press of its own; drags and the release that arrive here are then forwarded to it.
 */
#include "ui/TapToStartPanel.h"

#include "grab/Taker.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/ui/EventSystem.h"

void TapToStartPanel::OnPointerDown(PointerEventData& eventData) { StartLevel(eventData); }

void TapToStartPanel::StartLevel(PointerEventData&) {
  _canvasGroup->SetAlpha(0);
  _canvasGroup->SetBlocksRaycasts(false);
  Taker* taker = Engine::Current().FindFirstActive<Taker>();
  if (!taker) {
    Log::Error("TapToStartPanel: no active Taker among the loaded scenes; the level cannot start");
    return;
  }
  taker->StartLevel();
  // A fresh press, as if it had landed on the controller; nothing of the panel's press.
  PointerEventData press(EventSystem::Current());
  _pressedController.Reset(taker->GetObject());
  ExecuteEvents::Execute<IPointerDownHandler>(taker->GetObject(), press, ExecuteEvents::pointerDownHandler);
}

void TapToStartPanel::OnPointerUp(PointerEventData& eventData) {
  SceneObject* controller = _pressedController.Get();
  // Cleared before the release is forwarded, so later drags go nowhere until another press sets
  // it.
  _pressedController.Reset();
  if (controller) ExecuteEvents::Execute<IPointerUpHandler>(controller, eventData, ExecuteEvents::pointerUpHandler);
}

void TapToStartPanel::OnDrag(PointerEventData& eventData) {
  if (SceneObject* controller = _pressedController.Get())
    ExecuteEvents::Execute<IDragHandler>(controller, eventData, ExecuteEvents::dragHandler);
}

void TapToStartPanel::Reflect(TypeBuilder<TapToStartPanel>& t) {
  t.Field("_canvasGroup", &TapToStartPanel::_canvasGroup).Required();
}
