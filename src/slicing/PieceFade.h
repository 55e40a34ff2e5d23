#pragma once
// A shattered piece that goes once it has come to rest: after its body has lain still (asleep,
// or nearly so) for Rest() seconds it stops taking part in physics, fades out over Fade()
// seconds and is destroyed. Moved again before it starts fading, it waits anew. A negative
// rest keeps the piece for good. The times come from the data of the object it broke from.

#include <memory>
#include <vector>

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"

class Material;

class PieceFade : public Behaviour {
 public:
  static void Reflect(TypeBuilder<PieceFade>& t);

  float Rest() const { return _rest; }
  void SetRest(float seconds) { _rest = seconds; }
  float Fade() const { return _fade; }
  void SetFade(float seconds) { _fade = seconds; }
  bool Fading() const { return _fading >= 0; }

  void Update() override;

 private:
  bool LyingStill() const;
  void BeginFade();

  float _rest = 4;
  float _fade = 1;
  float _still = 0;                                   // seconds lain still
  float _fading = -1;                                 // seconds into the fade; negative before it
  std::vector<std::shared_ptr<Material>> _materials;  // own copies, faded
  std::vector<float> _alphas;                         // their alphas before the fade
};
