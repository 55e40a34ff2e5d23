// The points a convex mesh collider builds its hull from: repeats go, and of a large point set
// only extreme points stay, at most 64 of them (fewer on small hulls). A mesh with a point
// that is not finite gets no hull at all.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <tuple>

#include "kit/PhysicsKit.h"
#include "platform/core/Random.h"
#include "platform/render/Mesh.h"

namespace {

using HullPoints = PhysicsTest;
using Key = std::tuple<float, float, float>;

std::vector<Vector3> Corners(float h) {
  std::vector<Vector3> c;
  for (int i = 0; i < 8; ++i) c.emplace_back((i & 1) ? h : -h, (i & 2) ? h : -h, (i & 4) ? h : -h);
  return c;
}

std::vector<Vector3> Hull(std::vector<Vector3> points) {
  auto mesh = std::make_shared<Mesh>();
  mesh->SetVertices(std::move(points));
  SceneObject* o = SceneObject::Create("Rock");
  o->AddComponent<MeshCollider>()->SetSharedMesh(mesh);
  return o->GetComponent<MeshCollider>()->HullPoints();
}

std::set<Key> AsSet(const std::vector<Vector3>& v) {
  std::set<Key> s;
  for (Vector3 p : v) s.insert({p.x, p.y, p.z});
  return s;
}

}  // namespace

TEST_F(HullPoints, KeepDistinctUsablePointsAndOnlyExtremeOnesOfManyPoints) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  std::vector<Vector3> cornersThrice;  // as a mesh that gives every face its own vertices
  for (int k = 0; k < 3; ++k)
    for (Vector3 c : Corners(1)) cornersThrice.push_back(c);
  std::vector<Vector3> withBadPoints = Corners(1);
  withBadPoints.insert(withBadPoints.begin() + 3, {{nan, 0, 0}, {0, inf, 0}, {0, 0, -inf}});
  std::vector<Vector3> signedZeros = Corners(1);
  signedZeros.insert(signedZeros.end(), {{0, 0, 0}, {-0.0f, 0, -0.0f}, {0, -0.0f, 0}});
  // Far more points than a hull keeps, all but the corners inside the cube, many repeated.
  std::vector<Vector3> cubeFullOfPoints = Corners(1);
  Random::InitState(3);
  for (int i = 0; i < 3000; ++i) {
    Vector3 p = Random::InsideUnitSphere() * 0.9f;
    cubeFullOfPoints.push_back(p);
    cubeFullOfPoints.insert(cubeFullOfPoints.begin() + i % 50, p);
  }

  struct Case {
    const char* name;
    std::vector<Vector3> points;
    std::set<Key> expected;
  };
  std::set<Key> withOrigin = AsSet(Corners(1));
  withOrigin.insert({0, 0, 0});
  const Case cases[] = {
      {"repeats", cornersThrice, AsSet(Corners(1))},
      {"not finite", withBadPoints, {}},
      {"signed zeros are one point", signedZeros, withOrigin},
      {"inner points of many", cubeFullOfPoints, AsSet(Corners(1))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto hull = Hull(c.points);
    EXPECT_EQ(hull.size(), c.expected.size()) << "no point twice";
    EXPECT_EQ(AsSet(hull), c.expected);
  }
}

TEST_F(HullPoints, ADenseRoundMeshKeepsItsOutlineInFewPointsAndSmallOnesInFewer) {
  // Spheres of 20,000 distinct points, each given three times; a chip-sized one needs and
  // gets fewer points than a boulder.
  struct Case {
    float radius;
    size_t most, least;
    float reach;  // of the radius, along every direction
  };
  for (const Case& c : {Case{2, 64, 48, 0.85f}, Case{0.2f, 32, 24, 0.8f}, Case{0.1f, 16, 12, 0.7f}}) {
    SCOPED_TRACE(c.radius);
    std::vector<Vector3> points;
    Random::InitState(8);
    for (int i = 0; i < 20000; ++i) {
      Vector3 p = Random::OnUnitSphere() * c.radius;
      points.insert(points.end(), {p, p, p});
    }
    const std::set<Key> all = AsSet(points);
    const auto hull = Hull(points);
    EXPECT_LE(hull.size(), c.most);
    EXPECT_GE(hull.size(), c.least) << "the directions find mostly different points";
    EXPECT_EQ(AsSet(hull).size(), hull.size());
    for (Vector3 p : hull) EXPECT_TRUE(all.count({p.x, p.y, p.z}));
    // Every direction still reaches close to the surface.
    Random::InitState(9);
    float worst = 1;
    for (int i = 0; i < 200; ++i) {
      const Vector3 d = Random::OnUnitSphere();
      float reach = -1e9f;
      for (Vector3 p : hull) reach = std::max(reach, Vector3::Dot(p, d));
      worst = std::min(worst, reach / c.radius);
    }
    EXPECT_GT(worst, c.reach);
  }
}
