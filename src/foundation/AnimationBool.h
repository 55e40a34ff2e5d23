#pragma once
// Mirrors one bool parameter of a state machine. With a transition duration, switching it
// on reads as off until that many seconds have passed, as if the transition took that long.

#include <string>

#include "platform/core/Ref.h"
#include "platform/core/Routine.h"

class Behaviour;
class Animator;

class AnimationBool {
 public:
  AnimationBool(Behaviour* controller, Animator* animator, const std::string& boolName, float transitionDuration = 0);
  // The pending delayed action points at this object: it is neither copied nor moved, and
  // stops that action when it goes.
  AnimationBool(const AnimationBool&) = delete;
  AnimationBool& operator=(const AnimationBool&) = delete;
  ~AnimationBool();

  bool Value() const { return _value != _transitionRunning; }
  void SetValue(bool value);
  // Writes the value last set into the state machine.
  void ForceUpdateAnimator();

 private:
  const Ref<Behaviour> _controller;
  const Ref<Animator> _animator;
  const int _name;
  const float _transitionDuration;
  bool _transitionRunning = false;
  RoutineHandle _routine;
  bool _value = false;
};
