/*
 * Registers two animation components, then the animation file assets, in one guarded pass.
 */
#include "platform/animation/Registration.h"

#include "platform/animation/Animation.h"
#include "platform/animation/Animator.h"
#include "platform/core/Registry.h"

// Defined beside the clip and controller file readers.
void RegisterAnimationFileAssets();

void RegisterAnimationComponents() {
  // The static's initialiser runs during the first call only, so later calls register nothing
  // again.
  static const bool done = [] {
    RegisterComponent<Animation>("Animation");
    RegisterComponent<Animator>("Animator");
    RegisterAnimationFileAssets();
    return true;
  }();
  (void)done;
}
