#include <cmath>
#include <vector>

#include "curves/CurveMovementTrajectory.h"
#include "curves/CurveUtility.h"
#include "kit/FieldConfig.h"
#include "kit/TestEngine.h"
#include "platform/core/Log.h"

namespace {
class CurveTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    MakeScene();
  }
  // The markers become children first, so the path is built when the component is created.
  CurveMovementTrajectory* Make(const std::vector<Vector3>& markers, float smooth = 0.1f, float range = 1,
                                bool loop = false) {
    root = SceneObject::Create("Path");
    for (size_t i = 0; i < markers.size(); ++i)
      SceneObject::Create("M", root->GetTransform())->GetTransform()->SetPosition(markers[i]);
    line = root->AddComponent<LineRenderer>();
    // Configured values arrive before creation, as a loaded level gives them.
    engine->BeginConstruction();
    auto* c = root->AddComponent<CurveMovementTrajectory>();
    SetFields(c, smooth, range, loop);
    engine->EndConstruction({root});
    return c;
  }
  static void SetFields(CurveMovementTrajectory* c, float smooth, float range, bool loop) {
    cfg::Set(c, "_cornerSmooth", cfg::Num(smooth));
    cfg::Set(c, "_smoothRange", cfg::Num(range));
    cfg::Set(c, "_loop", cfg::Bool(loop));
  }
  static void ExpectPath(const std::vector<Vector3>& got, const std::vector<Vector3>& want, float tol = 1e-5f) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].x, want[i].x, tol) << "point " << i;
      EXPECT_NEAR(got[i].y, want[i].y, tol) << "point " << i;
      EXPECT_NEAR(got[i].z, want[i].z, tol) << "point " << i;
    }
  }
  SceneObject* root = nullptr;
  LineRenderer* line = nullptr;
};
}  // namespace

TEST_F(CurveTest, WorkedCornerExample) {
  auto* c = Make({{0, 0, 0}, {2, 0, 0}, {2, 0, 2}}, 0.5f, 1);
  ExpectPath(c->CurrentPositions(), {{0, 0, 0}, {1, 0, 0}, {1.75f, 0, 0.25f}, {2, 0, 2}});
  EXPECT_NEAR(c->TotalLength(), 1 + std::sqrt(5.0f / 8) + std::sqrt(25.0f / 8), 1e-5f);
  EXPECT_NEAR(c->TotalLength(), 3.56f, 0.005f);
  Vector3 half = c->GetPosition(0.5f);
  EXPECT_NEAR(half.x, 1.74f, 0.005f);
  EXPECT_NEAR(half.y, 0, 1e-6f);
  EXPECT_NEAR(half.z, 0.25f, 0.005f);
  EXPECT_EQ(c->GetPosition(0), Vector3(0, 0, 0));
  EXPECT_EQ(c->GetPosition(1), Vector3(2, 0, 2));
  // Out-of-range fractions give the ends.
  EXPECT_EQ(c->GetPosition(-3), Vector3(0, 0, 0));
  EXPECT_EQ(c->GetPosition(7), Vector3(2, 0, 2));
  // The renderer draws the same points.
  ExpectPath(line->GetPositions(), c->CurrentPositions());
  EXPECT_FALSE(line->Loop());
}

TEST_F(CurveTest, PathShapes) {
  // Collinear markers stay as they are.
  auto* straight = Make({{0, 0, 0}, {1, 0, 0}, {3, 0, 0}});
  ExpectPath(straight->CurrentPositions(), {{0, 0, 0}, {1, 0, 0}, {3, 0, 0}});
  EXPECT_FLOAT_EQ(straight->TotalLength(), 3);

  // A marker nearer than the range: the arc starts on it, so the path's first two points
  // coincide, and walking passes the zero-length segment.
  auto* near = Make({{0, 0, 0}, {0.5f, 0, 0}, {0.5f, 0, 3}}, 0.1f, 1);
  const auto& p = near->CurrentPositions();
  ASSERT_EQ(p.size(), 12u);  // first point, ten arc points, last point
  EXPECT_EQ(p[0], p[1]);
  EXPECT_EQ(near->GetPosition(0), Vector3(0, 0, 0));
  Vector3 q = near->GetPosition(0.0001f);
  EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.z));
  EXPECT_NEAR(q.x, 0, 0.01f);

  // A loop starts and ends at the midpoint of the first and last markers; each marker is a
  // corner of ten arc points.
  auto* loop = Make({{0, 0, 0}, {4, 0, 0}, {4, 0, 4}}, 0.1f, 1, true);
  const auto& l = loop->CurrentPositions();
  ASSERT_EQ(l.size(), 32u);
  EXPECT_EQ(l.front(), Vector3(2, 0, 2));
  EXPECT_EQ(l.back(), Vector3(2, 0, 2));
  EXPECT_TRUE(line->Loop());
}

