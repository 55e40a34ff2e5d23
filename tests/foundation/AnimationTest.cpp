#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/AnimationBool.h"
#include "foundation/AnimationExtensions.h"
#include "foundation/AnimatorEventHandler.h"
#include "kit/TempFolder.h"
#include "kit/TestEngine.h"
#include "platform/animation/Animation.h"
#include "platform/animation/Animator.h"
#include "platform/core/Assets.h"

namespace {
// Does nothing itself. It is the host handed to Play and AnimationBool, and deactivating its
// object drops a callback that Play still has pending.
class Host : public Behaviour {};

// What the attack's clip event reaches through the configured hook.
class HitCounter : public Behaviour {
 public:
  int hits = 0;
  void Hit() { ++hits; }
  // Makes the method reachable by its name. The hook's AddCall and the clip events both find it
  // through the string "Hit", so renaming it here would break them without a compile error.
  static void Reflect(TypeBuilder<HitCounter>& t) { t.Method("Hit", &HitCounter::Hit); }
};
TEST_COMPONENT(HitCounter, "test.HitCounter");

class Animations : public EngineTest {
 protected:
  // 0.125 is exact in binary, so adding up frames brings no rounding error and 16 frames are
  // exactly 2 s. The frame counts in the tests below depend on this value.
  EngineOptions Options() override { return EngineOptions{.frameTime = 0.125f}; }
  void SetUp() override {
    EngineTest::SetUp();
    MakeScene();
  }
  // An enemy-like figure with the bones the sample clips animate.
  Animator* MakeFigure() {
    // The object names and their nesting form the paths by which bones are found, such as
    // "Hips/LegL". Renaming or moving one would detach it from its curves.
    SceneObject* root = SceneObject::Create("Enemy");
    Transform* hips = SceneObject::Create("Hips", root->GetTransform())->GetTransform();
    // Not the origin, so that the Rebind test can tell a restored pose from a zeroed one.
    hips->SetLocalPosition({0, 1, 0});
    for (const char* leg : {"LegL", "LegR"}) SceneObject::Create(leg, hips);
    Transform* spine = SceneObject::Create("Spine", hips)->GetTransform();
    for (const char* part : {"ArmL", "ArmR", "Head"}) SceneObject::Create(part, spine);
    auto* anim = root->AddComponent<Animator>();
    auto ctl = AssetStore::Load<AnimatorController>("animations/enemy.controller.json");
    // An ASSERT is not possible here, since those macros return without a value and this method
    // returns a pointer.
    EXPECT_TRUE(ctl);
    anim->SetController(ctl);
    return anim;
  }
  static std::string StateOf(Animator* a) { return a->GetCurrentAnimatorStateInfo(0).name; }
  static Transform* Bone(Animator* a, const char* path) { return a->GetTransform()->Find(path); }
};
}  // namespace

TEST_F(Animations, StateMachineFromDataRunsClipsFiresItsEventAndReportsLengths) {
  Animator* anim = MakeFigure();
  auto* handler = anim->GetObject()->AddComponent<AnimatorEventHandler>();
  auto* counter = anim->GetObject()->AddComponent<HitCounter>();
  // Links the clip's event to the counter: the clip calls the handler on the same object, and the
  // handler calls what its hook lists.
  handler->Hook().AddCall(counter, "Hit");

  EXPECT_FLOAT_EQ(AnimatorExtensions::GetClipLength(anim, "Run"), 0.8f);
  EXPECT_FLOAT_EQ(AnimatorExtensions::GetClipLength(anim, "Attack"), 0.75f);
  // An unknown clip gives length 0 and a log entry, not a failure, so callers that wait for the
  // length do not wait at all.
  EXPECT_EQ(AnimatorExtensions::GetClipLength(anim, "run"), 0.0f);  // names are case-sensitive
  EXPECT_TRUE(Log::Contains("Clip run doesn't exist"));

  engine->Frame();
  ASSERT_NE(AnimatorExtensions::GetCurrentClip(anim), nullptr);
  EXPECT_EQ(AnimatorExtensions::GetCurrentClip(anim)->name, "Idle");

  // Running: the legs swing from frame to frame.
  anim->SetBool("IsMoving", true);
  engine->Frame();
  EXPECT_EQ(StateOf(anim), "Run");
  Quaternion before = Bone(anim, "Hips/LegL")->LocalRotation();
  engine->Frame();
  // Only a lower bound is checked, enough to show that the clip moves the bone without tying the
  // test to exact key values.
  EXPECT_GT(Quaternion::Angle(before, Bone(anim, "Hips/LegL")->LocalRotation()), 10.0f);

  // The attack is entered from any state; its event at 0.5 s fires in the fourth frame after.
  anim->SetTrigger(Animator::StringToHash("Attack"));
  // As seen above, Idle leaves for Run while this is on. Without clearing it the figure would not
  // stay in Idle at the end.
  anim->SetBool("IsMoving", false);
  engine->Frame();
  EXPECT_EQ(AnimatorExtensions::GetCurrentClip(anim)->name, "Attack");
  // The frame that enters the state shows the clip at 0, so three more bring it to 0.375 s. The
  // fourth reaches 0.5 s, where the event lies.
  engine->Frames(3);
  EXPECT_EQ(counter->hits, 0);
  engine->Frame();
  EXPECT_EQ(counter->hits, 1);
  // The trigger was used up: at its end the attack leaves for idle and stays there.
  engine->Frame();
  // 0.625 s into the clip. The next frame reaches its full length of 0.75 s and the state is left.
  EXPECT_EQ(StateOf(anim), "Attack");
  engine->Frame();
  EXPECT_EQ(StateOf(anim), "Idle");
  // Another full second, longer than the whole attack, so a trigger that was still set would show
  // up as a second hit.
  engine->Frames(8);
  EXPECT_EQ(StateOf(anim), "Idle");
  EXPECT_EQ(counter->hits, 1);
}

