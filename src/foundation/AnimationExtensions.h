#pragma once
// Helpers over the clip player and the state machine.

#include <functional>
#include <string>

#include "platform/core/Routine.h"

class Animation;
class AnimationClip;
class Animator;
class Behaviour;

class AnimationExtensions {
 public:
  // Plays the clip and calls `onCompleted` on `controller` once the clip's length has passed.
  static RoutineHandle Play(Animation* anim, const std::string& clipName, Behaviour* controller,
                            std::function<void()> onCompleted);
  // Length in seconds of the player's clip of that name; 0 with an error when it has none.
  static float GetClipLength(Animation* anim, const std::string& clipName);
};

class AnimatorExtensions {
 public:
  // Length of the first clip of the controller's list with exactly that name; 0 and an error
  // "Clip <name> doesn't exist" when there is none.
  static float GetClipLength(Animator* anim, const std::string& clipName);
  // The clip of the first entry that layer 0 plays now, or none.
  static AnimationClip* GetCurrentClip(Animator* anim);
};
