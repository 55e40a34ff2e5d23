#pragma once
// A text label of the user interface.

#include <string>

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"

class Text : public Behaviour {
 public:
  const std::string& GetText() const { return _text; }
  void SetText(const std::string& t) { _text = t; }
  int FontSize() const { return _fontSize; }
  void SetFontSize(int s) { _fontSize = s; }
  Color GetColor() const { return _color; }
  void SetColor(Color c) { _color = c; }
  static void Reflect(TypeBuilder<Text>& t);

 private:
  std::string _text;
  int _fontSize = 32;
  Color _color = Color::white();
};
