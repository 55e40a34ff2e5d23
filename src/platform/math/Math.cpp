/*
 * Supplies the float maths for geometry: rounding and angle helpers, vectors, quaternions, 4x4
 * matrices, planes, boxes and colours. Public angles are in degrees and become radians inside.
 * Matrices are addressed as At(row, column), keep translation in column 3 and multiply column
 * vectors from the left. Degenerate input mostly yields a zero vector or the identity instead of
 * NaN, and several functions test for that result from the ones they call.
 */
#include "platform/math/Math.h"

#include <algorithm>
#include <cstdio>

namespace Mathf {
// The tolerance is a millionth of the larger magnitude, with a fixed floor for values near zero.
// At 1000 it is 0.001, so 1000 and 1000.0005 match.
bool Approximately(float a, float b) {
  return std::fabs(b - a) < std::fmax(1e-6f * std::fmax(std::fabs(a), std::fabs(b)), Epsilon * 8.0f);
}

// Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2.
double RoundHalfEven(double v) {
  double r = std::floor(v);
  double diff = v - r;
  if (diff > 0.5) return r + 1.0;
  if (diff < 0.5) return r;
  return std::fmod(r, 2.0) == 0.0 ? r : r + 1.0;
}

int RoundToInt(float v) { return static_cast<int>(RoundHalfEven(static_cast<double>(v))); }

// Floor makes negative input wrap upwards: Repeat(-30, 360) is -30 + 360 = 330. The clamp catches
// rounding that lands just outside the range. `length` must not be zero.
float Repeat(float t, float length) { return Clamp(t - std::floor(t / length) * length, 0.0f, length); }

// Gives the shorter signed turn, above -180 and up to 180: from 350 to 10 is 20, from 10 to 350 is
// -20.
float DeltaAngle(float current, float target) {
  float d = Repeat(target - current, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  return d;
}
}  // namespace Mathf

Vector2 Vector2::Normalized() const {
  float m = Magnitude();
  if (m > 1e-5f) return *this / m;
  return zero();
}

// A vector of length 1e-5 or less becomes exactly zero. AngleAxis and LookRotation rely on that to
// detect an unusable axis.
Vector3 Vector3::Normalized() const {
  float m = Magnitude();
  if (m > 1e-5f) return *this / m;
  return zero();
}

// Lands exactly on the target once it is within reach, so it never overshoots. From the origin
// towards (3, 4, 0) with a step of 2 it gives (1.2, 1.6, 0). A negative step moves away from the
// target.
Vector3 Vector3::MoveTowards(Vector3 cur, Vector3 target, float maxDelta) {
  Vector3 d = target - cur;
  float sq = d.SqrMagnitude();
  if (sq == 0.0f || (maxDelta >= 0.0f && sq <= maxDelta * maxDelta)) return target;
  float len = std::sqrt(sq);
  return cur + d / len * maxDelta;
}

// Dividing by the squared length means `n` need not be a unit vector. A near-zero `n` gives zero,
// so ProjectOnPlane then returns `v` unchanged.
Vector3 Vector3::Project(Vector3 v, Vector3 n) {
  float sq = Dot(n, n);
  if (sq < Mathf::Epsilon) return zero();
  return n * (Dot(v, n) / sq);
}

Vector3 Vector3::ProjectOnPlane(Vector3 v, Vector3 n) { return v - Project(v, n); }

Vector3 Vector3::ClampMagnitude(Vector3 v, float maxLength) {
  float sq = v.SqrMagnitude();
  if (sq > maxLength * maxLength) return v / std::sqrt(sq) * maxLength;
  return v;
}

float Vector3::Angle(Vector3 a, Vector3 b) {
  float denom = std::sqrt(a.SqrMagnitude() * b.SqrMagnitude());
  if (denom < 1e-15f) return 0.0f;
  // Rounding can push the cosine slightly past 1, where acos would return NaN.
  float d = Mathf::Clamp(Dot(a, b) / denom, -1.0f, 1.0f);
  return std::acos(d) * Mathf::Rad2Deg;
}

std::string Vector3::ToString() const {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", x, y, z);
  return buf;
}

// In a product a * b, the rotation b is applied first, then a.
Quaternion Quaternion::operator*(Quaternion o) const {
  return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y + y * o.w + z * o.x - x * o.z,
          w * o.z + z * o.w + x * o.y - y * o.x, w * o.w - x * o.x - y * o.y - z * o.z};
}

