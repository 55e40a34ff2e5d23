// Transforms keep their world poses between writes and flag a written subtree once; these
// check that what they keep never goes stale and that no flag is lost.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "kit/TestEngine.h"
#include "platform/core/Random.h"

namespace {

using TransformCache = EngineTest;

// The world pose worked out afresh from the local poses, for comparison.
Matrix4x4 FreshLocalToWorld(const Transform* t) {
  Matrix4x4 local = Matrix4x4::TRS(t->LocalPosition(), t->LocalRotation(), t->LocalScale());
  return t->Parent() ? FreshLocalToWorld(t->Parent()) * local : local;
}

// Multiplies the rotations alone, parent first, because a rotation cannot be read reliably from a
// matrix that also holds uneven scales.
Quaternion FreshRotation(const Transform* t) {
  return t->Parent() ? FreshRotation(t->Parent()) * t->LocalRotation() : t->LocalRotation();
}

void ExpectPoseFresh(const Transform* t) {
  Matrix4x4 m = FreshLocalToWorld(t);
  // Sending the local origin through the matrix leaves only its translation, which is the world
  // position.
  Vector3 p = m.MultiplyPoint3x4(Vector3::zero());
  Vector3 got = t->Position();
  EXPECT_NEAR(got.x, p.x, 1e-3f) << t->GetObject()->Name();
  EXPECT_NEAR(got.y, p.y, 1e-3f) << t->GetObject()->Name();
  EXPECT_NEAR(got.z, p.z, 1e-3f) << t->GetObject()->Name();
  Quaternion q = FreshRotation(t), gotQ = t->Rotation();
  // q and -q are the same rotation, so the dot product of two equal rotations may be 1 or -1; the
  // absolute value accepts both.
  EXPECT_NEAR(std::fabs(Quaternion::Dot(q, gotQ)), 1.0f, 1e-4f) << t->GetObject()->Name();
}

TEST_F(TransformCache, KeptPosesFollowEveryKindOfWrite) {
  MakeScene();
  Transform* a = SceneObject::Create("A")->GetTransform();
  Transform* b = SceneObject::Create("B", a)->GetTransform();
  Transform* c = SceneObject::Create("C", b)->GetTransform();
  Transform* d = SceneObject::Create("D")->GetTransform();
  std::vector<Transform*> all = {a, b, c, d};
  // The order matters, as each write starts from the hierarchy the one before it left. Write 4
  // moves b, with c below it, under d, so the turn of d in write 5 must reach both; write 8 puts c
  // under d so that write 9 must reach it.
  const std::vector<std::function<void()>> writes = {
      [&] { a->SetPosition({1, 2, 3}); },
      [&] { b->SetLocalRotation(Quaternion::Euler(0, 45, 10)); },
      [&] { a->SetLocalScale({2, 1, 0.5f}); },
      [&] { c->SetPositionAndRotation({4, 0, -1}, Quaternion::Euler(30, 0, 0)); },
      [&] { b->SetParent(d, false); },
      [&] { d->Rotate({0, 90, 0}); },
      [&] { b->SetParent(a, true); },
      [&] { c->SetParent(nullptr, true); },
      [&] { c->SetParent(d, false); },
      [&] { d->LookAt(Vector3(5, 1, 5)); },
  };
  // Every write after every read pattern: poses are read (and kept) between the writes.
  for (size_t i = 0; i < writes.size(); ++i) {
    SCOPED_TRACE("write " + std::to_string(i));
    writes[i]();
    // Reading every transform, not just the written one, also fills what they keep, so the next
    // write has old poses to throw away.
    for (Transform* t : all) ExpectPoseFresh(t);
  }
}

TEST_F(TransformCache, AWriteFlagsTheWholeSubtreeEvenWhereFlagsWereCleared) {
  MakeScene();
  Transform* root = SceneObject::Create("Root")->GetTransform();
  Transform* mid = SceneObject::Create("Mid", root)->GetTransform();
  Transform* leaf = SceneObject::Create("Leaf", mid)->GetTransform();
  struct Case {
    const char* name;
    std::function<void()> between;  // after the flags are cleared, before the write
  };
  // The cases share one hierarchy and run in order: the child added by the third stays under leaf,
  // so the loop over leaf's children has something to check from then on.
  const Case cases[] = {
      {"only the leaf cleared", [&] { leaf->SetHasChanged(false); }},
      {"leaf read and cleared",
       [&] {
         leaf->Position();
         leaf->SetHasChanged(false);
       }},
      {"a child added and cleared", [&] { SceneObject::Create("Late", leaf)->GetTransform()->SetHasChanged(false); }},
      {"only the root cleared", [&] { root->SetHasChanged(false); }},
      {"the middle read, then the root cleared",
       [&] {
         mid->Position();
         root->SetHasChanged(false);
       }},
      {"the leaf and the root read, the root cleared",
       [&] {
         leaf->Position();
         root->Rotation();
         root->SetHasChanged(false);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Flag everything without reading: the subtree is flagged throughout.
    root->SetLocalPosition({1, 0, 0});
    // The write before this one may follow the reads that ended the previous case. This one meets
    // a subtree already flagged and not read since, the state in which a write could stop early.
    root->SetLocalPosition({2, 0, 0});
    c.between();
    // If this write stopped at a node still flagged from before, the flag cleared further down
    // would stay lost.
    root->SetLocalPosition({3, 0, 0});
    EXPECT_TRUE(leaf->HasChanged());
    for (int i = 0; i < leaf->ChildCount(); ++i) EXPECT_TRUE(leaf->GetChild(i)->HasChanged());
    EXPECT_NEAR(leaf->Position().x, 3, 1e-5f);
  }
}

TEST_F(TransformCache, RandomHierarchiesStayFresh) {
  MakeScene();
  std::vector<Transform*> nodes;
  for (int i = 0; i < 24; ++i) {
    // Parents come only from nodes already made, so no cycle can form. The first node is a root,
    // and the empty test comes first so that no index is drawn from an empty list.
    Transform* parent = nodes.empty() || Random::Value() < 0.2f ? nullptr : nodes[Random::Range(0, int(nodes.size()))];
    nodes.push_back(SceneObject::Create("N" + std::to_string(i), parent)->GetTransform());
  }
  // The changed flags as every write and clear leaves them: a write flags its subtree.
  std::vector<bool> changed(nodes.size(), true);
  // Works out the subtree by asking every node, without relying on any flag, so it can serve as
  // the reference for the flags under test.
  auto wrote = [&](Transform* t) {
    for (size_t i = 0; i < nodes.size(); ++i)
      if (nodes[i] == t || nodes[i]->IsChildOf(t)) changed[i] = true;
  };
  for (int step = 0; step < 300; ++step) {
    const size_t k = static_cast<size_t>(Random::Range(0, int(nodes.size())));
    Transform* t = nodes[k];
    switch (Random::Range(0, 4)) {
      case 0:
        t->SetLocalPosition(Random::InsideUnitSphere() * 5);
        wrote(t);
        break;
      case 1:
        t->SetRotation(Random::RotationUniform());
        wrote(t);
        break;
      case 2:
        // The factors stay between 0.5 and 2, so no scale collapses to zero, while x and z usually
        // differ and make the scaling uneven.
        t->SetLocalScale(Vector3(Random::Range(0.5f, 2.0f), 1, Random::Range(0.5f, 2.0f)));
        wrote(t);
        break;
      case 3:
        // Clearing touches this node alone; its descendants keep their flags, hence the single
        // entry changed below.
        t->SetHasChanged(false);
        changed[k] = false;
        break;
    }
    // Reading one random node per step leaves some poses kept and others out of date, a mixture
    // that reading them all would never give. The flags are compared after the read, so a read
    // that altered a flag would also fail.
    Transform* probe = nodes[Random::Range(0, int(nodes.size()))];
    ExpectPoseFresh(probe);
    for (size_t i = 0; i < nodes.size(); ++i) ASSERT_EQ(nodes[i]->HasChanged(), changed[i]) << step << " " << i;
  }
  for (Transform* t : nodes) ExpectPoseFresh(t);
}

TEST_F(TransformCache, FindFollowsPathsAndTriesEverySameNamedChild) {
  MakeScene();
  Transform* root = SceneObject::Create("Root")->GetTransform();
  Transform* firstA = SceneObject::Create("A", root)->GetTransform();
  Transform* secondA = SceneObject::Create("A", root)->GetTransform();
  Transform* b = SceneObject::Create("B", secondA)->GetTransform();
  Transform* c = SceneObject::Create("C", b)->GetTransform();
  struct Case {
    const char* path;
    Transform* found;
  };
  // A/B is found only by going on to the second A, as the first has no child B. B alone gives null
  // because a path starts at the direct children, and A/ because its last part is empty.
  const Case cases[] = {
      {"A", firstA}, {"A/B", b}, {"A/B/C", c}, {"A/C", nullptr}, {"B", nullptr}, {"A/B/C/D", nullptr}, {"A/", nullptr},
  };
  for (const Case& k : cases) EXPECT_EQ(root->Find(k.path), k.found) << k.path;
}

}  // namespace
