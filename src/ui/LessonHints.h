#pragma once
// The first level's lesson, one hint at a time, each gone once it is done: after the tap
// that starts the level, "the ring aims", "hold anywhere to take", "drag to aim at the
// enemy", "let go to throw". The texts are the level's data; the order and what counts as
// done are fixed here. While the lesson's level is loaded, the text of the controller's own
// start hint stays hidden (it would say the same thing twice).

#include <string>

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"

class TakeableObject;
class Taker;
class Text;

class LessonHints : public Behaviour {
 public:
  enum class Step { Start, Ring, Hold, Drag, Throw, Done };
  Step Current() const { return _step; }
  // The hint shown now ("" before the start and once the lesson is over).
  std::string Shown() const;

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  static void Reflect(TypeBuilder<LessonHints>& t);

 private:
  void Listen(Taker* taker);
  void OnTakeCompleted(TakeableObject* item);
  void OnThrown(TakeableObject* item);
  void Advance(Taker* taker);
  bool AimedAtAnItem() const;
  // Letting go now would throw at an enemy, by the controller's own rule.
  static bool AimedAtAnEnemy(Taker* taker);
  void Show();

  Ref<Text> _label;
  // A backing behind the label, shown with it.
  Ref<SceneObject> _backing;
  std::string _ringText = "The ring in the middle aims";
  std::string _holdText = "Hold anywhere to take what is in the ring";
  std::string _dragText = "Drag to aim at the enemy";
  std::string _throwText = "Let go to throw";
  // Seconds the ring's hint stays at least, so that it can be read.
  float _ringReadTime = 1.5f;

  Step _step = Step::Start;
  float _stepTime = 0;
  bool _taken = false;
  bool _thrown = false;
  Ref<Taker> _taker;
  Ref<Text> _hiddenStartHint;
};
