#pragma once
// A text label of the user interface. An outline (a rim of its own colour around each glyph)
// keeps it readable over any background. A text too wide for its rectangle is wrapped and, if
// need be, drawn smaller (TextLayout.h).

#include <string>

#include "platform/ui/Graphic.h"

class Text : public Graphic {
 public:
  const std::string& GetText() const { return _text; }
  void SetText(const std::string& t) { _text = t; }
  int FontSize() const { return _fontSize; }
  void SetFontSize(int s) { _fontSize = s; }
  // Width of the outline in reference pixels; 0 draws none.
  float OutlineWidth() const { return _outlineWidth; }
  Color OutlineColor() const { return _outlineColor; }
  void SetOutline(float width, Color color) {
    _outlineWidth = width < 0 ? 0 : width;
    _outlineColor = color;
  }
  static void Reflect(TypeBuilder<Text>& t);

 private:
  std::string _text;
  int _fontSize = 32;
  float _outlineWidth = 0;
  Color _outlineColor{0, 0, 0, 0.75f};
};