// Expands the quaternion into its rotation matrix and applies that. It expects a unit quaternion;
// another length would distort the result.
Vector3 Quaternion::operator*(Vector3 v) const {
  float x2 = x * 2, y2 = y * 2, z2 = z * 2;
  float xx = x * x2, yy = y * y2, zz = z * z2, xy = x * y2, xz = x * z2, yz = y * z2;
  float wx = w * x2, wy = w * y2, wz = w * z2;
  return {(1 - (yy + zz)) * v.x + (xy - wz) * v.y + (xz + wy) * v.z,
          (xy + wz) * v.x + (1 - (xx + zz)) * v.y + (yz - wx) * v.z,
          (xz - wy) * v.x + (yz + wx) * v.y + (1 - (xx + yy)) * v.z};
}

bool Quaternion::operator==(Quaternion o) const { return Dot(*this, o) > 1.0f - 1e-6f; }

// Dividing by the squared length makes this a true inverse for quaternions that are not unit
// length too.
Quaternion Quaternion::Inverse(Quaternion q) {
  float n = Dot(q, q);
  if (n <= 0) return identity();
  return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

Quaternion Quaternion::Normalized() const {
  float n = std::sqrt(Dot(*this, *this));
  if (n < Mathf::Epsilon) return identity();
  return {x / n, y / n, z / n, w / n};
}

// The axis may have any usable length. A quaternion holds half the angle, so 90 degrees about Y
// becomes (0, 0.7071, 0, 0.7071).
Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
  Vector3 a = axis.Normalized();
  if (a.SqrMagnitude() == 0) return identity();
  float h = degrees * Mathf::Deg2Rad * 0.5f;
  float s = std::sin(h);
  return {a.x * s, a.y * s, a.z * s, std::cos(h)};
}

Quaternion Quaternion::Euler(float ex, float ey, float ez) {
  // Applied Z, then X, then Y: q = qy * qx * qz.
  return AngleAxis(ey, Vector3::up()) * AngleAxis(ex, Vector3::right()) * AngleAxis(ez, Vector3::forward());
}

// Brings an angle into 0 up to but not including 360, so -30 becomes 330. The last test matters
// for tiny negatives: -1e-9 + 360 rounds to 360 as a float and must become 0.
static float WrapDegrees(float d) {
  float r = std::fmod(d, 360.0f);
  if (r < 0) r += 360.0f;
  if (r >= 360.0f) r -= 360.0f;
  return r;
}

