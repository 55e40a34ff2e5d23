// The game's own templates drawn in a small offscreen window: the gun before the camera, an
// explosion's burst and shake, and a shattered crate. Skipped, saying so, where no GL
// context exists.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "enemies/DestroyableEntity.h"
#include "grab/Weapon.h"
#include "kit/GlContext.h"
#include "kit/ItemKit.h"
#include "platform/core/Assets.h"
#include "platform/core/Time.h"
#include "platform/data/LevelData.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Camera.h"
#include "platform/render/CameraShake.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Renderer.h"
#include "platform/window/WindowSystem.h"
#include "slicing/MeshDestroy.h"

namespace {
class Effects : public itemkit::TemplateScene {
 protected:
  bool Open(std::string& why, bool shadows = false) {
    WindowOptions o;
    o.width = 180;
    o.height = 320;
    o.hidden = true;
    o.shadows = shadows;  // off: an even ground, so whatever stands on it is told apart by colour alone
    return engine->AddSystem<WindowSystem>().Open(o, why);
  }
  Camera* MakeCamera(Vector3 at, Vector3 euler) {
    SceneObject* cam = SceneObject::Create("Camera");
    cam->GetTransform()->SetPosition(at);
    cam->GetTransform()->SetRotation(Quaternion::Euler(euler.x, euler.y, euler.z));
    return cam->AddComponent<Camera>();
  }
  void Ground(Color c) {
    SceneObject* o = SceneObject::Create("Ground");
    o->GetTransform()->SetPosition({0, -0.5f, 0});
    o->GetTransform()->SetLocalScale({60, 1, 60});
    o->AddComponent<MeshFilter>()->SetSharedMesh(AssetStore::Load<Mesh>("builtin:cube"));
    auto m = std::make_shared<Material>();
    m->color = c;
    o->AddComponent<MeshRenderer>()->SetSharedMaterials({m});
    o->AddComponent<BoxCollider>();
  }
  std::vector<unsigned char> Capture() {
    auto& ws = engine->GetSystem<WindowSystem>();
    ws.RequestCapture();
    engine->Frame();
    return ws.CapturedPixels();
  }
  // The gun held before a camera at `at` turned by `euler`, over a ground of `ground`: a frame
  // with it, and one after it is switched off.
  struct GunView {
    Camera* cam = nullptr;
    SceneObject* gun = nullptr;
    std::vector<unsigned char> with, without;
  };
  GunView ViewGun(Vector3 at, Vector3 euler, Color ground) {
    GunView v;
    Ground(ground);
    v.cam = MakeCamera(at, euler);
    v.gun = Spawn("templates/gun.json", {}, v.cam->GetTransform());
    if (!v.gun) return v;
    // Only its looks are wanted here; firing needs the scope and the rest of the rig.
    v.gun->GetComponent<Weapon>()->SetEnabled(false);
    engine->Frames(2);
    v.with = Capture();
    v.gun->SetActive(false);
    v.without = Capture();
    return v;
  }
  int W() { return engine->GetSystem<WindowSystem>().Width(); }
  int H() { return engine->GetSystem<WindowSystem>().Height(); }
};

int Diff(const unsigned char* a, const unsigned char* b) {
  return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

// Pixels that differ by more than a little between two frames, in rows [y0, y1) from the top.
int Changed(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, int w, int y0, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = 0; x < w; ++x) {
      size_t i = static_cast<size_t>((y * w + x) * 4);
      n += Diff(&a[i], &b[i]) > 30;
    }
  return n;
}

// Separate patches (4-connected, at least `minSize` pixels) that differ from the colour at
// the frame's corner.
int Patches(const std::vector<unsigned char>& px, int w, int h, int minSize) {
  std::vector<char> fg(static_cast<size_t>(w * h));
  for (int i = 0; i < w * h; ++i) fg[static_cast<size_t>(i)] = Diff(&px[static_cast<size_t>(i) * 4], &px[0]) > 40;
  int patches = 0;
  std::vector<int> stack;
  for (int start = 0; start < w * h; ++start) {
    if (!fg[static_cast<size_t>(start)]) continue;
    int size = 0;
    stack.push_back(start);
    fg[static_cast<size_t>(start)] = 0;
    while (!stack.empty()) {
      int i = stack.back();
      stack.pop_back();
      ++size;
      int x = i % w, y = i / w;
      const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
      for (const auto& n : next) {
        if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h) continue;
        int j = n[1] * w + n[0];
        if (!fg[static_cast<size_t>(j)]) continue;
        fg[static_cast<size_t>(j)] = 0;
        stack.push_back(j);
      }
    }
    patches += size >= minSize;
  }
  return patches;
}
}  // namespace

