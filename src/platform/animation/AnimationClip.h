#pragma once
// Keyframe clips: curves that move, turn and scale transforms found by path below the
// animated object, and events that call a method by name at a time in the clip. Clips are
// assets ("animations/run.clip.json"); see data/animations/ for the file form.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/core/Registry.h"
#include "platform/math/Math.h"

class Transform;
class AnimationClip;

struct AnimationKey {
  float time = 0;
  Vector3 value;
};

struct AnimationCurve {
  enum class Property { Position, Rotation, Scale };
  // Child path below the animated object, "a/b/c"; empty for the object itself.
  std::string path;
  Property property = Property::Position;
  // Sorted by time. Rotation keys are Euler angles in degrees, interpolated per angle.
  std::vector<AnimationKey> keys;
  // Linear between keys, held before the first and after the last.
  Vector3 Evaluate(float time) const;

  // Rotation curves, made once by PrepareRotations() after the keys are set: each key's turn
  // as a quaternion, and for each stretch between two keys the one axis (0 x, 1 y, 2 z) both
  // turn about, or -1. Sampling a rotation then costs one sine and cosine instead of three.
  std::vector<Quaternion> turns;
  std::vector<signed char> stretchAxis;
  void PrepareRotations();
  // Quaternion::Euler(Evaluate(time)), to the last bit; from the prepared keys when they are
  // current (as many as the keys), else computed in full.
  Quaternion EvaluateRotation(float time) const;
};

struct AnimationEvent {
  float time = 0;
  std::string functionName;
  HookArg arg;
};

// The transforms a clip's curves write below one root, found by path once and found again
// only when the clip, the root or the tree below it has changed since.
struct AnimationBinding {
  const AnimationClip* clip = nullptr;
  const Transform* root = nullptr;
  unsigned long long treeVersion = 0;
  // One a curve; null where the path leads nowhere. Plain pointers: every target lies below
  // `root`, and an object taken from below it changes its tree version, which binds again.
  std::vector<Transform*> targets;
};

class AnimationClip : public Asset {
 public:
  std::string name;
  float length = 0;
  bool loop = false;
  std::vector<AnimationCurve> curves;
  std::vector<AnimationEvent> events;  // sorted by time

  // Writes the pose at `time` (seconds; looping clips wrap) onto the transforms below `root`.
  void Sample(Transform* root, float time) const;
  // The same, with the curves' transforms kept in `binding` between calls.
  void Sample(Transform* root, float time, AnimationBinding& binding) const;
  // Time within one play of the clip for a time since the clip started.
  float LocalTime(float time) const;
  // Calls `fire` for every event passed when playback moves from `from` to `to` (seconds since
  // the clip started, loops unrolled): times in (from, to], plus those at `from` when
  // `includeFrom`. Looping clips fire their events once per loop.
  template <class F>
  void ForEachEventBetween(float from, float to, bool includeFrom, F&& fire) const;

  // Reads a clip file; false with a one-line message on error.
  static std::shared_ptr<AnimationClip> FromJsonText(const std::string& text, const std::string& path,
                                                     std::string& error);
};

// Calls the named method on every registered component of `target` that has it; logs an
// error when none does.
void SendAnimationEvent(SceneObject* target, const AnimationEvent& e, const std::string& clipName);

template <class F>
void AnimationClip::ForEachEventBetween(float from, float to, bool includeFrom, F&& fire) const {
  if (events.empty() || to < from) return;
  auto inRange = [&](float t) { return (t > from || (includeFrom && t == from)) && t <= to; };
  if (!loop || length <= 0) {
    for (const AnimationEvent& e : events)
      if (inRange(e.time)) fire(e);
    return;
  }
  long long first = static_cast<long long>(std::floor(from / length));
  long long last = static_cast<long long>(std::floor(to / length));
  for (long long cycle = first; cycle <= last; ++cycle)
    for (const AnimationEvent& e : events) {
      float t = static_cast<float>(cycle) * length + e.time;
      if (inRange(t)) fire(e);
    }
}
