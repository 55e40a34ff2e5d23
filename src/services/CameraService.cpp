/*
 * Keeps one base camera and a list of overlays, and joins them on the base camera's stack. An
 * overlay that arrives first waits in the list until a base is added.
 */
#include "services/CameraService.h"

#include <algorithm>

void CameraService::Add(Camera* camera) {
  if (!camera) return;
  if (camera->RenderType() != CameraRenderType::Base) {
    if (Camera* base = _baseCamera.Get()) base->AddToStack(camera);
    _overlayCameras.emplace_back(camera);
    return;
  }
  // The latest base replaces the earlier one and receives each overlay still alive.
  _baseCamera.Reset(camera);
  for (Camera* overlay : OverlayCameras()) camera->AddToStack(overlay);
}

void CameraService::Remove(Camera* camera) {
  // A camera destroyed before its registration ends reads as none: drop it from the list.
  _overlayCameras.erase(
      std::remove_if(_overlayCameras.begin(), _overlayCameras.end(), [](const Ref<Camera>& r) { return !r; }),
      _overlayCameras.end());
  if (!camera) return;
  if (camera == _baseCamera.Get()) {
    // The overlays stay listed, so the next base added gets them on its stack.
    _baseCamera.Reset();
    return;
  }
  if (Camera* base = _baseCamera.Get()) base->RemoveFromStack(camera);
  auto it = std::find_if(_overlayCameras.begin(), _overlayCameras.end(),
                         [camera](const Ref<Camera>& r) { return r.Get() == camera; });
  if (it != _overlayCameras.end()) _overlayCameras.erase(it);
}

std::vector<Camera*> CameraService::OverlayCameras() const {
  std::vector<Camera*> out;
  for (const Ref<Camera>& r : _overlayCameras)
    if (Camera* c = r.Get()) out.push_back(c);
  return out;
}
