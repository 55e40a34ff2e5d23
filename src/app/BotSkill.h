#pragma once
// How well the self-playing player plays: the limits of a human hand and eye, as numbers.
// The "machine" skill has none of them (it acts the frame it sees something, drags as fast
// as the controller follows and aims exactly); the named profiles are players of
// increasing skill, and "idle" starts the level and then does nothing.

#include <string>

struct BotSkill {
  std::string name = "machine";
  bool idle = false;
  // Seconds between something new happening (the level starting, a throw leaving, a target
  // falling) and the player acting on it.
  double reaction = 0;
  // Seconds spent picking an item, and again an enemy, before the finger moves.
  double choiceTime = 0;
  // Standard deviation, in degrees, of the angle by which each throw misses where it was meant.
  float aimError = 0;
  // How fast the finger drags, in screen pixels per second (0: as fast as the view follows).
  float dragSpeed = 0;
  // How close, in degrees, the view must be to the intended one before the finger lets go.
  float aimTolerance = 0.3f;
  // Chance per take of letting go before the gun has the item (the take is lost).
  float earlyRelease = 0;
  // Chance per choice of considering only what is in view, overlooking items and enemies
  // to the sides and behind; when nothing is in view the player looks around, after a
  // reaction time.
  float missBehind = 0;

  // A named profile: machine, expert, casual, novice or idle. False for an unknown name.
  static bool FromName(const std::string& name, BotSkill& out);
  // Applies "key=value,key=value" over this skill (keys: reaction, choice, aim, drag,
  // tolerance, early, behind). False with a one-line reason for a bad key or value.
  bool Apply(const std::string& parameters, std::string& error);
  // The parameters in the form Apply reads.
  std::string Describe() const;
};
