#include "services/LayerCamera.h"

#include "platform/core/Log.h"
#include "services/CameraService.h"

void LayerCamera::Start() {
  _service.Reset(CameraService::Instance());
  if (!_camera) {
    Log::Error("LayerCamera on " + GetObject()->Path() + ": _camera is not set");
    return;
  }
  if (CameraService* s = _service.Get()) s->Add(_camera.Get());
}

void LayerCamera::OnDestroy() {
  CameraService* s = _service.Get();
  if (!s) return;
  // A camera destroyed first reads as none; the service then only drops its dead entries.
  s->Remove(_camera.Get());
}

void LayerCamera::Reflect(TypeBuilder<LayerCamera>& t) {
  t.Field("_camera", &LayerCamera::_camera).SameObject().Required();
}
