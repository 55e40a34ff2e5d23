/*
 * Rewrites both ends of the line from world positions in PostUpdate, so moving either transform is
 * enough; OnCreate looks for a renderer on this object when none was set.
 */
#include "grab/WeaponBeam.h"

void WeaponBeam::OnCreate() {
  if (!_lineRenderer) _lineRenderer.Reset(GetComponent<LineRenderer>());
}

void WeaponBeam::SetTargetPosition(Vector3 position) { _beamTo->SetPosition(position); }

void WeaponBeam::PostUpdate() { _lineRenderer->SetPositions({GetTransform()->Position(), _beamTo->Position()}); }

void WeaponBeam::Reflect(TypeBuilder<WeaponBeam>& t) {
  t.Field("_lineRenderer", &WeaponBeam::_lineRenderer)
      .SameObject()
      .Required()
      .Field("_beamTo", &WeaponBeam::_beamTo)
      .Required();
}