TEST_F(Animations, CycleOffsetRebindAndTheEnabledFlag) {
  Animator* anim = MakeFigure();
  Transform* leg = Bone(anim, "Hips/LegL");
  engine->Frame();
  // The run starts WalkOffset seconds into its clip: half way through its 0.8 s cycle the
  // left leg is back.
  anim->SetFloat("WalkOffset", 0.4f);
  anim->SetBool("IsMoving", true);
  engine->Frame();
  EXPECT_LT(Quaternion::Angle(leg->LocalRotation(), Quaternion::Euler(34, 0, 0)), 0.01f);

  // Disabled, the machine stands still.
  anim->SetEnabled(false);
  Quaternion frozen = leg->LocalRotation();
  engine->Frames(3);
  EXPECT_EQ(leg->LocalRotation(), frozen);
  anim->SetEnabled(true);

  // Rebind: default state, default parameters, the bones' first pose.
  anim->Rebind();
  EXPECT_EQ(StateOf(anim), "Idle");
  EXPECT_FALSE(anim->GetBool("IsMoving"));
  EXPECT_EQ(anim->GetFloat("WalkOffset"), 0.0f);
  EXPECT_EQ(leg->LocalRotation(), Quaternion::identity());
  EXPECT_EQ(Bone(anim, "Hips")->LocalPosition(), Vector3(0, 1, 0));

  // Unknown parameters and mismatched types warn and change nothing.
  Log::Clear();
  anim->SetBool("Jump", true);
  anim->SetFloat("IsMoving", 1);
  EXPECT_TRUE(Log::Contains("parameter 'Jump' does not exist"));
  EXPECT_TRUE(Log::Contains("parameter 'IsMoving' is a bool, not a float"));
  EXPECT_FALSE(anim->GetBool("IsMoving"));
}

// Curves keep their bones between frames: every change to the tree below must still reach
// the bone the path names now, as looking it up afresh would.
TEST_F(Animations, CurvesFollowBonesRenamedRemovedAddedAndMoved) {
  Animator* anim = MakeFigure();
  Transform* hips = Bone(anim, "Hips");
  Transform* spine = Bone(anim, "Hips/Spine");
  Transform* leg = Bone(anim, "Hips/LegL");
  anim->SetBool("IsMoving", true);
  engine->Frames(2);
  auto swings = [&](Transform* t) {
    Quaternion before = t->LocalRotation();
    engine->Frame();
    return Quaternion::Angle(before, t->LocalRotation()) > 1.0f;
  };
  ASSERT_TRUE(swings(leg));

  // Renamed: no longer the path's bone; a new object of the old name takes its place.
  leg->GetObject()->SetName("OldLeg");
  EXPECT_FALSE(swings(leg));
  Transform* fresh = SceneObject::Create("LegL", hips)->GetTransform();
  EXPECT_TRUE(swings(fresh));

  // Removed: nothing is written to it, nor to the bone renamed away.
  engine->DestroyImmediate(fresh->GetObject());
  EXPECT_FALSE(swings(leg));

  // Named back, but moved under another bone: the path leads nowhere; moved back, it swings.
  leg->GetObject()->SetName("LegL");
  leg->SetParent(spine);
  EXPECT_FALSE(swings(leg));
  leg->SetParent(hips);
  EXPECT_TRUE(swings(leg));

  // Two children of one name: the first in order is the one the path finds.
  Transform* twin = SceneObject::Create("LegL", hips)->GetTransform();
  EXPECT_FALSE(swings(twin));
  twin->SetSiblingIndex(0);
  EXPECT_TRUE(swings(twin));
  EXPECT_FALSE(swings(leg));
}