// The gun is a model low in the view, and the beam starts at the end of its barrel.
TEST_F(Effects, TheGunIsDrawnLowInTheViewWithTheBeamLeavingItsMuzzle) {
  std::string why;
  if (!Open(why)) GL_CONTEXT_MISSING("core") << why;
  GunView v = ViewGun({0, 4.6f, 0}, {10, 0, 0}, Color(0.5f, 0.6f, 0.5f, 1));
  ASSERT_NE(v.gun, nullptr);
  Camera* cam = v.cam;
  SceneObject* gun = v.gun;
  int w = W(), h = H();
  EXPECT_GT(Changed(v.with, v.without, w, h / 2, h), w * h / 100) << "the gun covers part of the lower half";
  EXPECT_LT(Changed(v.with, v.without, w, 0, h / 2), w * h / 200) << "and stays out of the upper half";

  // Where the beam starts (the beam's offset beyond the muzzle), the barrel ends, on screen.
  Transform* muzzle = gun->GetTransform()->Find("Muzzle");
  ASSERT_NE(muzzle, nullptr);
  std::string error;
  SceneObject* beam = LevelData::LoadTemplate("templates/beam.json", error);
  ASSERT_NE(beam, nullptr) << error;
  gun->SetActive(true);
  Vector3 start = muzzle->TransformPoint(beam->GetTransform()->LocalPosition());
  Vector3 s = cam->WorldToScreenPoint(start);
  EXPECT_GT(s.z, 0);
  EXPECT_GT(s.x, 0);
  EXPECT_LT(s.x, static_cast<float>(w));
  EXPECT_GT(s.y, 0);
  EXPECT_LT(s.y, static_cast<float>(h) / 2);
  const Mesh* model = nullptr;
  for (Renderer* r : gun->GetTransform()->GetComponentsInChildren<Renderer>()) model = r->DrawnMesh();
  ASSERT_NE(model, nullptr);
  Vector3 tipLocal = gun->GetTransform()->InverseTransformPoint(start);
  const Bounds& b = model->GetBounds();
  EXPECT_NEAR(b.center.z + b.extents.z, tipLocal.z, 0.03f) << "the barrel reaches the beam's start";
}

// The gun is seen, not a thing in the world: looking down at the ground, turned to where
// the sun would throw its shadow (into the upper half of the view, while the gun itself is
// drawn in the lower half), the ground shows none.
TEST_F(Effects, TheGunCastsNoShadowIntoTheWorld) {
  std::string why;
  if (!Open(why, true)) GL_CONTEXT_MISSING("core") << why;
  GunView v = ViewGun({0, 2, 0}, {60, 38, 0}, Color(0.8f, 0.8f, 0.8f, 1));
  ASSERT_NE(v.gun, nullptr);
  int w = W(), h = H();
  EXPECT_GT(Changed(v.with, v.without, w, h / 2, h), w * h / 100) << "the gun is in view";
  EXPECT_EQ(Changed(v.with, v.without, w, 0, h / 2), 0) << "and the ground beyond it is lit the same";
}

// The frame of an explosion's start is lit by its flash; the view shakes for a moment while
// the camera itself stays put; fireball and smoke are still there a while later.
TEST_F(Effects, AnExplosionFlashesShakesTheViewAndLeavesSmoke) {
  std::string why;
  if (!Open(why)) GL_CONTEXT_MISSING("core") << why;
  Ground(Color(0.5f, 0.6f, 0.5f, 1));
  Camera* cam = MakeCamera({0, 3, -8}, {10, 0, 0});
  SceneObject* fx = Spawn("templates/fx/explosion.json", {0, 1, 2});
  ASSERT_NE(fx, nullptr);
  fx->SetActive(false);
  fx->GetTransform()->SetLocalScale({3, 3, 3});
  engine->Frames(2);
  std::vector<unsigned char> before = Capture();
  fx->SetActive(true);
  Vector3 camAt = cam->GetTransform()->Position();
  std::vector<unsigned char> burst = Capture();
  int w = W(), h = H();
  EXPECT_GT(Changed(before, burst, w, 0, h), w * h / 10) << "the burst's frame differs from the one before";
  EXPECT_GT(CameraShake::Offset(camAt, Time::TimeSinceStart()).Magnitude(), 0.001f);
  EXPECT_EQ(cam->GetTransform()->Position(), camAt) << "the shake moves only the drawn view";
  engine->Frames(40);
  std::vector<unsigned char> later = Capture();
  EXPECT_GT(Changed(before, later, w, 0, h), w * h / 50) << "smoke hangs on after the flash";
  EXPECT_EQ(CameraShake::Offset(camAt, Time::TimeSinceStart()).Magnitude(), 0) << "the shake is short";
  engine->Frames(150);
  EXPECT_EQ(Changed(before, Capture(), w, 0, h), 0) << "and everything is gone in the end";
}

// A crate cut to pieces shows its pieces where their bodies go, each in its own shade, not
// the uncut block.
TEST_F(Effects, AShatteredCrateShowsAsSeparatePieces) {
  std::string why;
  if (!Open(why)) GL_CONTEXT_MISSING("core") << why;
  Ground(Color(0.2f, 0.25f, 0.6f, 1));
  MakeCamera({0, 9, 0}, {90, 0, 0});
  SceneObject* crate = Spawn("templates/scenery/destroyable_crate.json", {0, 0.5f, 0});
  ASSERT_NE(crate, nullptr);
  engine->Frames(3);
  std::vector<unsigned char> whole = Capture();
  int w = W(), h = H();
  EXPECT_EQ(Patches(whole, w, h, 4), 1);
  auto* slicer = crate->GetComponent<MeshDestroy>();
  ASSERT_NE(slicer, nullptr);
  std::vector<float> shades;
  std::vector<Ref<RigidBody>> bodies;
  for (const MeshDestroy::CuttedItem& piece : slicer->CutMesh()) {
    bodies.emplace_back(piece.RigidBody());
    shades.push_back(piece.GetObject()->GetComponent<Renderer>()->Shade());
  }
  ASSERT_GE(shades.size(), 4u);
  engine->Frame();
  // Scattered as a blast from below its middle would.
  for (const Ref<RigidBody>& b : bodies) {
    Vector3 out = b->WorldCenterOfMass() - Vector3(0, 0.2f, 0);
    b->SetVelocity(Vector3(out.x, 0, out.z).Normalized() * 3 + Vector3(0, 2, 0));
  }
  EXPECT_NE(*std::min_element(shades.begin(), shades.end()), *std::max_element(shades.begin(), shades.end()));
  engine->Frames(50);
  std::vector<unsigned char> pieces = Capture();
  EXPECT_GE(Patches(pieces, w, h, 4), 4) << "the pieces lie apart";
}
