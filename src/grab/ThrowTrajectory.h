#pragma once
// Keeps the two markers of a throw arc under the pointer: the end on the ground under the
// pointer, the middle above the midpoint at a height that grows with the throw's length.
// Which component draws the arc through them is up to the level. A level scene cannot name
// the camera of the start scene: without one set it uses the main camera. With _alongSight
// the ray goes through the crosshair (the screen's centre) instead, which is where the
// controller throws.

#include <optional>

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Camera.h"

class ThrowTrajectory : public Behaviour {
 public:
  // Where the throw will go, when the holder knows it: the line then runs straight there, as
  // the item will fly, instead of arcing to the ground under the ray. Kept until changed.
  void AimAt(std::optional<Vector3> target) { _aim = target; }

  void Update() override;
  void OnEnable() override;
  void OnDisable() override;

  static void Reflect(TypeBuilder<ThrowTrajectory>& t);

 private:
  void ShowLine(bool shown);

  Ref<SceneObject> _middle;
  Ref<SceneObject> _end;
  Ref<Camera> _camera;
  float _heightMultiplier = 1;
  bool _alongSight = false;
  std::optional<Vector3> _aim;
};
