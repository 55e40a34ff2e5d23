/*
 * Supplies the scalar helpers and small value types on which the physics code does its arithmetic.
 * Vectors come first, and quaternions, matrices, planes, rays and boxes are built on them. Objects
 * are plain copies with public fields and no shared state, so a rule such as a unit normal is set
 * up by a constructor and can be undone by writing the field directly. Vector comparison carries a
 * tolerance while colour comparison is exact. Short operations are inline here.
 */
#pragma once
// Vectors, rotations and shapes of the engine layer. World space is left-handed with Y up and
// +Z forward; angles at the interface are degrees. Small and header-light: everything else
// in the game includes this.

#include <cmath>
#include <cstdint>
#include <string>

namespace Mathf {
constexpr float PI = 3.14159265358979323846f;
constexpr float Deg2Rad = PI / 180.0f;
constexpr float Rad2Deg = 180.0f / PI;
// The smallest positive subnormal float. It is no use as a tolerance: adding it to 1 gives exactly
// 1.
constexpr float Epsilon = 1.401298e-45f;

// The bounds must satisfy lo <= hi. A NaN fails both comparisons and comes back unchanged.
inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
// Because t is clamped the result does not run past an end: Lerp(10, 20, 1.5) is 20, where
// LerpUnclamped gives 25.
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// The a != b test avoids a division by zero and yields 0 for an empty range. A falling range works
// too: InverseLerp(10, 0, 2.5) is -7.5 / -10 = 0.75.
inline float InverseLerp(float a, float b, float v) { return a != b ? Clamp01((v - a) / (b - a)) : 0.0f; }
// Zero counts as positive, so the result is 1 or -1 and never 0.
inline float Sign(float v) { return v >= 0.0f ? 1.0f : -1.0f; }
// Snapping to target inside maxDelta prevents overshoot and jitter around it: with a step of 3
// towards 10, 0 becomes 3 and 9 becomes 10. A negative maxDelta skips the snap and moves away from
// the target.
inline float MoveTowards(float cur, float target, float maxDelta) {
  if (std::fabs(target - cur) <= maxDelta) return target;
  return cur + Sign(target - cur) * maxDelta;
}
// Equal within a small relative tolerance, like the engine's approximate comparison.
bool Approximately(float a, float b);
// Nearest integer, halves to the even neighbour (0.5 -> 0, 1.5 -> 2, 2.5 -> 2).
int RoundToInt(float v);
double RoundHalfEven(double v);
float Repeat(float t, float length);
float DeltaAngle(float current, float target);
}  // namespace Mathf

struct Vector2 {
  float x = 0, y = 0;
  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
  static constexpr Vector2 zero() { return {0, 0}; }
  static constexpr Vector2 one() { return {1, 1}; }
  Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
  Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
  Vector2 operator-() const { return {-x, -y}; }
  Vector2 operator*(float s) const { return {x * s, y * s}; }
  Vector2 operator/(float s) const { return {x / s, y / s}; }
  Vector2& operator+=(Vector2 o) { x += o.x; y += o.y; return *this; }
  Vector2& operator-=(Vector2 o) { x -= o.x; y -= o.y; return *this; }
  Vector2& operator*=(float s) { x *= s; y *= s; return *this; }
  float SqrMagnitude() const { return x * x + y * y; }
  float Magnitude() const { return std::sqrt(SqrMagnitude()); }
  Vector2 Normalized() const;
  // The limit applies to the squared distance, so points closer than about 1e-5 are equal. This is
  // not transitive: a can equal b and b equal c while a differs from c, which rules it out for
  // hashing or ordering.
  bool operator==(Vector2 o) const { return (*this - o).SqrMagnitude() < 1e-10f; }
  bool operator!=(Vector2 o) const { return !(*this == o); }
  static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
  static float Distance(Vector2 a, Vector2 b) { return (a - b).Magnitude(); }
  static Vector2 Lerp(Vector2 a, Vector2 b, float t) { t = Mathf::Clamp01(t); return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }
  static Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
};
inline Vector2 operator*(float s, Vector2 v) { return v * s; }

struct Vector3 {
  float x = 0, y = 0, z = 0;
  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  static constexpr Vector3 zero() { return {0, 0, 0}; }
  static constexpr Vector3 one() { return {1, 1, 1}; }
  static constexpr Vector3 up() { return {0, 1, 0}; }
  static constexpr Vector3 down() { return {0, -1, 0}; }
  static constexpr Vector3 right() { return {1, 0, 0}; }
  static constexpr Vector3 left() { return {-1, 0, 0}; }
  static constexpr Vector3 forward() { return {0, 0, 1}; }
  static constexpr Vector3 back() { return {0, 0, -1}; }

