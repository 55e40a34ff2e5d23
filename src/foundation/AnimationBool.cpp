/*
 * Writes a bool to the animator on each change and holds back the reading of a switch to true with
 * a delayed action.
 */
#include "foundation/AnimationBool.h"

#include "foundation/BehaviourExtensions.h"
#include "platform/animation/Animator.h"

AnimationBool::AnimationBool(Behaviour* controller, Animator* animator, const std::string& boolName,
                             float transitionDuration)
    : _controller(controller),
      _animator(animator),
      _name(Animator::StringToHash(boolName)),
      _transitionDuration(transitionDuration) {
  // _value starts false, so a parameter that is already on goes through the full transition here,
  // while one that is off returns early.
  SetValue(_animator->GetBool(boolName));
}

AnimationBool::~AnimationBool() {
  if (_routine && _controller) _controller->StopRoutine(_routine);
}

void AnimationBool::SetValue(bool value) {
  if (value == _value) return;
  _value = value;
  ForceUpdateAnimator();
  if (!(_transitionDuration > 0)) return;
  _transitionRunning = true;
  // An older pending action would clear the flag too early for the new transition.
  if (_routine) _controller->StopRoutine(_routine);
  if (_value)
    _routine = BehaviourExtensions::DelayedAction(_controller.Get(), _transitionDuration,
                                                  [this] { _transitionRunning = false; });
  else
    _transitionRunning = false;
}

void AnimationBool::ForceUpdateAnimator() { _animator->SetBool(_name, _value); }
