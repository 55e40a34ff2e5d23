#pragma once
// What the player's controller asks of the level being played. The controller builds one per
// loaded level but sits below the level logic that implements it, so it builds it through a
// factory that the level logic installs.

#include <memory>

class ILevelManager {
 public:
  using Factory = std::unique_ptr<ILevelManager> (*)();

  virtual ~ILevelManager() = default;
  // Listens to what the level's win and item restore need.
  virtual void Prepare() = 0;
  // Starts the level.
  virtual void Start() = 0;
  // Puts every taken item back.
  virtual void RestoreItems() = 0;
  // An enemy has got the player: true the first time, when the caller reports the loss;
  // false once the attempt has been lost or won. A lost attempt can no longer be won.
  virtual bool Lose() = 0;
  // Whether the last enemy has fallen in this attempt.
  virtual bool Won() const = 0;

  // A manager for the level that has just loaded (a census of it); null while no factory is
  // installed.
  static std::unique_ptr<ILevelManager> Create();
  static void SetFactory(Factory factory);
};