  // Index 0 is x and 1 is y; any other value selects z, without a range check.
  float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
  // Returns a reference, so an axis chosen at run time can be written, as the capsule does when it
  // sizes its box.
  float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
  Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vector3 operator-() const { return {-x, -y, -z}; }
  Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vector3& operator+=(Vector3 o) { x += o.x; y += o.y; z += o.z; return *this; }
  Vector3& operator-=(Vector3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  Vector3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
  // Equal when the squared length of the difference is below 1e-10.
  bool operator==(Vector3 o) const { return (*this - o).SqrMagnitude() < 1e-10f; }
  bool operator!=(Vector3 o) const { return !(*this == o); }
  // Compares without tolerance, for callers that must notice even the smallest change. A vector
  // holding a NaN is not equal even to itself.
  bool ExactlyEquals(Vector3 o) const { return x == o.x && y == o.y && z == o.z; }

  // Enough for comparing lengths, and it saves the square root.
  float SqrMagnitude() const { return x * x + y * y + z * z; }
  float Magnitude() const { return std::sqrt(SqrMagnitude()); }
  // A vector of length at most 1e-5 normalises to zero.
  Vector3 Normalized() const;
  void Normalize() { *this = Normalized(); }

  static float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  // Order matters, since swapping the arguments negates the result. Right (1,0,0) crossed with up
  // (0,1,0) gives forward (0,0,1).
  static Vector3 Cross(Vector3 a, Vector3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
  static float Distance(Vector3 a, Vector3 b) { return (a - b).Magnitude(); }
  static Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static Vector3 Lerp(Vector3 a, Vector3 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
  // A t outside 0 to 1 extrapolates along the same line: t = 2 lands as far beyond b as b is from
  // a.
  static Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t}; }
  static Vector3 MoveTowards(Vector3 cur, Vector3 target, float maxDelta);
  static Vector3 Project(Vector3 v, Vector3 onNormal);
  static Vector3 ProjectOnPlane(Vector3 v, Vector3 planeNormal);
  static Vector3 ClampMagnitude(Vector3 v, float maxLength);
  // Unsigned angle in degrees.
  static float Angle(Vector3 a, Vector3 b);
  // Works per component, so the result may be neither input. If one side is NaN, fmin returns the
  // other.
  static Vector3 Min(Vector3 a, Vector3 b) { return {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z)}; }
  static Vector3 Max(Vector3 a, Vector3 b) { return {std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z)}; }
  std::string ToString() const;
};
inline Vector3 operator*(float s, Vector3 v) { return v * s; }

struct Vector4 {
  float x = 0, y = 0, z = 0, w = 0;
};

struct Quaternion {
  // The default w of 1 makes a default quaternion the identity rotation rather than an invalid
  // all-zero one.
  float x = 0, y = 0, z = 0, w = 1;
  constexpr Quaternion() = default;
  constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  static constexpr Quaternion identity() { return {0, 0, 0, 1}; }

  Quaternion operator*(Quaternion o) const;
  Vector3 operator*(Vector3 v) const;
  bool operator==(Quaternion o) const;
  bool operator!=(Quaternion o) const { return !(*this == o); }

  // For unit quaternions the absolute value is the cosine of half the angle between the rotations.
  // The sign carries no meaning there, because q and -q are the same rotation.
  static float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
  static Quaternion Inverse(Quaternion q);
  Quaternion Normalized() const;
  // Degrees, applied Z first, then X, then Y.
  static Quaternion Euler(float x, float y, float z);
  static Quaternion Euler(Vector3 e) { return Euler(e.x, e.y, e.z); }
  // Each angle reported in [0, 360).
  Vector3 EulerAngles() const;
  static Quaternion AngleAxis(float degrees, Vector3 axis);
  static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::up());
  static Quaternion FromToRotation(Vector3 from, Vector3 to);
  static Quaternion Slerp(Quaternion a, Quaternion b, float t);
  static Quaternion Lerp(Quaternion a, Quaternion b, float t);
  static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegrees);
  static float Angle(Quaternion a, Quaternion b);
};