TEST_F(Animations, ClipPlayerPlaysByNameAndCallsBackAfterTheClipsLength) {
  SceneObject* panel = SceneObject::Create("Panel");
  Transform* window = SceneObject::Create("Window", panel->GetTransform())->GetTransform();
  auto* host = panel->AddComponent<Host>();
  auto* anim = panel->AddComponent<Animation>();
  for (const char* f : {"animations/panel_show.clip.json", "animations/panel_close.clip.json"})
    anim->AddClip(AssetStore::Load<AnimationClip>(f));
  ASSERT_EQ(anim->GetClipCount(), 2);
  EXPECT_FLOAT_EQ(AnimationExtensions::GetClipLength(anim, "Show"), 0.4f);
  EXPECT_FLOAT_EQ(AnimationExtensions::GetClipLength(anim, "Close"), 0.25f);

  int done = 0;
  AnimationExtensions::Play(anim, "Show", host, [&] { ++done; });
  EXPECT_TRUE(anim->IsPlaying("Show"));
  engine->Frame();
  // The first frame after Play shows the clip at its start, where the window is scaled to 0.2.
  EXPECT_TRUE(window->LocalScale().ExactlyEquals({0.2f, 0.2f, 1}));
  // Together with the frame before, this makes 0.375 s, just short of the clip's 0.4 s.
  engine->Frames(2);
  EXPECT_EQ(done, 0);
  engine->Frame();  // 0.5 s after the start: the 0.4 s have passed
  EXPECT_EQ(done, 1);
  // The clip began at 0 in the first frame, so it runs one frame behind the callback: it stood at
  // 0.375 s when the callback came. This frame takes it past its end, and only then does it stop
  // in its final pose.
  engine->Frame();
  EXPECT_FALSE(anim->IsPlaying());
  EXPECT_EQ(window->LocalScale(), Vector3(1, 1, 1));

  // A missing clip: reported, length 0, the callback follows in the next frame.
  Log::Clear();
  // The callback comes even when there is no such clip, so code that waits for it is not left
  // hanging.
  AnimationExtensions::Play(anim, "Wobble", host, [&] { ++done; });
  EXPECT_TRUE(Log::Contains("Clip Wobble doesn't exist"));
  engine->Frame();
  EXPECT_EQ(done, 2);

  // Deactivating the host first: no callback.
  AnimationExtensions::Play(anim, "Close", host, [&] { ++done; });
  panel->SetActive(false);
  // Activating the host again does not bring the dropped callback back. The four frames make 0.5
  // s, twice the length of the clip.
  panel->SetActive(true);
  engine->Frames(4);
  EXPECT_EQ(done, 2);
}

TEST_F(Animations, ClipEventsReachTheObjectsComponentsOrReportNoReceiver) {
  SceneObject* o = SceneObject::Create("Dummy");
  auto* counter = o->AddComponent<HitCounter>();
  auto* anim = o->AddComponent<Animation>();
  std::string error;
  // One event lies at the very start and one exactly at the end, the two places where a looping
  // clip could skip an event or fire it twice.
  auto clip = AnimationClip::FromJsonText(
      R"({"name": "Loop", "length": 0.25, "loop": true,
          "events": [{"time": 0, "function": "Hit"}, {"time": 0.25, "function": "Nobody"}]})",
      "loop.clip.json", error);
  ASSERT_TRUE(clip) << error;
  anim->AddClip(clip);
  anim->Play("Loop");
  engine->Frame();  // starts at 0
  EXPECT_EQ(counter->hits, 1);
  // New passes begin at 0.25 s and 0.5 s, and each adds one hit to the first.
  engine->Frames(4);  // 0.5 s: two more loops start
  EXPECT_EQ(counter->hits, 3);
  EXPECT_TRUE(Log::Contains("animation event Nobody of clip Loop on Dummy has no receiver"));
}

