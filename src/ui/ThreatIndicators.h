#pragma once
// Marks at the screen's edge for every living enemy outside the view, behind included: a
// marker on the edge towards which the view must turn, an arrow beside it pointing that way,
// both growing and reddening as the enemy comes closer. The marks are public, read-only, so
// that whoever plays (the bot too) learns of off-screen enemies only through what is shown.
//
// Lives on an object that stretches over its canvas; its markers are children made on demand.

#include <memory>
#include <vector>

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"

class Enemy;
class Image;
class Sprite;

struct ThreatMark {
  // Where the marker sits, in screen pixels from the bottom left.
  Vector2 screenPos;
  // The way to turn, a unit vector on the screen (x right, y up).
  Vector2 direction;
  // 0 far away .. 1 close to the player.
  float urgency = 0;
  Ref<Enemy> enemy;
};

class ThreatIndicators : public Behaviour {
 public:
  const std::vector<ThreatMark>& Marks() const { return _marks; }
  // The urgency a mark would show for an enemy this far off (metres along the ground), so
  // that an enemy in view can be weighed against the marks.
  float UrgencyAt(float distance) const;

  void PostUpdate() override;
  void OnDisable() override;

  static void Reflect(TypeBuilder<ThreatIndicators>& t);

 private:
  struct Shown {
    Ref<Image> marker;
    Ref<Image> arrow;
  };
  void Place(size_t index, const ThreatMark& mark);
  void HideFrom(size_t index);

  std::shared_ptr<Sprite> _marker;
  // Eight arrows, east first, counter-clockwise in steps of 45 degrees.
  std::vector<std::shared_ptr<Sprite>> _arrows;
  // Marker size in canvas units, far and near, and its distance from the screen's edge.
  float _farSize = 70;
  float _nearSize = 110;
  float _margin = 80;
  // Distances (metres, along the ground from the camera) of least and most urgency.
  float _nearDistance = 6;
  float _farDistance = 35;
  Color _farColor{1, 0.85f, 0.2f, 0.85f};
  Color _nearColor{1, 0.15f, 0.1f, 1};

  std::vector<ThreatMark> _marks;
  std::vector<Shown> _shown;
};
