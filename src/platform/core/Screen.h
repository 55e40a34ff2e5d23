#pragma once
// The device screen: size in pixels and the safe area. Set by the window, by flags, or by
// tests.

#include <string>

#include "platform/math/Math.h"

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  float xMin() const { return x; }
  float yMin() const { return y; }
  float xMax() const { return x + width; }
  float yMax() const { return y + height; }
  Vector2 center() const { return {x + width / 2, y + height / 2}; }
  bool Contains(Vector2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
  bool operator==(const Rect& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};

class Screen {
 public:
  static int Width();
  static int Height();
  // Sets the size; the safe area follows unless set on its own.
  static void SetSize(int width, int height);
  // In pixels, origin at the bottom left.
  static Rect SafeArea();
  static void SetSafeArea(Rect r);
  static float Dpi();
  static void SetDpi(float dpi);
  // Command-line flags "--screen=WIDTHxHEIGHT" and "--safe-area=X,Y,WIDTH,HEIGHT": true when
  // the argument is one of them (a malformed value is logged and leaves the screen as it was).
  static bool ApplyFlag(const std::string& arg);
};
