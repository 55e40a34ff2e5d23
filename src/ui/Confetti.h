#pragma once
// A short celebration on a panel: a burst of paper confetti thrown up from below the panel's
// middle, fluttering as it falls, gone after its lifetime. Played each time the panel shows;
// counts, colours and motion from data. Real time: it plays even while the game stands still.

#include <vector>

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"

class Image;

class Confetti : public Behaviour {
 public:
  static void Reflect(TypeBuilder<Confetti>& t);

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  // Pieces still flying.
  size_t Flying() const { return _pieces.size(); }

 private:
  void Clear();

  int _count = 60;
  std::vector<Color> _colors{{1, 0.3f, 0.3f, 1}, {1, 0.85f, 0.2f, 1}, {0.3f, 0.8f, 1, 1}, {0.4f, 0.95f, 0.4f, 1}};
  float _speed = 1500;    // reference pixels per second, at the throw
  float _gravity = 2200;  // reference pixels per second squared
  float _lifetime = 1.8f;
  Vector2 _pieceSize{22, 34};

  struct Piece {
    Ref<Image> image;
    Vector2 position, velocity;
    float flutter = 0, phase = 0;
    Color color;
  };
  std::vector<Piece> _pieces;
  float _age = 0;
  unsigned _seed = 12345;
};
