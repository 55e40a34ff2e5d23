#include "platform/animation/AnimationClip.h"

#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"

namespace {
// The stretch of `keys` that holds `time` (strictly inside the first and last key): the
// index of its later key, and how far along it `time` is.
size_t Stretch(const std::vector<AnimationKey>& keys, float time, float& t) {
  size_t hi = 1;
  while (hi < keys.size() && keys[hi].time < time) ++hi;
  const AnimationKey& a = keys[hi - 1];
  const AnimationKey& b = keys[hi];
  float span = b.time - a.time;
  t = span > 0 ? (time - a.time) / span : 1.0f;
  return hi;
}

// The one axis both Euler turns of a stretch are about (every other angle exactly zero in
// both), or -1.
int StretchAxis(Vector3 a, Vector3 b) {
  int axis = -1;
  for (int i = 0; i < 3; ++i) {
    if (a[i] == 0 && b[i] == 0) continue;
    if (axis >= 0) return -1;
    axis = i;
  }
  return axis < 0 ? 0 : axis;  // no turn at all: about any axis
}

// Quaternion::Euler of a turn of `degrees` about one axis alone, computed as Euler does (the
// turns about the other two axes are identities) so that the result is the same to the bit,
// signed zeros included, with one sine and cosine.
Quaternion EulerAbout(int axis, float degrees) {
  const Vector3 unit[3] = {Vector3::right(), Vector3::up(), Vector3::forward()};
  const Vector3 a = unit[axis];
  const float h = degrees * Mathf::Deg2Rad * 0.5f;
  const float s = std::sin(h);
  Quaternion q[3] = {Quaternion::identity(), Quaternion::identity(), Quaternion::identity()};
  q[axis] = Quaternion(a.x * s, a.y * s, a.z * s, std::cos(h));
  // Euler applies Z, then X, then Y: qy * qx * qz.
  return q[1] * q[0] * q[2];
}
}  // namespace

Vector3 AnimationCurve::Evaluate(float time) const {
  if (keys.empty()) return {};
  if (time <= keys.front().time) return keys.front().value;
  if (time >= keys.back().time) return keys.back().value;
  float t = 0;
  size_t hi = Stretch(keys, time, t);
  return Vector3::Lerp(keys[hi - 1].value, keys[hi].value, t);
}

void AnimationCurve::PrepareRotations() {
  turns.clear();
  stretchAxis.clear();
  for (const AnimationKey& k : keys) turns.push_back(Quaternion::Euler(k.value));
  for (size_t i = 0; i + 1 < keys.size(); ++i)
    stretchAxis.push_back(static_cast<signed char>(StretchAxis(keys[i].value, keys[i + 1].value)));
}

Quaternion AnimationCurve::EvaluateRotation(float time) const {
  if (keys.empty() || turns.size() != keys.size()) return Quaternion::Euler(Evaluate(time));
  if (time <= keys.front().time) return turns.front();
  if (time >= keys.back().time) return turns.back();
  float t = 0;
  size_t hi = Stretch(keys, time, t);
  const int axis = stretchAxis[hi - 1];
  if (axis < 0) return Quaternion::Euler(Vector3::Lerp(keys[hi - 1].value, keys[hi].value, t));
  // Vector3::Lerp's arithmetic for the one angle that moves; the others stay exactly zero.
  const float a = keys[hi - 1].value[axis], b = keys[hi].value[axis];
  return EulerAbout(axis, a + (b - a) * Mathf::Clamp01(t));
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
  if (c.property == AnimationCurve::Property::Rotation) {
    t->SetLocalRotation(c.EvaluateRotation(local));
    return;
  }
  Vector3 v = c.Evaluate(local);
  switch (c.property) {
    case AnimationCurve::Property::Position:
      t->SetLocalPosition(v);
      break;
    case AnimationCurve::Property::Rotation:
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