// Undoes Euler, so its formulas depend on that Y * X * Z order. `sx` is the sine of the X angle.
Vector3 Quaternion::EulerAngles() const {
  Quaternion q = Normalized();
  float sx = 2.0f * (q.w * q.x - q.y * q.z);
  float ex, ey, ez;
  // Near X = +-90 both arguments of each atan2 in the other branch approach zero, so Y and Z could
  // not be told apart there.
  if (std::fabs(sx) > 0.9999995f) {
    // Gimbal lock: X at +-90 degrees, fold all of the remaining turn into Y.
    ex = std::copysign(Mathf::PI / 2, sx);
    ey = 2.0f * std::atan2(q.y, q.w);
    if (sx < 0) ey = 2.0f * std::atan2(q.y, q.w);
    ez = 0.0f;
  } else {
    ex = std::asin(sx);
    ey = std::atan2(2.0f * (q.w * q.y + q.x * q.z), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
    ez = std::atan2(2.0f * (q.w * q.z + q.x * q.y), 1.0f - 2.0f * (q.x * q.x + q.z * q.z));
  }
  return {WrapDegrees(ex * Mathf::Rad2Deg), WrapDegrees(ey * Mathf::Rad2Deg), WrapDegrees(ez * Mathf::Rad2Deg)};
}

// Expects three perpendicular unit axes. Each branch takes the root for a component that is large
// enough to divide by. Identity has trace 3, so s = 4 and w = 1; a half turn about X has trace -1
// and uses the second branch, where s = 4 and x = 1.
static Quaternion FromBasis(Vector3 xa, Vector3 ya, Vector3 za) {
  // Columns are the rotated axes.
  float m00 = xa.x, m01 = ya.x, m02 = za.x;
  float m10 = xa.y, m11 = ya.y, m12 = za.y;
  float m20 = xa.z, m21 = ya.z, m22 = za.z;
  float tr = m00 + m11 + m22;
  Quaternion q;
  if (tr > 0) {
    float s = std::sqrt(tr + 1.0f) * 2;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.Normalized();
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
  Vector3 z = forward.Normalized();
  if (z.SqrMagnitude() == 0) return identity();
  Vector3 xa = Vector3::Cross(up, z).Normalized();
  if (xa.SqrMagnitude() == 0) {
    // Looking along the up axis: any perpendicular will do, keep it stable.
    return FromToRotation(Vector3::forward(), z);
  }
  // Recomputed from the other two axes, so `up` need not be perpendicular to `forward`.
  Vector3 ya = Vector3::Cross(z, xa);
  return FromBasis(xa, ya, z);
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
  Vector3 f = from.Normalized(), t = to.Normalized();
  float d = Vector3::Dot(f, t);
  if (d >= 1.0f - 1e-7f) return identity();
  // Opposite vectors have no usable cross product, so any axis perpendicular to `f` serves. The up
  // axis steps in when `f` lies along the right axis.
  if (d <= -1.0f + 1e-7f) {
    Vector3 axis = Vector3::Cross(Vector3::right(), f);
    if (axis.SqrMagnitude() < 1e-6f) axis = Vector3::Cross(Vector3::up(), f);
    return AngleAxis(180.0f, axis);
  }
  Vector3 c = Vector3::Cross(f, t);
  // The cross product with 1 + cosine is a multiple of the half-angle quaternion, so normalising
  // finishes it without trigonometry. A zero input vector ends up as identity.
  return Quaternion(c.x, c.y, c.z, 1.0f + d).Normalized();
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
  t = Mathf::Clamp01(t);
  float d = Dot(a, b);
  // q and -q are the same rotation; flipping the sign here takes the shorter way round.
  if (d < 0) {
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  // For nearly equal rotations sin(th) is close to zero and the weights below would lose
  // precision, so a straight blend is used.
  if (d > 0.9995f) return Lerp(a, b, t);
  float th = std::acos(d);
  float s = std::sin(th);
  float wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
  return Quaternion(a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb).Normalized();
}

Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t) {
  t = Mathf::Clamp01(t);
  if (Dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
  return Quaternion(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t).Normalized();
}

// The absolute value makes q and -q count as equal. Angles below about 0.16 degrees return exactly
// 0, which RotateTowards relies on to snap to its target and avoid dividing by zero.
float Quaternion::Angle(Quaternion a, Quaternion b) {
  float d = std::fmin(std::fabs(Dot(a, b)), 1.0f);
  return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * Mathf::Rad2Deg;
}

Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegrees) {
  float angle = Angle(from, to);
  if (angle == 0.0f) return to;
  // With 90 degrees to go and a limit of 30, t is 1/3. A negative limit is clamped to 0 by Slerp,
  // so the rotation stays at `from`.
  return Slerp(from, to, std::fmin(1.0f, maxDegrees / angle));
}

// Scales first, then rotates, then translates. The first three columns are the scaled axes after
// rotation; the bottom row keeps its default values.
Matrix4x4 Matrix4x4::TRS(Vector3 t, Quaternion r, Vector3 s) {
  Matrix4x4 o;
  Vector3 xa = r * Vector3(s.x, 0, 0), ya = r * Vector3(0, s.y, 0), za = r * Vector3(0, 0, s.z);
  o.At(0, 0) = xa.x; o.At(1, 0) = xa.y; o.At(2, 0) = xa.z;
  o.At(0, 1) = ya.x; o.At(1, 1) = ya.y; o.At(2, 1) = ya.z;
  o.At(0, 2) = za.x; o.At(1, 2) = za.y; o.At(2, 2) = za.z;
  o.At(0, 3) = t.x; o.At(1, 3) = t.y; o.At(2, 3) = t.z;
  return o;
}

Matrix4x4 Matrix4x4::Perspective(float fov, float aspect, float n, float f) {
  // Camera looks along +Z in view space (left-handed); clip space is the GL cube.
  Matrix4x4 o;
  float c = 1.0f / std::tan(fov * Mathf::Deg2Rad * 0.5f);
  for (float& v : o.m) v = 0;
  o.At(0, 0) = c / aspect;
  o.At(1, 1) = c;
  // These two terms map depth n to -1 and f to 1 after the divide by w, which row 3 sets to the
  // view depth. With n = 1 and f = 3 they are 2 and -3: depth 1 gives -1/1 and depth 3 gives 3/3.
  o.At(2, 2) = (f + n) / (f - n);
  o.At(2, 3) = -2.0f * f * n / (f - n);
  o.At(3, 2) = 1.0f;
  return o;
}

// Maps each range linearly to -1..1: with l = 0 and r = 10, x = 10 gives 2 - 1 = 1. The two ends
// of each range must differ.
Matrix4x4 Matrix4x4::Orthographic(float l, float r, float b, float t, float n, float f) {
  Matrix4x4 o;
  o.At(0, 0) = 2 / (r - l);
  o.At(1, 1) = 2 / (t - b);
  o.At(2, 2) = 2 / (f - n);
  o.At(0, 3) = -(r + l) / (r - l);
  o.At(1, 3) = -(t + b) / (t - b);
  o.At(2, 3) = -(f + n) / (f - n);
  return o;
}

Matrix4x4 Matrix4x4::operator*(const Matrix4x4& b) const {
  Matrix4x4 o;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += At(r, k) * b.At(k, c);
      o.At(r, c) = s;
    }
  return o;
}

Vector4 Matrix4x4::operator*(Vector4 v) const {
  return {At(0, 0) * v.x + At(0, 1) * v.y + At(0, 2) * v.z + At(0, 3) * v.w,
          At(1, 0) * v.x + At(1, 1) * v.y + At(1, 2) * v.z + At(1, 3) * v.w,
          At(2, 0) * v.x + At(2, 1) * v.y + At(2, 2) * v.z + At(2, 3) * v.w,
          At(3, 0) * v.x + At(3, 1) * v.y + At(3, 2) * v.z + At(3, 3) * v.w};
}

// Divides by w, as projection matrices need; a w of 0 leaves the result undivided.
Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
  Vector4 r = *this * Vector4{p.x, p.y, p.z, 1};
  float w = r.w != 0 ? r.w : 1.0f;
  return {r.x / w, r.y / w, r.z / w};
}

