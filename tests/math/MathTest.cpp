/*
 * Pins down the conventions of the math types with small cases worked out by hand: angles in
 * degrees, y up, z forward, and the tolerances and clamping that callers can rely on. The tests
 * need no engine and share no state, only a helper that compares vectors.
 */
#include <gtest/gtest.h>

#include "platform/math/Math.h"

namespace {
// Compares each component within `tol`, so a failure shows which axis is off; Vector3's == has a
// tolerance of its own.
void ExpectVec(Vector3 a, Vector3 b, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}
}  // namespace

TEST(Vector, NormalizeTinyGivesZeroAndEqualityTolerance) {
  EXPECT_TRUE(Vector3(1e-6f, 0, 0).Normalized().ExactlyEquals(Vector3::zero()));
  // A length of about 1e-5 still counts as too short to normalize. ExactlyEquals is used because
  // == would also accept a tiny non-zero result.
  EXPECT_TRUE(Vector3(1e-5f, 0, 0).Normalized().ExactlyEquals(Vector3::zero()));
  ExpectVec(Vector3(0, 3, 4).Normalized(), {0, 0.6f, 0.8f});
  EXPECT_TRUE(Vector3(1, 2, 3) == Vector3(1, 2, 3.000001f));
  EXPECT_FALSE(Vector3(1, 2, 3) == Vector3(1, 2, 3.001f));
  // The factor is clamped to 0..1: 2 gives the end point and -1 the start, with no extrapolation.
  ExpectVec(Vector3::Lerp({0, 0, 0}, {10, 0, 0}, 2.0f), {10, 0, 0});
  ExpectVec(Vector3::Lerp({0, 0, 0}, {10, 0, 0}, -1.0f), {0, 0, 0});
}

// Each quarter turn fixes a sign: yaw 90 takes forward to right, pitch 90 tips forward down, roll
// 90 lifts right to up.
TEST(Quaternion, AxisRotationsAreLeftHandedYUp) {
  struct Case {
    Vector3 euler, in, out;
  } cases[] = {
      {{0, 90, 0}, Vector3::forward(), Vector3::right()},
      {{0, 90, 0}, Vector3::right(), Vector3::back()},
      {{90, 0, 0}, Vector3::forward(), Vector3::down()},
      {{90, 0, 0}, Vector3::up(), Vector3::forward()},
      {{0, 0, 90}, Vector3::right(), Vector3::up()},
      {{0, 180, 0}, Vector3::forward(), Vector3::back()},
  };
  for (auto& c : cases) ExpectVec(Quaternion::Euler(c.euler) * c.in, c.out);
}

TEST(Quaternion, EulerAppliedZThenXThenY) {
  Quaternion q = Quaternion::Euler(30, 40, 50);
  // The rightmost factor acts first, so the product reads backwards: 50 about z, then 30 about x,
  // then 40 about y.
  Quaternion manual = Quaternion::AngleAxis(40, Vector3::up()) * Quaternion::AngleAxis(30, Vector3::right()) *
                      Quaternion::AngleAxis(50, Vector3::forward());
  // q and -q are the same rotation, so the dot product may be near 1 or -1; hence the absolute
  // value.
  EXPECT_GT(std::fabs(Quaternion::Dot(q, manual)), 0.99999f);
}

TEST(Quaternion, EulerRoundTripsIntoZeroTo360) {
  Vector3 cases[] = {{10, 20, 30}, {-10, 200, 350}, {80, -45, 170}, {0, 0, 0}, {45, 359, 1}, {-60, 10, -120}};
  for (Vector3 e : cases) {
    Vector3 back = Quaternion::Euler(e).EulerAngles();
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(back[i], 0.0f);
      EXPECT_LT(back[i], 360.0f);
    }
    // Same rotation, whatever the representation.
    EXPECT_GT(std::fabs(Quaternion::Dot(Quaternion::Euler(back), Quaternion::Euler(e))), 0.99999f) << e.ToString();
  }
  // With x within 90 degrees of zero the same angles come back, only wrapped: -10 becomes 350.
  ExpectVec(Quaternion::Euler(-10, 200, 350).EulerAngles(), {350, 200, 350}, 1e-3f);
}

TEST(Quaternion, LookRotationOfCompassDirections) {
  struct Case {
    Vector3 dir;
    // Yaw runs from +z towards +x, so facing -x reads as 270, not -90.
    float yaw;
  } cases[] = {{{0, 0, 1}, 0}, {{1, 0, 0}, 90}, {{0, 0, -1}, 180}, {{-1, 0, 0}, 270}};
  for (auto& c : cases) {
    Quaternion q = Quaternion::LookRotation(c.dir);
    ExpectVec(q.EulerAngles(), {0, c.yaw, 0}, 1e-3f);
    ExpectVec(q * Vector3::forward(), c.dir);
    ExpectVec(q * Vector3::up(), Vector3::up());
  }
}

TEST(Quaternion, SlerpHalfwayAndInverse) {
  Quaternion a = Quaternion::identity(), b = Quaternion::Euler(0, 90, 0);
  ExpectVec(Quaternion::Slerp(a, b, 0.5f).EulerAngles(), {0, 45, 0}, 1e-3f);
  // Undoing b after applying it must give back the vector.
  ExpectVec(Quaternion::Inverse(b) * (b * Vector3(1, 2, 3)), {1, 2, 3});
}

// Ties go to the even neighbour, so 1.5 and 2.5 both give 2; other values go to the nearest
// integer.
TEST(Mathf, RoundHalfToEven) {
  EXPECT_EQ(Mathf::RoundToInt(0.5f), 0);
  EXPECT_EQ(Mathf::RoundToInt(1.5f), 2);
  EXPECT_EQ(Mathf::RoundToInt(2.5f), 2);
  EXPECT_EQ(Mathf::RoundToInt(-0.5f), 0);
  EXPECT_EQ(Mathf::RoundToInt(-1.5f), -2);
  EXPECT_EQ(Mathf::RoundToInt(2.6f), 3);
}

TEST(Shapes, PlaneRayAndBounds) {
  Plane p(Vector3::up(), Vector3(0, 2, 0));
  // The plane lies at y = 2, so the point at y = 5 is 3 above it, and the ray from y = 10 travels
  // 8 to reach it.
  EXPECT_NEAR(p.GetDistanceToPoint({5, 5, 5}), 3.0f, 1e-6f);
  EXPECT_TRUE(p.GetSide({0, 3, 0}));
  float enter = 0;
  EXPECT_TRUE(RaycastPlane(p, Ray({0, 10, 0}, {0, -1, 0}), enter));
  EXPECT_NEAR(enter, 8.0f, 1e-5f);
  // The second argument is the full size, so the box spans -1 to 1; taking in x = 3 moves only
  // max.x.
  Bounds b({0, 0, 0}, {2, 2, 2});
  b.Encapsulate(Vector3(3, 0, 0));
  ExpectVec(b.min(), {-1, -1, -1});
  ExpectVec(b.max(), {3, 1, 1});
  float d;
  EXPECT_TRUE(b.IntersectRay(Ray({-5, 0, 0}, {1, 0, 0}), &d));
  // From x = -5 to the near face at x = -1.
  EXPECT_NEAR(d, 4.0f, 1e-5f);
}

TEST(Matrix, InverseUndoesTRS) {
  // Unequal scales catch an inverse that treats the matrix as a plain rotation and translation.
  Matrix4x4 m = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(10, 20, 30), {2, 3, 4});
  ExpectVec(m.Inverse().MultiplyPoint3x4(m.MultiplyPoint3x4({5, -6, 7})), {5, -6, 7}, 1e-3f);
}
