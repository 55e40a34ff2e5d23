/*
 * Looks up clips by name for the clip player and the state machine, and times a completion call
 * from a clip's length.
 */
#include "foundation/AnimationExtensions.h"

#include "foundation/BehaviourExtensions.h"
#include "platform/animation/Animation.h"
#include "platform/animation/Animator.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"

RoutineHandle AnimationExtensions::Play(Animation* anim, const std::string& clipName, Behaviour* controller,
                                        std::function<void()> onCompleted) {
  // The completion follows a timer of the clip's length, not the playback itself. A missing clip
  // logs an error and gives a delay of 0.
  anim->Play(clipName);
  return BehaviourExtensions::DelayedAction(controller, GetClipLength(anim, clipName), std::move(onCompleted));
}

float AnimationExtensions::GetClipLength(Animation* anim, const std::string& clipName) {
  if (AnimationClip* c = anim->GetClip(clipName)) return c->length;
  Log::Error("Clip " + clipName + " doesn't exist");
  return 0;
}

float AnimatorExtensions::GetClipLength(Animator* anim, const std::string& clipName) {
  // An animator without a controller ends in the same error and 0 as an unknown name.
  if (AnimatorController* ctl = anim->RuntimeAnimatorController())
    for (auto& clip : ctl->AnimationClips())
      if (clip->name == clipName) return clip->length;
  Log::Error("Clip " + clipName + " doesn't exist");
  return 0;
}

AnimationClip* AnimatorExtensions::GetCurrentClip(Animator* anim) {
  std::vector<AnimatorClipInfo> infos = anim->GetCurrentAnimatorClipInfo(0);
  // Layer 0 may report no clip, and front() on an empty vector is undefined.
  return infos.empty() ? nullptr : infos.front().clip;
}
