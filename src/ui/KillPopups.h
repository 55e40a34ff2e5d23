#pragma once
// The money a kill earns, popped up over the fallen enemy: "+N" in the coin's colour rises
// and fades. The level's win reward is what the kills share (the wallet still pays it with
// the win panel): each kill shows its share of what is left, and the last one the rest, so
// the pop-ups of a level add up to the reward the panel then counts. Looks from data.

#include <vector>

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"

class Text;

class KillPopups : public Behaviour {
 public:
  static void Reflect(TypeBuilder<KillPopups>& t);

  void Start() override;
  void OnDestroy() override;
  void Update() override;

  // Shows a pop-up over a world position; the share of the reward it shows.
  int Pop(Vector3 world);

 private:
  void OnFelled(Vector3 world);
  void OnLevelShown();

  Color _color{1, 0.84f, 0.2f, 1};
  int _fontSize = 64;
  float _rise = 140;    // reference pixels over its life
  float _lifetime = 0.9f;
  float _popScale = 1.6f;  // starting size over the settled one

  struct Popup {
    Ref<Text> text;
    Vector2 anchor;
    float age = 0;
  };
  std::vector<Popup> _popups;
  int _shown = 0;  // of this level's reward
  bool _subscribed = false;
};
