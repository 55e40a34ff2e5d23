/*
 * Calls the registration function of each component folder in turn, then asks GameRun to require
 * its data files. A new folder of components gets its include and its call here.
 */
#include "app/Registration.h"

#include "app/GameRun.h"
#include "curves/Registration.h"
#include "enemies/Registration.h"
#include "flow/Registration.h"
#include "foundation/Registration.h"
#include "grab/Registration.h"
#include "platform/animation/Registration.h"
#include "platform/audio/Registration.h"
#include "platform/physics/Registration.h"
#include "platform/render/Registration.h"
#include "platform/ui/Registration.h"
#include "services/Registration.h"
#include "slicing/Registration.h"
#include "ui/Registration.h"

void RegisterAllComponents() {
  RegisterRenderComponents();
  RegisterPhysicsComponents();
  RegisterAnimationComponents();
  RegisterAudioComponents();
  RegisterPlatformUiComponents();
  RegisterFoundationComponents();
  RegisterSlicingComponents();
  RegisterCurvesComponents();
  RegisterServicesComponents();
  RegisterGrabComponents();
  RegisterEnemiesComponents();
  RegisterFlowComponents();
  RegisterUiComponents();
  // A static local is initialised once, so a second call skips RequireDataFiles. The comma
  // expression merely gives it a value to hold.
  static const bool required = (GameRun::RequireDataFiles(), true);
  (void)required;
}
