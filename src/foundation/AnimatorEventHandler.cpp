/*
 * Registers a hook and its trigger by name; an empty hook makes the trigger do nothing.
 */
#include "foundation/AnimatorEventHandler.h"

void AnimatorEventHandler::InvokeEvent() {
  if (!_event.Empty()) _event.Invoke();
}

void AnimatorEventHandler::Reflect(TypeBuilder<AnimatorEventHandler>& t) {
  t.Field("_event", &AnimatorEventHandler::_event).Method("InvokeEvent", &AnimatorEventHandler::InvokeEvent);
}
