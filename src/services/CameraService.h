#pragma once
// Knows the base camera (the one that draws the 3D scene and that the game aims with) and
// puts every overlay camera on its stack, whichever scene the cameras come from and in
// whichever order they register.

#include <vector>

#include "foundation/Singleton.h"
#include "platform/render/Camera.h"

class CameraService : public Singleton<CameraService> {
 public:
  Camera* Main() const { return _baseCamera.Get(); }
  void Add(Camera* camera);
  void Remove(Camera* camera);

  // Registered overlay cameras, in registration order.
  std::vector<Camera*> OverlayCameras() const;

  static void Reflect(TypeBuilder<CameraService>& t) {}

 private:
  Ref<Camera> _baseCamera;
  std::vector<Ref<Camera>> _overlayCameras;
};
