#pragma once
// A text label of the user interface.

#include <string>

#include "platform/ui/Graphic.h"

class Text : public Graphic {
 public:
  const std::string& GetText() const { return _text; }
  void SetText(const std::string& t) { _text = t; }
  int FontSize() const { return _fontSize; }
  void SetFontSize(int s) { _fontSize = s; }
  static void Reflect(TypeBuilder<Text>& t);

 private:
  std::string _text;
  int _fontSize = 32;
};
