/*
 * Throws a burst of small images when enabled and flies them by hand until their shared age
 * reaches the lifetime. OnEnable discards leftovers, resets the age and builds the burst; Update
 * then moves each piece and derives its flutter and fade from that age. Expiry, disabling and a
 * new burst all end the old pieces through Clear, so the scene objects and the list go together.
 */
#include "ui/Confetti.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Time.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

void Confetti::Reflect(TypeBuilder<Confetti>& t) {
  t.Field("_count", &Confetti::_count)
      .AtLeast(0)
      .Field("_colors", &Confetti::_colors)
      .Field("_speed", &Confetti::_speed)
      .Field("_gravity", &Confetti::_gravity)
      .Field("_lifetime", &Confetti::_lifetime)
      .MoreThan(0)
      .Field("_pieceSize", &Confetti::_pieceSize);
}

void Confetti::OnEnable() {
  Clear();
  _age = 0;
  // Leaving here also keeps the modulo by the number of colours below from dividing by zero.
  if (_colors.empty()) return;
  // Its own little generator: the game's shared one stays untouched.
  auto next = [this] {
    // The unsigned product wraps, and dropping the low 8 bits leaves 24, which a float holds
    // exactly, so the result stays below 1.
    _seed = _seed * 1664525u + 1013904223u;
    return static_cast<float>(_seed >> 8) / 16777216.0f;
  };
  for (int i = 0; i < _count; ++i) {
    SceneObject* o = SceneObject::Create("Confetti", GetTransform());
    auto* rect = o->AddComponent<RectTransform>();
    rect->SetAnchorMin({0.5f, 0.5f});
    rect->SetAnchorMax({0.5f, 0.5f});
    rect->SetPivot({0.5f, 0.5f});
    rect->SetSizeDelta(_pieceSize);
    auto* image = o->AddComponent<Image>();
    image->SetRaycastTarget(false);
    Piece p;
    p.image.Reset(image);
    p.color = _colors[static_cast<size_t>(i) % _colors.size()];
    // Thrown up in a fan from two points either side of the middle.
    const float side = i % 2 ? 1.0f : -1.0f;
    // Measured from straight up, 8 to 58 degrees outwards: the right-hand point throws between 82
    // and 32 degrees, the left-hand one between 98 and 148.
    const float angle = (90 - side * (8 + 50 * next())) * Mathf::Deg2Rad;
    const float speed = _speed * (0.6f + 0.4f * next());
    p.position = {side * 150, -380};
    p.velocity = {std::cos(angle) * speed, std::sin(angle) * speed};
    p.flutter = 6 + 8 * next();
    p.phase = next() * 6.2831853f;
    image->SetColor(p.color);
    rect->SetAnchoredPosition(p.position);
    _pieces.push_back(p);
  }
}

void Confetti::OnDisable() { Clear(); }

void Confetti::Clear() {
  for (Piece& p : _pieces)
    if (p.image) Engine::Current().Destroy(p.image->GetObject());
  _pieces.clear();
}

void Confetti::Update() {
  if (_pieces.empty()) return;
  // Capped so that one long frame does not make the pieces leap.
  const float dt = std::min(Time::UnscaledDeltaTime(), 0.05f);
  _age += dt;
  if (_age >= _lifetime) {
    Clear();
    return;
  }
  // Full until the last 30% of the lifetime: with 1.8 s the fade takes 0.54 s, and at age 1.53 it
  // is half.
  const float fade = std::min(1.0f, (_lifetime - _age) / (_lifetime * 0.3f));
  for (Piece& p : _pieces) {
    Image* image = p.image.Get();
    if (!image) continue;
    // Paper: the air holds it back, more so as it tumbles.
    p.velocity.y -= _gravity * dt;
    p.velocity = p.velocity * std::exp(-1.6f * dt);
    p.position = p.position + p.velocity * dt;
    const float turn = std::cos(p.phase + p.flutter * _age);
    image->GetRectTransform()->SetAnchoredPosition(p.position + Vector2(12 * turn, 0));
    image->GetRectTransform()->SetSizeDelta({_pieceSize.x * std::max(0.15f, std::fabs(turn)), _pieceSize.y});
    Color c = p.color;
    c.a *= fade;
    image->SetColor(c);
  }
}
