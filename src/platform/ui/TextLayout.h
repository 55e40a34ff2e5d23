#pragma once
// Fitting a label into its rectangle: a text that is too wide for it is broken at spaces into
// lines and, where the lines still do not fit, drawn smaller, so that no label runs out of
// its panel.

#include <functional>
#include <string>
#include <vector>

struct TextLines {
  std::vector<std::string> lines;
  float pixelHeight = 0;
  float lineHeight = 0;
};

// measure(text, pixelHeight) gives the drawn width of one line. The text keeps its size and
// stays one line when it fits; otherwise the largest size down to minScale * pixelHeight whose
// wrapped lines fit both the width and the height is taken (the smallest one when none does).
TextLines FitText(const std::string& text, float pixelHeight, float width, float height,
                  const std::function<float(const std::string&, float)>& measure, float minScale = 0.5f);
