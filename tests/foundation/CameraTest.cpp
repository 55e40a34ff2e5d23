#include <gtest/gtest.h>

#include "foundation/CameraExtensions.h"
#include "kit/TestEngine.h"
#include "platform/render/Camera.h"

namespace {
class Cameras : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    MakeScene();
    // Gives an aspect of 4 to 3 and a screen centre of (400, 300), which the numbers below build
    // on.
    Screen::SetSize(800, 600);
  }
  Camera* MakeCamera(const char* name, Vector3 pos = {}, Vector3 euler = {}) {
    SceneObject* o = SceneObject::Create(name);
    o->GetTransform()->SetPosition(pos);
    o->GetTransform()->SetEulerAngles(euler);
    return o->AddComponent<Camera>();
  }
  static void ExpectNear(Vector3 a, Vector3 b, float tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
  }
};
}  // namespace

TEST_F(Cameras, ConversionsFollowTheViewAxisAndTheScreensPixels) {
  Camera* cam = MakeCamera("cam");
  EXPECT_FLOAT_EQ(cam->Aspect(), 800.0f / 600.0f);
  // Straight ahead: the centre, at its distance.
  ExpectNear(cam->WorldToViewportPoint({0, 0, 10}), {0.5f, 0.5f, 10}, 1e-6f);
  ExpectNear(cam->WorldToScreenPoint({0, 0, 10}), {400, 300, 10}, 1e-4f);
  // Up and right are up and right on the screen (origin bottom left); behind has depth < 0.
  Vector3 upRight = cam->WorldToScreenPoint({1, 1, 10});
  EXPECT_GT(upRight.x, 400);
  EXPECT_GT(upRight.y, 300);
  EXPECT_LT(cam->WorldToViewportPoint({0, 0, -5}).z, 0);
  // The top edge of the view at distance d is d * tan(fov / 2) up.
  float top = 10 * std::tan(30 * Mathf::Deg2Rad);
  ExpectNear(cam->WorldToViewportPoint({0, top, 10}), {0.5f, 1, 10}, 1e-5f);
  ExpectNear(cam->ViewportToWorldPoint({1, 0.5f, 10}), {top * 800 / 600, 0, 10}, 1e-4f);
}

TEST_F(Cameras, ConversionsRoundTripForATurnedCamera) {
  Camera* cam = MakeCamera("cam", {1, 2, 3}, {10, 30, 5});
  cam->SetFieldOfView(50);
  const Vector3 points[] = {{1, 2, 13}, {-4, 0.5f, 20}, {6, 5, 9}, {1.2f, 2.1f, 3.5f}};
  for (Vector3 p : points) {
    SCOPED_TRACE(p.ToString());
    // The way back works because the third component keeps the depth. Without it, all points along
    // one view ray would give the same result.
    ExpectNear(cam->ViewportToWorldPoint(cam->WorldToViewportPoint(p)), p, 1e-3f);
    ExpectNear(cam->ScreenToWorldPoint(cam->WorldToScreenPoint(p)), p, 1e-3f);
    // The ray through the point's screen position starts on the near plane and passes it.
    Vector3 s = cam->WorldToScreenPoint(p);
    Ray r = cam->ScreenPointToRay(s);
    EXPECT_NEAR(cam->WorldToViewportPoint(r.origin).z, cam->NearClipPlane(), 1e-4f);
    Vector3 toP = p - r.origin;
    // With a direction of length one, the cross product's length is the distance of the point from
    // the ray's line. The tolerance grows with the distance from the origin, as rounding does.
    EXPECT_LT(Vector3::Cross(r.direction, toP).Magnitude(), 1e-3f * toP.Magnitude());
    // The cross product is just as small for a point behind the origin, so the sign has to be
    // checked too.
    EXPECT_GT(Vector3::Dot(r.direction, toP), 0);
    ExpectNear(cam->ViewportPointToRay(cam->WorldToViewportPoint(p)).direction, r.direction, 1e-5f);
  }
  Vector3 sp{123, 456, 7};
  // The same trip begun from the screen; the tolerance is looser because x and y are now in
  // pixels.
  ExpectNear(cam->WorldToScreenPoint(cam->ScreenToWorldPoint(sp)), sp, 1e-2f);
}