// Column-major 4x4 matrix (m[col*4+row]), used for transforms, cameras and drawing.
struct Matrix4x4 {
  // The ones sit at indices 0, 5, 10 and 15, so a default matrix is the identity, and Identity()
  // relies on that.
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // Row comes first in the call although columns are contiguous in memory: At(1, 3) is m[13].
  float& At(int row, int col) { return m[col * 4 + row]; }
  float At(int row, int col) const { return m[col * 4 + row]; }
  static Matrix4x4 Identity() { return {}; }
  static Matrix4x4 TRS(Vector3 t, Quaternion r, Vector3 s);
  static Matrix4x4 Perspective(float fovYDegrees, float aspect, float zNear, float zFar);
  static Matrix4x4 Orthographic(float left, float right, float bottom, float top, float zNear, float zFar);
  Matrix4x4 operator*(const Matrix4x4& o) const;
  Vector4 operator*(Vector4 v) const;
  Vector3 MultiplyPoint(Vector3 p) const;  // with perspective divide
  Vector3 MultiplyPoint3x4(Vector3 p) const;
  Vector3 MultiplyVector(Vector3 v) const;
  Matrix4x4 Inverse() const;
  Matrix4x4 Transpose() const;
};

// Holds the points p where Dot(normal, p) + distance is 0. A floor at height 2 facing up therefore
// has distance -2, and a point at height 5 measures 3.
struct Plane {
  // Must stay declared before distance. Members initialise in declaration order, and the
  // constructor taking a point computes distance from the already normalised normal.
  Vector3 normal{0, 1, 0};
  float distance = 0;
  Plane() = default;
  // Only n is normalised; d is stored as given, so it must already be measured against a unit
  // normal.
  Plane(Vector3 n, float d) : normal(n.Normalized()), distance(d) {}
  // The plane through `point` with normal `n`.
  Plane(Vector3 n, Vector3 point) : normal(n.Normalized()), distance(-Vector3::Dot(normal, point)) {}
  Plane(Vector3 a, Vector3 b, Vector3 c);
  float GetDistanceToPoint(Vector3 p) const { return Vector3::Dot(normal, p) + distance; }
  // A point exactly on the plane is not on the positive side, so SameSide groups it with the
  // points behind.
  bool GetSide(Vector3 p) const { return GetDistanceToPoint(p) > 0.0f; }
  bool SameSide(Vector3 a, Vector3 b) const { return GetSide(a) == GetSide(b); }
  // Correct only while normal has unit length, because the signed distance is used directly as a
  // step along it.
  Vector3 ClosestPointOnPlane(Vector3 p) const { return p - normal * GetDistanceToPoint(p); }
  // Both parts change sign, so the same points stay on the plane while the sides swap.
  Plane Flipped() const { return Plane(-normal, -distance); }
};

struct Ray {
  Vector3 origin;
  Vector3 direction{0, 0, 1};
  Ray() = default;
  // Normalising makes the argument of GetPoint a true distance. A direction too short to normalise
  // becomes zero, and GetPoint then returns the origin for any finite distance.
  Ray(Vector3 o, Vector3 d) : origin(o), direction(d.Normalized()) {}
  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};
// Distance along the ray to the plane; false when parallel or behind.
bool RaycastPlane(const Plane& plane, const Ray& ray, float& enter);

// Stored as centre and half size. A default box is a zero-size box at the origin, not an empty
// set, so growing one keeps the origin inside; start from the first real point instead.
struct Bounds {
  Vector3 center;
  Vector3 extents;
  Bounds() = default;
  // Takes the full size and keeps half of it.
  Bounds(Vector3 c, Vector3 size) : center(c), extents(size * 0.5f) {}
  Vector3 size() const { return extents * 2.0f; }
  Vector3 min() const { return center - extents; }
  Vector3 max() const { return center + extents; }
  // The centre is derived from the new extents, so extents must be assigned first. Corners 0 and 4
  // on an axis give extent 2 and centre 2.
  void SetMinMax(Vector3 mn, Vector3 mx) { extents = (mx - mn) * 0.5f; center = mn + extents; }
  // Both corners are read from the old box before SetMinMax changes it. A span of 0 to 2 that
  // takes in 5 becomes 0 to 5.
  void Encapsulate(Vector3 p) { SetMinMax(Vector3::Min(min(), p), Vector3::Max(max(), p)); }
  // Two opposite corners are enough because both boxes are axis-aligned.
  void Encapsulate(const Bounds& b) { Encapsulate(b.min()); Encapsulate(b.max()); }
  bool Contains(Vector3 p) const;
  bool Intersects(const Bounds& b) const;
  bool IntersectRay(const Ray& r, float* distance = nullptr) const;
};

struct Color {
  // Alpha defaults to 1, so a default colour is opaque black, unlike clear(), whose alpha is 0.
  float r = 0, g = 0, b = 0, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color red() { return {1, 0, 0, 1}; }
  static constexpr Color green() { return {0, 1, 0, 1}; }
  static constexpr Color blue() { return {0, 0, 1, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
  static Color Lerp(Color x, Color y, float t);
  bool operator==(const Color& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
  bool operator!=(const Color& o) const { return !(*this == o); }
};
