#pragma once
// The weight of a hit: a short hit-stop and a camera shake scaled by the hit, and the level's
// last kill (a sting, a moment of slow motion). Its numbers come from data (services.json).
// Players who get sick from motion turn shake (with the hit-stop) and slow motion off in the
// settings (EffectSettings); the sting plays either way.
//
// The shake moves the drawn view only (platform/render/CameraShake). Hit-stop and slow motion
// change the game's clock, so headless runs (the bot's seeded runs, whose bodies hashes are
// pinned) leave them out.

#include <memory>

#include "foundation/Singleton.h"
#include "platform/core/Event.h"

class AudioClip;

class GameFeel : public Singleton<GameFeel> {
 public:
  // A hit of `strength` (an item's speed into an enemy, m/s; a blast counts as its own).
  // `felled`: the hit kills (a longer stop).
  static void Hit(float strength, bool felled);
  static void Blast(float strength);
  // The level's last enemy fell.
  static void LastKill();
  // An enemy fell at a world position (its money pop-up shows there).
  static void Felled(Vector3 position);
  Event<Vector3> FelledAt;

  // Both switches at once: shake with the hit-stop, and slow motion.
  bool MotionEnabled() const;
  void SetMotionEnabled(bool on);
  // Whether the clock's effects run in this run (a window, not a headless run).
  bool TimeEffectsActive() const;

  void OnCreate() override;
  void Update() override;
  static void Reflect(TypeBuilder<GameFeel>& t);

 private:
  void Shake(float amplitude);
  // Holds the clock at `scale` (0: a stop) for `seconds` of unscaled time.
  void HoldTime(float scale, float seconds);
  void ApplyTime();

  // Hit-stop: real seconds of a stop for a felling hit and for an absorbed one.
  float _hitStop = 0.07f;
  float _absorbedHitStop = 0.05f;
  // Shake: metres of view offset per m/s of the hit, its cap, its seconds; a blast's own.
  float _shakePerSpeed = 0.006f;
  float _maxShake = 0.18f;
  float _shakeTime = 0.3f;
  float _blastShake = 0.25f;
  // Slow motion of the last kill: the time scale and how long it holds (real seconds).
  float _lastKillTimeScale = 0.3f;
  float _lastKillSlowTime = 0.8f;
  std::shared_ptr<AudioClip> _lastKillSting;
  float _stingVolume = 0.8f;

  double _stopUntil = 0;  // unscaled time the hit-stop ends
  double _slowUntil = 0;  // unscaled time the slow motion ends
  float _slowScale = 1;
  float _heldScale = 1;   // the time scale this service set (1: none held)
};
