#pragma once
// The gun's beam: a two-point poly-line from the beam's own object to a marker, redrawn
// after every frame's updates so it follows both ends.

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"
#include "platform/render/LineRenderer.h"

class WeaponBeam : public Behaviour {
 public:
  // Places the end marker at a world point.
  void SetTargetPosition(Vector3 position);
  Transform* BeamTo() const { return _beamTo.Get(); }

  void OnCreate() override;
  void PostUpdate() override;

  static void Reflect(TypeBuilder<WeaponBeam>& t);

 private:
  Ref<LineRenderer> _lineRenderer;
  Ref<Transform> _beamTo;
};