TEST_F(Cameras, FrustumPlanesHoldWhatTheCameraSees) {
  Camera* cam = MakeCamera("cam", {0, 1, -5}, {0, 90, 0});  // looking along +X
  cam->SetFarClipPlane(100);
  auto planes = GeometryUtility::CalculateFrustumPlanes(cam);
  // A point is inside when it is behind none of the planes. The small slack keeps rounding from
  // rejecting points that lie on a plane.
  auto inside = [&](Vector3 p) {
    for (const Plane& pl : planes)
      if (pl.GetDistanceToPoint(p) < -1e-4f) return false;
    return true;
  };
  EXPECT_TRUE(inside(cam->ViewportToWorldPoint({0.5f, 0.5f, 50})));
  EXPECT_TRUE(inside(cam->ViewportToWorldPoint({0.01f, 0.99f, 1})));
  EXPECT_FALSE(inside(cam->ViewportToWorldPoint({0.5f, 0.5f, 0.1f})));  // before the near plane
  EXPECT_FALSE(inside(cam->ViewportToWorldPoint({0.5f, 0.5f, 150})));   // past the far plane
  EXPECT_FALSE(inside(cam->ViewportToWorldPoint({1.05f, 0.5f, 20})));   // right of the view
  EXPECT_FALSE(inside({-10, 1, -5}));                                   // behind
  // Each plane's normal points inwards: the view's centre is on the positive side of all six.
  Vector3 centre = cam->ViewportToWorldPoint({0.5f, 0.5f, 50});
  for (const Plane& pl : planes) EXPECT_GT(pl.GetDistanceToPoint(centre), 0);

  struct Case {
    Bounds box;
    bool visible;
  };
  // The camera looks along +X, so a box's z offset is sideways. The one at z = -40 is 35 units off
  // the axis at depth 20, where half the view is about 15.4 wide, while the one centred on the
  // edge is half inside and counts as visible.
  const Case cases[] = {
      {Bounds({20, 1, -5}, {1, 1, 1}), true},
      {Bounds(cam->ViewportToWorldPoint({1, 0.5f, 20}), {1, 1, 1}), true},  // across the right edge
      {Bounds({20, 1, -40}, {1, 1, 1}), false},
      {Bounds({-20, 1, -5}, {4, 4, 4}), false},
      {Bounds({0, 1, -5}, {1, 1, 1}), true},  // around the camera, crossing the near plane
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box.center.ToString());
    EXPECT_EQ(CameraExtensions::IsVisible(cam, c.box), c.visible);
  }
  // The cast names the pointer type for a bare null. A missing camera sees nothing, and the call
  // must not crash.
  EXPECT_FALSE(CameraExtensions::IsVisible(static_cast<const Camera*>(nullptr), cases[0].box));
}

TEST_F(Cameras, PointVisibilityIncludesTheEdgesAndExcludesWhatIsBehind) {
  Screen::SetSize(1000, 1000);
  Camera* cam = MakeCamera("cam");
  // With a square screen and 90 degrees the view's half width equals the depth, so the edge at
  // depth 10 lies exactly at 10.
  cam->SetFieldOfView(90);
  struct Case {
    Vector3 p;
    bool visible;
  };
  const Case cases[] = {
      {{0, 0, 5}, true},    {{10, 0, 10}, true},  // exactly on the right edge: viewport x = 1
      {{0, -10, 10}, true}, {{10.01f, 0, 10}, false},
      {{0, 0, -5}, false},  {{-10, -10, -10}, false},  // mirrored into the view by the division, but behind
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.p.ToString());
    EXPECT_EQ(CameraExtensions::IsVisible(cam, c.p), c.visible);
  }
  // Compared exactly: the edge case above is only meaningful if the conversion gives 1 itself and
  // not a value just beside it.
  EXPECT_EQ(cam->WorldToViewportPoint({10, 0, 10}).x, 1.0f);
  SceneObject* o = SceneObject::Create("thing");
  // For an object, moving its transform from 3 in front to 3 behind is enough to change the
  // answer.
  o->GetTransform()->SetPosition({0, 0, 3});
  EXPECT_TRUE(CameraExtensions::IsVisible(cam, o));
  o->GetTransform()->SetPosition({0, 0, -3});
  EXPECT_FALSE(CameraExtensions::IsVisible(cam, o));
}

