/*
 * Turns a clip and a time into local positions, rotations and scales on a transform tree, and
 * delivers animation events to components. Both Sample overloads map the time into the clip once,
 * then evaluate each curve and write it to the transform its path leads to. The overload with a
 * binding reuses transforms found by an earlier call. A curve whose path finds nothing is skipped.
 */
#include "platform/animation/AnimationClip.h"

#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"

Vector3 AnimationCurve::Evaluate(float time) const {
  if (keys.empty()) return {};
  if (time <= keys.front().time) return keys.front().value;
  if (time >= keys.back().time) return keys.back().value;
  // Keys must be in ascending time order. The checks above leave a time strictly between the first
  // and last key, so hi stops on a valid index: keys at 0, 1 and 3 with time 2 give hi = 2 and t =
  // 0.5.
  size_t hi = 1;
  while (hi < keys.size() && keys[hi].time < time) ++hi;
  const AnimationKey& a = keys[hi - 1];
  const AnimationKey& b = keys[hi];
  float span = b.time - a.time;
  float t = span > 0 ? (time - a.time) / span : 1.0f;
  return Vector3::Lerp(a.value, b.value, t);
}

float AnimationClip::LocalTime(float time) const {
  if (length <= 0) return 0;
  // With a length of 2, a time of 5 becomes 1 when looping and 2 otherwise.
  if (loop) return Mathf::Repeat(time, length);
  return Mathf::Clamp(time, 0.0f, length);
}

namespace {
Transform* CurveTarget(Transform* root, const AnimationCurve& c) { return c.path.empty() ? root : root->Find(c.path); }

void WriteCurve(Transform* t, const AnimationCurve& c, float local) {
  Vector3 v = c.Evaluate(local);
  switch (c.property) {
    case AnimationCurve::Property::Position:
      t->SetLocalPosition(v);
      break;
    case AnimationCurve::Property::Rotation:
      // The Euler angles were interpolated as plain numbers, so halfway between keys of 350 and 10
      // degrees the angle is 180, not 0.
      t->SetLocalRotation(Quaternion::Euler(v));
      break;
    case AnimationCurve::Property::Scale:
      t->SetLocalScale(v);
      break;
  }
}
}  // namespace

void AnimationClip::Sample(Transform* root, float time) const {
  if (!root) return;
  float local = LocalTime(time);
  for (const AnimationCurve& c : curves)
    if (Transform* t = CurveTarget(root, c)) WriteCurve(t, c, local);
}

void AnimationClip::Sample(Transform* root, float time, AnimationBinding& binding) const {
  if (!root) return;
  // Paths are looked up again only when the clip, root, tree version or curve count has changed. A
  // path that finds nothing still takes a slot, which keeps targets[i] paired with curves[i].
  if (binding.clip != this || binding.root != root || binding.treeVersion != root->TreeVersion() ||
      binding.targets.size() != curves.size()) {
    binding.clip = this;
    binding.root = root;
    binding.treeVersion = root->TreeVersion();
    binding.targets.clear();
    for (const AnimationCurve& c : curves) binding.targets.emplace_back(CurveTarget(root, c));
  }
  float local = LocalTime(time);
  for (size_t i = 0; i < curves.size(); ++i)
    if (Transform* t = binding.targets[i]) WriteCurve(t, curves[i], local);
}

void SendAnimationEvent(SceneObject* target, const AnimationEvent& e, const std::string& clipName) {
  if (!target) return;
  // Receivers may add or remove components: walk a snapshot and skip the ones gone since.
  std::vector<Ref<Component>> receivers;
  for (auto& c : target->Components()) receivers.emplace_back(c.get());
  // Invoke stands to the left of the || below, so the remaining components are still called after
  // one has received the event.
  bool received = false;
  for (auto& r : receivers)
    if (Component* c = r.Get()) received = Registry::Get().Invoke(c, e.functionName, e.arg) || received;
  if (!received)
    Log::Error("animation event " + e.functionName + " of clip " + clipName + " on " + target->Path() +
               " has no receiver");
}