TEST_F(Animations, AnimationBoolMirrorsTheParameterAndSimulatesTransitions) {
  Animator* anim = MakeFigure();
  auto* host = anim->GetObject()->AddComponent<Host>();
  {
    // No transition time is given, so the value reads true at once. The block ends this object's
    // life before the next one is made on the same parameter.
    AnimationBool b(host, anim, "IsMoving");
    b.SetValue(true);
    EXPECT_TRUE(b.Value());
    EXPECT_TRUE(anim->GetBool("IsMoving"));
    // Writing the same value again does not write the machine.
    anim->SetBool("IsMoving", false);
    // The object compares with the value it remembers, which is still true, and not with the
    // animator. A change made behind its back therefore stays until ForceUpdateAnimator writes the
    // remembered value again.
    b.SetValue(true);
    EXPECT_FALSE(anim->GetBool("IsMoving"));
    b.ForceUpdateAnimator();
    EXPECT_TRUE(anim->GetBool("IsMoving"));
  }
  // The next object must start from a parameter that is off. One that is already on is a case of
  // its own, tested at the end.
  anim->SetBool("IsMoving", false);

  // Reads false for the 2 s of the transition, then true.
  AnimationBool b(host, anim, "IsMoving", 2);
  // Takes the object by reference and reads it after the frames have run, so the answer is the
  // value at the end of the wait.
  auto readsAfter = [&](int frames, const AnimationBool& which) {
    engine->Frames(frames);
    return which.Value();
  };
  b.SetValue(true);
  EXPECT_FALSE(b.Value());
  // 15 frames are 1.875 s, and the 16th completes the 2 s.
  EXPECT_FALSE(readsAfter(15, b));
  EXPECT_TRUE(readsAfter(1, b));

  // Off at once, cancelling the pending transition; on again restarts the full 2 s.
  b.SetValue(false);
  EXPECT_FALSE(b.Value());
  b.SetValue(true);
  EXPECT_FALSE(readsAfter(8, b));
  b.SetValue(false);
  b.SetValue(true);  // restarts at 1 s into the old transition
  // Had the old transition survived, it would have ended after 8 more frames, and the value would
  // already read true here.
  EXPECT_FALSE(readsAfter(15, b));
  EXPECT_TRUE(readsAfter(1, b));

  // Made on a parameter that is already on: false for the first 2 s.
  AnimationBool already(host, anim, "IsMoving", 2);
  EXPECT_FALSE(already.Value());
  EXPECT_FALSE(readsAfter(15, already));
  EXPECT_TRUE(readsAfter(1, already));
}

TEST_F(Animations, AnimatorEventHandlerWithoutHookDoesNothing) {
  auto* handler = SceneObject::Create("h")->AddComponent<AnimatorEventHandler>();
  handler->InvokeEvent();
  // Calling by name succeeds as well: the method is found, and an empty hook does not count as an
  // error.
  EXPECT_TRUE(Registry::Get().Invoke(handler, "InvokeEvent", {}));
  EXPECT_EQ(Log::ErrorCount(), 0);
}

