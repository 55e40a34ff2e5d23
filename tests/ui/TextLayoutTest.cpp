// Labels too wide for their rectangle wrap at spaces and, where the lines still do not fit,
// shrink; labels that fit are left alone. Measured with a font whose every character is
// half as wide as the text is high.

#include <gtest/gtest.h>

#include "platform/ui/TextLayout.h"

namespace {
float HalfWidth(const std::string& s, float px) { return static_cast<float>(s.size()) * px * 0.5f; }
}  // namespace

TEST(TextLayout, TooWideLabelsWrapThenShrinkAndFittingOnesStayAsTheyAre) {
  struct Case {
    const char* text;
    float px, width, height;
    std::vector<std::string> lines;
    float minPx, maxPx;
  } cases[] = {
      // Fits: one line at its size.
      {"Try again", 40, 400, 60, {"Try again"}, 40, 40},
      // Too wide for one line, room for two: wrapped at its size.
      {"Throw things at them before they reach you",
       44,
       720,
       200,
       {"Throw things at them before they", "reach you"},
       44,
       44},
      // Too wide, and two lines are too tall: smaller until the lines fit.
      {"Throw things at them before they reach you", 44, 720, 60, {}, 22, 43},
      // A newline always breaks.
      {"one\ntwo", 20, 400, 100, {"one", "two"}, 20, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TextLines fit = FitText(c.text, c.px, c.width, c.height, HalfWidth);
    if (!c.lines.empty()) {
      EXPECT_EQ(fit.lines, c.lines);
    }
    EXPECT_GE(fit.pixelHeight, c.minPx);
    EXPECT_LE(fit.pixelHeight, c.maxPx);
    for (const std::string& l : fit.lines) EXPECT_LE(HalfWidth(l, fit.pixelHeight), c.width) << l;
    if (fit.lines.size() > 1) {
      EXPECT_LE(fit.lineHeight * static_cast<float>(fit.lines.size()), c.height);
    }
  }
}

TEST(TextLayout, ALabelThatCannotFitStopsAtHalfItsSize) {
  TextLines fit = FitText("Unbreakablewordthatistoolong", 40, 100, 40, HalfWidth);
  EXPECT_FLOAT_EQ(fit.pixelHeight, 20);
  ASSERT_EQ(fit.lines.size(), 1u);
}
