/*
 * Registers the path component under its name on the first call; later calls do nothing.
 */
#include "curves/Registration.h"

#include "curves/CurveMovementTrajectory.h"
#include "platform/core/Registry.h"

void RegisterCurvesComponents() {
  static const bool done = [] {
    RegisterComponent<CurveMovementTrajectory>("CurveMovementTrajectory");
    return true;
  }();
  (void)done;
}
