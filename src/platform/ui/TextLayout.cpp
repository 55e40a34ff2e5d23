/*
 * Breaks a label into lines and shrinks it in steps until the lines fit their rectangle. FitText
 * wraps at a trial size, lets Fits judge the result and repeats, since smaller letters may need
 * fewer lines.
 */
#include "platform/ui/TextLayout.h"

namespace {
constexpr float LineSpacing = 1.15f;
constexpr float ShrinkStep = 0.05f;

// Runs of spaces collapse and those at the ends vanish, because empty words are dropped.
std::vector<std::string> Words(const std::string& paragraph) {
  std::vector<std::string> words;
  std::string word;
  for (char c : paragraph) {
    if (c == ' ') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// Greedy breaking at spaces; explicit newlines always break. A single word wider than the
// width stands on a line of its own.
std::vector<std::string> Wrap(const std::string& text, float px, float width,
                              const std::function<float(const std::string&, float)>& measure) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    size_t nl = text.find('\n', start);
    std::string paragraph = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    std::string line;
    for (const std::string& w : Words(paragraph)) {
      std::string candidate = line.empty() ? w : line + " " + w;
      if (!line.empty() && measure(candidate, px) > width) {
        lines.push_back(line);
        line = w;
      } else {
        line = candidate;
      }
    }
    // Also reached with no words, so an empty paragraph keeps its blank line.
    lines.push_back(line);
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return lines;
}

bool Fits(const std::vector<std::string>& lines, float px, float width, float height,
          const std::function<float(const std::string&, float)>& measure) {
  // The height counts from two lines up: three lines at 20 px need 69. A single line is judged by
  // its width alone.
  if (lines.size() > 1 && static_cast<float>(lines.size()) * px * LineSpacing > height) return false;
  for (const std::string& l : lines)
    if (measure(l, px) > width) return false;
  return true;
}
}  // namespace

TextLines FitText(const std::string& text, float pixelHeight, float width, float height,
                  const std::function<float(const std::string&, float)>& measure, float minScale) {
  TextLines out;
  out.pixelHeight = pixelHeight;
  out.lineHeight = pixelHeight * LineSpacing;
  // The unwrapped text is passed on untouched, with its spaces as written.
  if (text.find('\n') == std::string::npos && measure(text, pixelHeight) <= width) {
    out.lines = {text};
    return out;
  }
  for (float scale = 1.0f;; scale -= ShrinkStep) {
    // Clamping makes the last try land exactly on minScale, where the loop ends whether the lines
    // fit or not.
    if (scale < minScale) scale = minScale;
    const float px = pixelHeight * scale;
    out.lines = Wrap(text, px, width, measure);
    out.pixelHeight = px;
    out.lineHeight = px * LineSpacing;
    if (scale <= minScale || Fits(out.lines, px, width, height, measure)) return out;
  }
}
