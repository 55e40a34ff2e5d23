#include "grab/FingerRoot.h"

#include "platform/core/Time.h"

void FingerRoot::Update() {
  GetTransform()->SetPosition(_trajectory->GetPosition(_progress));
  // A path not built yet (-1) or of no length has no way to walk; dividing by it would
  // poison the progress for good.
  float length = _trajectory->TotalLength();
  if (!(length > 0)) return;
  _progress += _speed / length * Time::DeltaTime();
  if (_progress > 1) _progress -= 1;
}

void FingerRoot::Reflect(TypeBuilder<FingerRoot>& t) {
  t.Field("_trajectory", &FingerRoot::_trajectory).Required().Field("_speed", &FingerRoot::_speed);
}