// Ignores the bottom row and skips the divide, so it suits matrices such as those from TRS, not
// projections.
Vector3 Matrix4x4::MultiplyPoint3x4(Vector3 p) const {
  return {At(0, 0) * p.x + At(0, 1) * p.y + At(0, 2) * p.z + At(0, 3),
          At(1, 0) * p.x + At(1, 1) * p.y + At(1, 2) * p.z + At(1, 3),
          At(2, 0) * p.x + At(2, 1) * p.y + At(2, 2) * p.z + At(2, 3)};
}

// Leaves out the translation column, since a direction has no position.
Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
  return {At(0, 0) * v.x + At(0, 1) * v.y + At(0, 2) * v.z, At(1, 0) * v.x + At(1, 1) * v.y + At(1, 2) * v.z,
          At(2, 0) * v.x + At(2, 1) * v.y + At(2, 2) * v.z};
}

Matrix4x4 Matrix4x4::Transpose() const {
  Matrix4x4 o;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) o.At(r, c) = At(c, r);
  return o;
}

Matrix4x4 Matrix4x4::Inverse() const {
  // Gauss-Jordan with partial pivoting, in double for stability.
  double a[4][8];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      a[r][c] = At(r, c);
      a[r][c + 4] = r == c ? 1.0 : 0.0;
    }
  for (int c = 0; c < 4; ++c) {
    int piv = c;
    for (int r = c + 1; r < 4; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[piv][c])) piv = r;
    // The largest entry left in the column is practically zero, so the matrix has no inverse.
    // Callers get the identity and no other sign of it.
    if (std::fabs(a[piv][c]) < 1e-20) return Identity();
    if (piv != c)
      for (int k = 0; k < 8; ++k) std::swap(a[c][k], a[piv][k]);
    double inv = 1.0 / a[c][c];
    for (int k = 0; k < 8; ++k) a[c][k] *= inv;
    // Clears this column in all other rows. Once every column is done the left half is the
    // identity and the right half holds the inverse.
    for (int r = 0; r < 4; ++r) {
      if (r == c) continue;
      double f = a[r][c];
      for (int k = 0; k < 8; ++k) a[r][k] -= f * a[c][k];
    }
  }
  Matrix4x4 o;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) o.At(r, c) = static_cast<float>(a[r][c + 4]);
  return o;
}

