/*
 * Registers three components by name, once per process: the static's initialiser runs on the first
 * call, and later calls do nothing.
 */
#include "foundation/Registration.h"

#include "foundation/AnimatorEventHandler.h"
#include "foundation/ObjectPooler.h"
#include "foundation/SlicedProgressBar.h"
#include "platform/core/Registry.h"

void RegisterFoundationComponents() {
  static const bool done = [] {
    RegisterComponent<AnimatorEventHandler>("AnimatorEventHandler");
    RegisterComponent<ObjectPooler>("ObjectPooler");
    RegisterComponent<SlicedProgressBar>("SlicedProgressBar");
    return true;
  }();
  (void)done;
}
