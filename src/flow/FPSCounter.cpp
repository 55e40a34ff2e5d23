/*
 * Averages the unscaled frame time and draws it as milliseconds and frames per second. The numbers
 * are rounded as decimal text: FormatFixed prints seven significant digits, then cuts and carries
 * on that string.
 */
#include "flow/FPSCounter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/core/Engine.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"

// Each frame closes a tenth of the gap: from 0, steady frames of 0.02 s give 0.002, then 0.0038.
// The first readings are therefore too short.
void FPSCounter::Update() { deltaTime += (Time::UnscaledDeltaTime() - deltaTime) * 0.1f; }

void FPSCounter::OnOverlay() {
  int w = Screen::Width(), h = Screen::Height();
  Engine::OverlayLabel label;
  label.left = 0;
  label.top = 0;
  label.width = static_cast<float>(w);
  label.height = static_cast<float>(h * 2 / 100);
  label.fontSize = h / 30;
  label.color = Color(0, 0, 0.5f, 1);
  label.text = Label(deltaTime);
  Engine::Current().DrawOverlayLabel(label);
}

std::string FPSCounter::Label(float dt) {
  float msec = dt * 1000.0f;
  // A dt of 0 gives infinity here, which FormatFixed writes as a word.
  float fps = 1.0f / dt;
  return FormatFixed(msec, 1) + " ms (" + FormatFixed(fps, 0) + " fps)";
}

std::string FPSCounter::FormatFixed(float value, int decimals) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  // Seven significant digits: "d.dddddde[+-]xx".
  char sci[32];
  std::snprintf(sci, sizeof sci, "%.6e", static_cast<double>(value));
  bool negative = sci[0] == '-';
  const char* p = sci + (negative ? 1 : 0);
  std::string digits;
  digits += p[0];
  digits.append(p + 2, 6);
  // Index 8 holds the `e`, so parsing starts at the exponent's sign: 1.666667e+01 gives 1.
  int exponent = std::atoi(p + 9);
  // The digits as a fixed-point number: `point` digits before the decimal point.
  int point = exponent + 1;
  // 0.00123 has exponent -3 and point -2: two zeros go in front and the point moves to 0.
  if (point < 0) {
    digits.insert(0, static_cast<size_t>(-point), '0');
    point = 0;
  }
  int keep = point + decimals;  // digits kept
  if (static_cast<int>(digits.size()) < keep) digits.append(static_cast<size_t>(keep) - digits.size(), '0');
  // 16.66667 with one decimal keeps 166; the next digit, 6, makes it 167, shown as 16.7.
  bool roundUp = keep < static_cast<int>(digits.size()) && digits[static_cast<size_t>(keep)] >= '5';
  digits.resize(static_cast<size_t>(keep));
  if (roundUp) {
    int i = keep - 1;
    for (; i >= 0; --i) {
      if (digits[static_cast<size_t>(i)] == '9') {
        digits[static_cast<size_t>(i)] = '0';
      } else {
        ++digits[static_cast<size_t>(i)];
        break;
      }
    }
    // The carry ran off the front: 9.96 with one decimal goes from 99 to 00, then 100, shown as
    // 10.0.
    if (i < 0) {
      digits.insert(0, 1, '1');
      ++point;
    }
  }
  std::string intPart = digits.substr(0, static_cast<size_t>(point));
  std::string fracPart = digits.substr(static_cast<size_t>(point));
  // Leading zeros of the integer part go, but one stays.
  size_t nz = intPart.find_first_not_of('0');
  intPart = nz == std::string::npos ? "0" : intPart.substr(nz);
  std::string out = intPart;
  if (decimals > 0) out += "." + fracPart;
  // A value that rounds to zero shows no sign.
  if (negative && out.find_first_not_of("0.") != std::string::npos) out.insert(0, 1, '-');
  return out;
}

void FPSCounter::Reflect(TypeBuilder<FPSCounter>& t) { t.Field("deltaTime", &FPSCounter::deltaTime); }