TEST_F(Cameras, MainPrefersTheMarkedCameraThenTheFirstBaseOne) {
  EXPECT_EQ(Camera::Main(), nullptr);
  Camera* overlay = MakeCamera("overlay");
  overlay->SetRenderType(CameraRenderType::Overlay);
  // An overlay camera is not chosen even when it is the only one.
  EXPECT_EQ(Camera::Main(), nullptr);
  Camera* base = MakeCamera("base");
  EXPECT_EQ(Camera::Main(), base);
  // Made last, so it can only win through its mark and not through its place in the order.
  Camera* marked = MakeCamera("marked");
  marked->SetMainTagged(true);
  EXPECT_EQ(Camera::Main(), marked);
  // The mark counts only while the object is active. After that the choice falls back to the base
  // camera, and once that is disabled too, the overlay is still passed over.
  marked->GetObject()->SetActive(false);
  EXPECT_EQ(Camera::Main(), base);
  base->SetEnabled(false);
  EXPECT_EQ(Camera::Main(), nullptr);
}

TEST_F(Cameras, TheStackKeepsOverlaysInOrderAndDropsDestroyedOnes) {
  Camera* base = MakeCamera("base");
  Camera* a = MakeCamera("a");
  Camera* b = MakeCamera("b");
  base->AddToStack(a);
  base->AddToStack(b);
  EXPECT_EQ(base->CameraStack(), (std::vector<Camera*>{a, b}));
  EXPECT_TRUE(base->RemoveFromStack(a));
  EXPECT_FALSE(base->RemoveFromStack(a));
  // A camera that is added again goes to the end and does not regain its old place.
  base->AddToStack(a);
  EXPECT_EQ(base->CameraStack(), (std::vector<Camera*>{b, a}));
  // Nothing removes the camera from the stack by hand; after the frame the destroyed one is simply
  // no longer listed.
  engine->Destroy(b->GetObject());
  engine->Frame();
  EXPECT_EQ(base->CameraStack(), (std::vector<Camera*>{a}));
}

TEST_F(Cameras, PortraitScreensKeepTheHorizontalAngle) {
  Camera* cam = MakeCamera("cam");
  cam->SetFieldOfView(60);
  cam->SetHorizontalFieldOfView(50);
  cam->SetMaxFieldOfView(100);
  struct Case {
    const char* what;
    float width, height;
    float halfUp, halfAcross;
  };
  const float tan25 = std::tan(25 * Mathf::Deg2Rad);
  auto up = [&](float aspect) { return std::atan(tan25 / aspect) * Mathf::Rad2Deg; };
  const Case cases[] = {
      // Narrow screens: 25 degrees to each side; the vertical angle grows instead.
      {"9:21", 900, 2100, up(9.0f / 21), 25},
      {"9:19.5", 540, 1170, up(540.0f / 1170), 25},
      {"9:16", 1080, 1920, up(1080.0f / 1920), 25},
      {"3:4", 768, 1024, up(0.75f), 25},
      // Wide enough that the configured vertical angle already shows more than 50 across.
      {"square", 800, 800, 30, 30},
      {"16:9", 1920, 1080, 30, std::atan(std::tan(30 * Mathf::Deg2Rad) * 16 / 9) * Mathf::Rad2Deg},
      // So narrow that the width would need more than the cap: the cap holds.
      {"1:5", 200, 1000, 50, std::atan(std::tan(50 * Mathf::Deg2Rad) / 5) * Mathf::Rad2Deg},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Vector2 half = cam->HalfAnglesAt(c.width, c.height);
    EXPECT_NEAR(half.x, c.halfUp, 1e-3f);
    EXPECT_NEAR(half.y, c.halfAcross, 1e-3f);
    // What the screen draws and what the conversions use is the same rule.
    Screen::SetSize(static_cast<int>(c.width), static_cast<int>(c.height));
    EXPECT_NEAR(cam->CurrentFieldOfView(), 2 * c.halfUp, 1e-3f);
    const float across = std::tan(c.halfAcross * Mathf::Deg2Rad) * 10;
    EXPECT_NEAR(cam->WorldToViewportPoint({across, 0, 10}).x, 1.0f, 1e-4f);
    Vector3 edge = cam->ProjectionAt(c.width, c.height).MultiplyPoint({across, 0, 10});
    EXPECT_NEAR(std::fabs(edge.x), 1.0f, 1e-4f);
  }
  // Without a horizontal angle the vertical one stands on every screen.
  cam->SetHorizontalFieldOfView(0);
  EXPECT_FLOAT_EQ(cam->FieldOfViewAt(9.0f / 19.5f), 60);
}
