#pragma once
// A generic vocabulary for things that can be thrown: a body to move and the speed a throw
// gives it. The item kinds of this folder do not use it; it is kept for new kinds.

class RigidBody;

class IThrowable {
 public:
  virtual ~IThrowable() = default;
  virtual RigidBody* Root() const = 0;
  virtual float ThrowForce() const = 0;
};

enum class ThrowableLifetime { OneHit = 0, Endless = 1 };