TEST_F(CurveTest, BezierPoints) {
  Vector3 s(0, 0, 0), m(1, 0, 1), e(2, 0, 0);
  EXPECT_EQ(CurveUtility::CalculateBezier(s, m, e, 0.5f), Vector3(1, 0, 0.5f));
  EXPECT_EQ(CurveUtility::CalculateBezier(s, m, e, -1), s);
  EXPECT_EQ(CurveUtility::CalculateBezier(s, m, e, 2), e);
  // 0.1 summed in single precision reaches 1.0000001 on the eleventh step: ten points.
  std::vector<Vector3> pts;
  for (Vector3 p : CurveUtility::CalculateBezierPoints(s, m, e, 0.1f)) pts.push_back(p);
  ASSERT_EQ(pts.size(), 10u);
  EXPECT_EQ(pts.front(), s);
  EXPECT_EQ(pts[9], CurveUtility::CalculateBezier(s, m, e, 0.9f));
  int n = 0;
  for (Vector3 p : CurveUtility::CalculateBezierPoints(s, m, e, 0.5f)) n += p == p ? 1 : 0;
  EXPECT_EQ(n, 2);
  EXPECT_EQ(Log::ErrorCount(), 0);
}

TEST_F(CurveTest, RefusedRebuildsKeepThePreviousPath) {
  // A step of 0 would never end: refused with one error line, nothing stored.
  auto* c = Make({{0, 0, 0}, {2, 0, 0}, {2, 0, 2}}, 0);
  EXPECT_TRUE(c->CurrentPositions().empty());
  EXPECT_FLOAT_EQ(c->TotalLength(), -1);
  EXPECT_EQ(c->GetPosition(0.5f), Vector3::zero());
  engine->Frames(3);  // rebuilt every frame, still one line
  EXPECT_EQ(Log::ErrorCount(), 1);
  EXPECT_TRUE(Log::Contains("_cornerSmooth"));
  EXPECT_TRUE(Log::Contains("Path"));
  for (float bad : {-0.1f, NAN}) {
    Log::Clear();
    Make({{0, 0, 0}, {1, 0, 0}}, bad);
    EXPECT_EQ(Log::ErrorCount(), 1) << bad;
  }

  // Fewer than two points: the error, and the path stays as it was.
  Log::Clear();
  auto* one = Make({{0, 0, 0}, {3, 0, 0}});
  EXPECT_FLOAT_EQ(one->TotalLength(), 3);
  engine->DestroyImmediate(root->GetTransform()->GetChild(1)->GetObject());
  engine->Frame();
  EXPECT_EQ(Log::ErrorCount(), 1);
  EXPECT_FLOAT_EQ(one->TotalLength(), 3);
  EXPECT_EQ(one->CurrentPositions().size(), 2u);
}

TEST_F(CurveTest, FollowsMarkersOnceTheTransformReportedAChange) {
  auto* c = Make({{0, 0, 0}, {1, 0, 0}});
  root->GetTransform()->SetHasChanged(false);
  root->GetTransform()->GetChild(1)->SetPosition({5, 0, 0});
  engine->Frame();
  EXPECT_FLOAT_EQ(c->TotalLength(), 1);  // a child moving alone sets no flag on the path
  root->GetTransform()->SetPosition({0, 0, 0});
  engine->Frame();
  EXPECT_FLOAT_EQ(c->TotalLength(), 5);
  root->GetTransform()->GetChild(1)->SetPosition({7, 0, 0});
  engine->Frame();
  EXPECT_FLOAT_EQ(c->TotalLength(), 7);
}
