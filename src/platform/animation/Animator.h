#pragma once
// Animation state machines. A controller (an asset, "animations/enemy.controller.json") holds
// named parameters (bool, float, int, trigger), states that each play one clip, and
// transitions between states on conditions over the parameters or at an exit time. The
// Animator component runs one controller on its object: one layer, instant transitions,
// clip curves applied to the transforms below it, clip events sent to its object's
// components.

#include <memory>
#include <string>
#include <vector>

#include "platform/animation/AnimationClip.h"
#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"

enum class AnimatorParameterType { Float, Int, Bool, Trigger };

struct AnimatorParameter {
  std::string name;
  int nameHash = 0;
  AnimatorParameterType type = AnimatorParameterType::Float;
  float defaultFloat = 0;
  int defaultInt = 0;
  bool defaultBool = false;
};

struct AnimatorCondition {
  enum class Mode { If, IfNot, Greater, Less, Equals, NotEqual };
  int parameter = -1;  // index into the controller's parameters
  Mode mode = Mode::If;
  float threshold = 0;
};

struct AnimatorTransition {
  int from = -1;  // -1: from any state
  int to = 0;
  std::vector<AnimatorCondition> conditions;
  bool hasExitTime = false;
  float exitTime = 1;                // normalised time of the source state
  bool canTransitionToSelf = false;  // for transitions from any state
};

struct AnimatorState {
  std::string name;
  int nameHash = 0;
  std::shared_ptr<AnimationClip> clip;
  float speed = 1;
  // A float parameter read on entering the state: seconds to start into the clip.
  int cycleOffsetParameter = -1;
};

class AnimatorController : public Asset {
 public:
  std::string name;
  std::vector<AnimatorParameter> parameters;
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> transitions;
  int defaultState = 0;

  // Every clip the states use, once each, in state order.
  std::vector<std::shared_ptr<AnimationClip>> AnimationClips() const;
  int FindParameter(int hash) const;
  int FindState(const std::string& name) const;

  // Reads a controller file, loading the clips it names; none with a one-line message on error.
  static std::shared_ptr<AnimatorController> FromJsonText(const std::string& text, const std::string& path,
                                                          std::string& error);
};

struct AnimatorClipInfo {
  AnimationClip* clip = nullptr;
  float weight = 0;
};

struct AnimatorStateInfo {
  std::string name;
  int nameHash = 0;
  float normalizedTime = 0;  // loops count up past 1
  float length = 0;
  float speed = 1;
  bool loop = false;
  bool IsName(const std::string& n) const { return n == name; }
};

class Animator : public Behaviour {
 public:
  // The platform's name hash for parameters and states.
  static int StringToHash(const std::string& name);

  AnimatorController* RuntimeAnimatorController() const { return _controller.get(); }
  void SetController(std::shared_ptr<AnimatorController> c);
  float Speed() const { return _speed; }
  void SetSpeed(float s) { _speed = s; }

  // Back to the controller's default state and parameter values, and the pose the animated
  // transforms had when first bound.
  void Rebind();

  void SetBool(const std::string& name, bool v) { SetBool(StringToHash(name), v); }
  void SetBool(int hash, bool v);
  bool GetBool(const std::string& name) const { return GetBool(StringToHash(name)); }
  bool GetBool(int hash) const;
  void SetFloat(const std::string& name, float v) { SetFloat(StringToHash(name), v); }
  void SetFloat(int hash, float v);
  float GetFloat(const std::string& name) const { return GetFloat(StringToHash(name)); }
  float GetFloat(int hash) const;
  void SetInteger(const std::string& name, int v) { SetInteger(StringToHash(name), v); }
  void SetInteger(int hash, int v);
  int GetInteger(const std::string& name) const { return GetInteger(StringToHash(name)); }
  int GetInteger(int hash) const;
  void SetTrigger(const std::string& name) { SetTrigger(StringToHash(name)); }
  void SetTrigger(int hash);
  void ResetTrigger(const std::string& name) { ResetTrigger(StringToHash(name)); }
  void ResetTrigger(int hash);
  bool HasParameter(int hash) const;

  // The clips that the layer plays now (layer 0 is the only one); empty without a controller.
  std::vector<AnimatorClipInfo> GetCurrentAnimatorClipInfo(int layer) const;
  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
  // Jumps to a state by name; false with a warning when there is none.
  bool Play(const std::string& stateName, float normalizedTime = 0);

  // One step of the machine: advance, fire events, take at most one transition, apply the
  // pose. The engine calls it every frame with the frame time while the animator is enabled.
  void Tick(float dt);

  void Update() override;
  static void Reflect(TypeBuilder<Animator>& t);

 private:
  struct Value {
    float f = 0;
    int i = 0;
    bool b = false;
  };
  struct BoundPose {
    Ref<Transform> transform;
    Vector3 position, scale;
    Quaternion rotation;
  };
  int Param(int hash, AnimatorParameterType type, const char* op) const;
  void ResetParameters();
  void Bind();
  // Events call game code, which may disable or destroy this animator: `guard` is set to it
  // before the first event is sent.
  void EnterState(int state, float startTime, Ref<Animator>& guard);
  bool ConditionsHold(const AnimatorTransition& t) const;
  const AnimatorState* Current() const;
  void FireEvents(float from, float to, bool includeFrom, Ref<Animator>& guard);

  std::shared_ptr<AnimatorController> _controller;
  float _speed = 1;
  std::vector<Value> _values;
  const AnimatorController* _valuesFor = nullptr;
  std::vector<BoundPose> _bound;
  bool _isBound = false;
  int _state = 0;
  float _time = 0;
  AnimationBinding _binding;  // the sampled clip's curves bound to transforms
  float _entryTime = 0;
  bool _entered = false;
};
