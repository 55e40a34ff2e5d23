#pragma once
// What the player's controller and the enemies ask of the level being played. The level
// logic builds one per loaded level and owns it; the controller and the enemies sit below it
// and get a weak handle, which reads as none once that level's state has been dropped.

class ILevelManager {
 public:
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
};