// Points on the plane satisfy Dot(normal, p) + distance = 0. The order of the corners decides
// which way the normal faces, and corners on one line give a zero normal.
Plane::Plane(Vector3 a, Vector3 b, Vector3 c) {
  normal = Vector3::Cross(b - a, c - a).Normalized();
  distance = -Vector3::Dot(normal, a);
}

// `enter` is measured in lengths of the ray direction. From height 5 straight down onto a plane at
// height 0, it is -5 / -1 = 5. A plane behind the origin returns false with a negative `enter`,
// and a parallel ray with 0.
bool RaycastPlane(const Plane& plane, const Ray& ray, float& enter) {
  float vdot = Vector3::Dot(ray.direction, plane.normal);
  float ndot = -Vector3::Dot(ray.origin, plane.normal) - plane.distance;
  if (std::fabs(vdot) < 1e-12f) {
    enter = 0;
    return false;
  }
  enter = ndot / vdot;
  return enter > 0.0f;
}

bool Bounds::Contains(Vector3 p) const {
  Vector3 mn = min(), mx = max();
  return p.x >= mn.x && p.x <= mx.x && p.y >= mn.y && p.y <= mx.y && p.z >= mn.z && p.z <= mx.z;
}

bool Bounds::Intersects(const Bounds& b) const {
  Vector3 amn = min(), amx = max(), bmn = b.min(), bmx = b.max();
  return amn.x <= bmx.x && amx.x >= bmn.x && amn.y <= bmx.y && amx.y >= bmn.y && amn.z <= bmx.z && amx.z >= bmn.z;
}

// Narrows the stretch of ray that lies between both faces on each axis, and misses once it is
// empty. For faces at x = 1 and 3, a ray from 0 along +X gets 1..3 and reports 1.
bool Bounds::IntersectRay(const Ray& r, float* distance) const {
  Vector3 mn = min(), mx = max();
  float tmin = -INFINITY, tmax = INFINITY;
  for (int i = 0; i < 3; ++i) {
    float o = r.origin[i], d = r.direction[i];
    // A ray parallel to these faces can't be divided by `d`; it hits only if its origin already
    // lies between them.
    if (std::fabs(d) < 1e-12f) {
      if (o < mn[i] || o > mx[i]) return false;
      continue;
    }
    float t1 = (mn[i] - o) / d, t2 = (mx[i] - o) / d;
    if (t1 > t2) std::swap(t1, t2);
    tmin = std::fmax(tmin, t1);
    tmax = std::fmin(tmax, t2);
    if (tmin > tmax) return false;
  }
  // The whole box lies behind the origin. When the origin is inside, tmin is negative and the
  // distance becomes 0.
  if (tmax < 0) return false;
  if (distance) *distance = tmin < 0 ? 0 : tmin;
  return true;
}

Color Color::Lerp(Color x, Color y, float t) {
  t = Mathf::Clamp01(t);
  return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}
