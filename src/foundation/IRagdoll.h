#pragma once
// A body that can be switched between animated and physical.

class IRagdoll {
 public:
  virtual ~IRagdoll() = default;
  // true switches the ragdoll on, false off.
  virtual void ToggleRagdoll(bool state) = 0;
};
