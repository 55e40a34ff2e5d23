#pragma once
// The first time a level brings a mechanic (ice, walls that break, armour, ...), one short
// card says what it is. The level's data holds the card (a key, a title, a line); the
// user-interface scene holds the panel that shows it. A card is shown until the level's first
// throw, then fades; from then on the preference store remembers it as seen, so it never
// comes back, not on the next try and not in a later level that brings the same key.

#include <string>

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"

class CanvasGroup;
class TakeableObject;
class Taker;
class Text;

class MechanicCard : public Behaviour {
 public:
  const std::string& Key() const { return _key; }
  const std::string& Title() const { return _title; }
  const std::string& Line() const { return _text; }
  // Whether this card's key has been seen (the preference store's "SeenCard.KEY").
  bool Seen() const;
  void MarkSeen() const;
  static std::string PrefKey(const std::string& key) { return "SeenCard." + key; }

  void Start() override;

  static void Reflect(TypeBuilder<MechanicCard>& t);

 private:
  std::string _key;
  std::string _title;
  std::string _text;
};

class MechanicCardPanel : public Behaviour {
 public:
  // Shows the card over the top of the view until the level's first throw.
  void Show(const MechanicCard& card);
  bool Showing() const { return _showing; }

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  static void Reflect(TypeBuilder<MechanicCardPanel>& t);

 private:
  void OnThrown(TakeableObject* item);
  void StopListening();

  Ref<CanvasGroup> _canvasGroup;
  Ref<Text> _title;
  Ref<Text> _line;
  // Seconds the card stays after the first throw, and its fade.
  float _stayAfterThrow = 1.5f;
  float _fadeTime = 0.4f;

  bool _showing = false;
  bool _thrown = false;
  float _sinceThrow = 0;
  std::string _key;
  Ref<Taker> _taker;
};
