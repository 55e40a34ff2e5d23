#pragma once
// An image control: a sprite tinted by a colour. A filled image shows only the fraction
// fillAmount of itself, cut horizontally, vertically or radially from its fill origin.

#include <memory>

#include "platform/ui/Graphic.h"

class Sprite;

class Image : public Graphic {
 public:
  enum class Type { Simple, Sliced, Tiled, Filled };
  enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };
  // Fill origins: Horizontal: 0 left, 1 right; Vertical: 0 bottom, 1 top; radial fills count
  // the corners or edges from the bottom (left) round.

  const std::shared_ptr<Sprite>& GetSprite() const { return _sprite; }
  void SetSprite(std::shared_ptr<Sprite> s) { _sprite = std::move(s); }
  Type GetType() const { return _type; }
  void SetType(Type t) { _type = t; }
  FillMethod GetFillMethod() const { return _fillMethod; }
  void SetFillMethod(FillMethod m) { _fillMethod = m; }
  int FillOrigin() const { return _fillOrigin; }
  void SetFillOrigin(int o) { _fillOrigin = o; }
  bool FillClockwise() const { return _fillClockwise; }
  void SetFillClockwise(bool c) { _fillClockwise = c; }
  // Stored clamped to [0, 1].
  float FillAmount() const { return _fillAmount; }
  void SetFillAmount(float f) { _fillAmount = Mathf::Clamp01(f); }
  bool PreserveAspect() const { return _preserveAspect; }
  void SetPreserveAspect(bool p) { _preserveAspect = p; }

  static void Reflect(TypeBuilder<Image>& t);

 private:
  std::shared_ptr<Sprite> _sprite;
  Type _type = Type::Simple;
  FillMethod _fillMethod = FillMethod::Radial360;
  int _fillOrigin = 0;
  bool _fillClockwise = true;
  float _fillAmount = 1;
  bool _preserveAspect = false;
};
