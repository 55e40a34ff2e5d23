#pragma once
// Registers one camera with the camera service from its first frame until it is destroyed.

#include "platform/core/Registry.h"
#include "platform/render/Camera.h"

class CameraService;

class LayerCamera : public Behaviour {
 public:
  void Start() override;
  void OnDestroy() override;

  static void Reflect(TypeBuilder<LayerCamera>& t);

 private:
  Ref<Camera> _camera;
  Ref<CameraService> _service;
};