TEST_F(Animations, BrokenFilesAreRefusedWithOneLineNamingTheFileAndThePlace) {
  namespace fs = std::filesystem;
  TempFolder dir("animation_files");
  AssetStore::SetDataRoot(dir.string());
  auto write = [&](const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; };
  write("ok.clip.json", R"({"length": 1})");
  struct Case {
    const char* file;
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"a.clip.json", R"({"curves": [ })", "a.clip.json: line 1, column 14: syntax error"},
      {"b.clip.json", R"({"lenght": 1})", "b.clip.json: unknown field lenght"},
      {"b2.clip.json", R"({"curves": [{"property": "scale", "kyes": []}]})", "b2.clip.json: curves[0]: unknown field kyes"},
      {"b3.clip.json", R"({"curves": [{"property": "scale", "keys": [{"time": "0", "value": [1, 1, 1]}]}]})",
       "b3.clip.json: curves[0].keys[0].time: expected a number"},
      {"b4.clip.json", R"({"events": [{"time": 0, "function": "Hit", "arg": [1]}]})",
       "b4.clip.json: events[0].arg: expected a number, a bool, a string or null"},
      {"c.clip.json",
       R"({"curves": [{"path": "A", "property": "position",
           "keys": [{"time": 0.5, "value": [0, 0, 0]}, {"time": 0.2, "value": [1, 0, 0]}]}]})",
       "c.clip.json: curves[0].keys[1].time: keys must be in increasing time order"},
      {"d.clip.json", R"({"curves": [{"property": "colour", "keys": [{"time": 0, "value": [0, 0, 0]}]}]})",
       "d.clip.json: curves[0].property"},
      {"e.clip.json", R"({"curves": [{"property": "scale", "keys": [{"time": 0, "value": [1, 1]}]}]})",
       "e.clip.json: curves[0].keys[0].value: expected 3 numbers"},
      {"f.clip.json", R"({"length": 0.5, "events": [{"time": 1, "function": "Hit"}]})",
       "f.clip.json: events: an event lies after the clip's end"},
      {"g.controller.json", R"({"states": [{"name": "Idle", "clip": "missing.clip.json"}]})",
       "g.controller.json: states[0].clip: missing.clip.json: file not found"},
      {"h.controller.json",
       R"({"states": [{"name": "Idle"}], "transitions": [{"from": "Idle", "to": "Fly", "exitTime": 1}]})",
       "h.controller.json: transitions[0].to: no state Fly"},
      {"i.controller.json",
       R"({"states": [{"name": "Idle"}], "transitions": [{"from": "*", "to": "Idle", "conditions": [{"parameter": "Jump"}]}]})",
       "i.controller.json: transitions[0].conditions[0].parameter: no parameter Jump"},
      {"j.controller.json",
       R"({"parameters": [{"name": "On", "type": "bool"}], "states": [{"name": "Idle"}],
           "transitions": [{"from": "*", "to": "Idle", "conditions": [{"parameter": "On", "mode": "greater"}]}]})",
       "j.controller.json: transitions[0].conditions[0].mode"},
      {"k.controller.json", R"({"states": [{"name": "A"}, {"name": "B"}], "transitions": [{"from": "A", "to": "B"}]})",
       "k.controller.json: transitions[0]: needs conditions or an exit time"},
      {"l.controller.json", R"({"states": []})", "l.controller.json: states"},
      {"m.controller.json", R"({"parameters": [{"name": "N", "type": "int", "default": 1.5}], "states": [{"name": "A"}]})",
       "m.controller.json: parameters[0].default: expected an integer of 32 bits"},
      {"n.controller.json", R"({"states": [{"name": "A", "speed": true}]})",
       "n.controller.json: states[0].speed: expected a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    write(c.file, c.text);
    std::string error;
    std::string file = c.file;
    bool isClip = file.find(".clip.") != std::string::npos;
    bool loaded = isClip ? static_cast<bool>(AssetStore::Load<AnimationClip>(file, error))
                         : static_cast<bool>(AssetStore::Load<AnimatorController>(file, error));
    EXPECT_FALSE(loaded);
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
  std::string error;
  EXPECT_TRUE(AssetStore::Load<AnimationClip>("ok.clip.json", error)) << error;
}

namespace {
bool SameBits(Quaternion a, Quaternion b) { return std::memcmp(&a, &b, sizeof a) == 0; }
}  // namespace

// Turns prepared at load give the pose the Euler angles give, to the bit (signed zeros too):
// stretches about one axis take the short way, the rest the full one.
TEST(AnimationCurveRotation, PreparedTurnsMatchEulerToTheBit) {
  struct Case {
    const char* name;
    std::vector<AnimationKey> keys;
  };
  const std::vector<Case> cases = {
      {"about x", {{0, {35, 0, 0}}, {0.4f, {-35, 0, 0}}, {0.8f, {35, 0, 0}}}},
      {"about y", {{0, {0, -170, 0}}, {1, {0, 170, 0}}}},
      {"about z from no turn", {{0, {0, 0, 0}}, {0.3f, {0, 0, -12}}, {0.9f, {0, 0, 0}}}},
      {"negative zeros", {{0, {-0.0f, 0, 40}}, {1, {0, -0.0f, -150}}}},
      {"axis changes", {{0, {40, 0, 0}}, {1, {0, 30, 0}}, {2, {0, 0, 20}}}},
      {"all three", {{0, {10, 20, 30}}, {1, {-40, 50, 200}}}},
      {"one key", {{0.5f, {0, 90, 0}}}},
  };
  for (const Case& c : cases) {
    AnimationCurve curve;
    curve.property = AnimationCurve::Property::Rotation;
    curve.keys = c.keys;
    curve.PrepareRotations();
    for (int i = -20; i <= 260; ++i) {
      float time = static_cast<float>(i) * 0.01f;
      Quaternion want = Quaternion::Euler(curve.Evaluate(time));
      EXPECT_TRUE(SameBits(curve.EvaluateRotation(time), want)) << c.name << " at " << time;
    }
    // Keys changed without preparing again are not read from stale turns.
    curve.keys.push_back({5, {1, 2, 3}});
    EXPECT_TRUE(SameBits(curve.EvaluateRotation(4), Quaternion::Euler(curve.Evaluate(4)))) << c.name;
  }
}
