/*
 * Runs coroutines frame by frame and checks in which frame they apply values, end or call back. A
 * routine's first step runs inside the start call and later steps run during engine frames, so
 * frame counts below are often one less than the number of steps. Frames of 1/8 s are exact in
 * binary, which allows times and values to be compared for equality; a second fixture uses 0.1 s
 * to test lengths that frames do not divide. Callbacks write to locals captured by reference,
 * which must live as long as the routine can call them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/BehaviourExtensions.h"
#include "foundation/CoroutineHelper.h"
#include "kit/TestEngine.h"
#include "platform/core/Time.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Text.h"

namespace {
class Host : public Behaviour {};

// Frames of exactly 1/8 s; one frame is run first so that the start call reads 1/8 too.
class Routines : public EngineTest {
 protected:
  EngineOptions Options() override { return EngineOptions{.frameTime = 0.125f}; }
  void SetUp() override {
    EngineTest::SetUp();
    MakeScene();
    hostObject = SceneObject::Create("host");
    host = hostObject->AddComponent<Host>();
    engine->Frame();
  }
  SceneObject* hostObject = nullptr;
  Host* host = nullptr;
};

// A predicate that reports work for its first `busyCalls` calls and counts every call.
struct Work {
  int busyCalls = 0;
  int calls = 0;
  // The function keeps a pointer to this object, so the object must stay in place and alive while
  // a routine may still ask it.
  std::function<bool()> Pred() {
    // The count goes up even when the answer is false: with busyCalls 2 the answers are true,
    // true, false, and calls ends at 3.
    return [this] { return calls++ < busyCalls; };
  }
};
}  // namespace

TEST_F(Routines, IntCounterAppliesRoundedHalvesToEven) {
  std::vector<int> got;
  RoutineHandle h = host->StartRoutine(CoroutineHelper::IntCounter(0, 4, 1.0f, [&](int32_t v) { got.push_back(v); }));
  EXPECT_EQ(got, std::vector<int>{0});  // inside the start call
  engine->Frames(7);
  // Each step adds 4 * 0.125 = 0.5, starting with the start call: 0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4.
  // Halves go to the even neighbour, so 0.5 gives 0, while 1.5 and 2.5 both give 2.
  EXPECT_EQ(got, (std::vector<int>{0, 1, 2, 2, 2, 3, 4, 4}));
  EXPECT_TRUE(h.IsRunning());
  // The target was applied in the seventh frame; the routine needs one more step to end and
  // applies nothing in it.
  engine->Frame();
  EXPECT_FALSE(h.IsRunning());
  EXPECT_EQ(got.size(), 8u);
}

TEST_F(Routines, LongCounterCountsInFloatsAndSaturatesAtTheIntRange) {
  std::vector<int64_t> got;
  host->StartRoutine(CoroutineHelper::LongCounter(0, 4, 1.0f, [&](int64_t v) { got.push_back(v); }));
  engine->Frames(8);
  EXPECT_EQ(got, (std::vector<int64_t>{0, 1, 2, 2, 2, 3, 4, 4}));
  // Past 2^31 the 32-bit rounding saturates rather than wrapping into garbage.
  got.clear();
  // The total equals one frame, so the start call already reaches the target of 5000000000, which
  // is held at 2^31 - 1.
  host->StartRoutine(CoroutineHelper::LongCounter(0, 5000000000LL, 0.125f, [&](int64_t v) { got.push_back(v); }));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], 2147483647LL);
}

TEST_F(Routines, CountersWithoutTimeNeverApply) {
  int applied = 0;
  // With a total of zero or less not even the target value is applied.
  for (float total : {0.0f, -1.0f}) {
    host->StartRoutine(CoroutineHelper::FloatCounter(0, 1, total, [&](float) { ++applied; }));
    host->StartRoutine(CoroutineHelper::IntCounter(0, 1, total, [&](int32_t) { ++applied; }));
    host->StartRoutine(CoroutineHelper::LongCounter(0, 1, total, [&](int64_t) { ++applied; }));
  }
  engine->Frames(3);
  EXPECT_EQ(applied, 0);
}

TEST_F(Routines, TextTimerShowsMinutesAndSecondsAndCompletesOnTime) {
  struct Case {
    float seconds;
    std::vector<std::string> texts;
    double completesAfter;
  };
  // The text drops the fraction and the time left falls by 1 per second until it is used up. 2.5
  // shows 2, 1.5 shows 1 and 0.5 shows 0, so completion comes after 3 s and not 2.5. By the same
  // rule 0.2 takes a full second, while 0 shows no text and completes inside the start call.
  for (const Case& c : {Case{3, {"00:03", "00:02", "00:01"}, 3.0}, Case{2.5f, {"00:02", "00:01", "00:00"}, 3.0},
                        Case{0.2f, {"00:00"}, 1.0}, Case{0, {}, 0.0}}) {
    SCOPED_TRACE(c.seconds);
    auto* lbl = SceneObject::Create("label")->AddComponent<Text>();
    std::vector<std::string> texts;
    // -1 means not completed yet; a real result is 0 or more, so the loop below can test the sign.
    double start = Time::TimeSinceStart(), doneAt = -1;
    host->StartRoutine(CoroutineHelper::TextTimer(lbl, c.seconds, [&] { doneAt = Time::TimeSinceStart() - start; }));
    // Reads the label before each frame and keeps only changed texts. The limit of 40 frames is 5
    // s, beyond the longest case, so a timer that never completes fails the test and does not hang
    // it.
    for (int i = 0; i < 40 && doneAt < 0; ++i) {
      if (!lbl->GetText().empty() && (texts.empty() || texts.back() != lbl->GetText())) texts.push_back(lbl->GetText());
      engine->Frame();
    }
    EXPECT_EQ(texts, c.texts);
    EXPECT_DOUBLE_EQ(doneAt, c.completesAfter);
  }
  // Whole hours are not shown.
  auto* lbl = SceneObject::Create("label")->AddComponent<Text>();
  // 3725 s are 1 h, 2 min and 5 s, and the hour is dropped. A null callback is accepted.
  host->StartRoutine(CoroutineHelper::TextTimer(lbl, 3725, nullptr));
  EXPECT_EQ(lbl->GetText(), "02:05");
  engine->Frames(8);
  EXPECT_EQ(lbl->GetText(), "02:04");
}

TEST_F(Routines, DelayedActionNeverRunsInsideTheStartCall) {
  std::vector<double> ranAfter;
  double start = Time::TimeSinceStart();
  for (float delay : {0.0f, -1.0f, 0.5f})
    BehaviourExtensions::DelayedAction(host, delay, [&] { ranAfter.push_back(Time::TimeSinceStart() - start); });
  host->StartRoutine(CoroutineHelper::DelayedAction(0, nullptr));  // absent action: skipped
  EXPECT_TRUE(ranAfter.empty());
  engine->Frames(4);
  // Delays of 0 and -1 both run in the first frame after the start, and 0.5 s in the fourth.
  EXPECT_EQ(ranAfter, (std::vector<double>{0.125, 0.125, 0.5}));
}

TEST_F(Routines, DeactivatingTheHostDropsAWaitingActionForGood) {
  bool ran = false;
  BehaviourExtensions::DelayedAction(host, 0.25f, [&] { ran = true; });
  engine->Frame();
  // Switching the host off ends its routines, and switching it on again does not bring them back.
  // The 8 frames after that are 1 s, well past the delay of 0.25 s.
  hostObject->SetActive(false);
  hostObject->SetActive(true);
  engine->Frames(8);
  EXPECT_FALSE(ran);
}

TEST_F(Routines, WaitsForWorkRunTheirActionInTheExpectedFrame) {
  struct Case {
    const char* name;
    int busyCalls;
    // Builds the routine from a predicate and an action, so that each case can run with its own
    // fresh counters.
    std::function<Routine(std::function<bool()>, std::function<void()>)> make;
    int actionFrame;  // 0: inside the start call
    int predicateCalls;
  };
  using CH = CoroutineHelper;
  // The predicate is first asked in the start call, so a wait without delays that ends in frame n
  // has asked n + 1 times. A limit of 0.3 s is passed in frame 3, at 0.375 s. In the case with
  // both delays, two frames pass first, the predicate is asked in frames 2, 3 and 4, and two more
  // frames lead to frame 6 with 3 calls.
  std::vector<Case> cases = {
      {"done at once", 0, [](auto p, auto a) { return CH::WaitUntilWorkDone(p, a); }, 0, 1},
      {"busy twice", 2, [](auto p, auto a) { return CH::WaitUntilWorkDone(p, a); }, 2, 3},
      // The minimum time runs out after 0.3 s; the predicate is asked in every step.
      {"min time", 0, [](auto p, auto a) { return CH::WaitUntilWorkDone(p, a, 0.3f); }, 3, 4},
      {"min time, longer work", 5, [](auto p, auto a) { return CH::WaitUntilWorkDone(p, a, 0.3f); }, 5, 6},
      {"max time, work first", 1, [](auto p, auto a) { return CH::WaitUntilWorkDoneOrTime(p, a, 0.3f); }, 1, 2},
      {"max time, time first", 100, [](auto p, auto a) { return CH::WaitUntilWorkDoneOrTime(p, a, 0.3f); }, 3, 4},
      // 0.25 s, two busy frames, 0.25 s.
      {"start and end delay", 2, [](auto p, auto a) { return CH::WaitUntilWorkDone(p, a, 0.25f, 0.25f); }, 6, 3},
      {"real time", 2, [](auto p, auto a) { return CH::WaitUntilWorkDoneRealTime(p, a); }, 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Lives for one pass of the loop, so the routine has to be finished with it by then; the pass
    // goes on until the action has run or 20 frames are up.
    Work work{c.busyCalls};
    // frame is still 0 during the start call, so an action that runs there records 0, while -1
    // stands for not run.
    int frame = 0, actionFrame = -1;
    host->StartRoutine(c.make(work.Pred(), [&] { actionFrame = frame; }));
    while (actionFrame < 0 && frame < 20) {
      // Raised before the frame runs, so that an action inside it records that frame's number.
      ++frame;
      engine->Frame();
    }
    EXPECT_EQ(actionFrame, c.actionFrame);
    EXPECT_EQ(work.calls, c.predicateCalls);
  }
  // An absent action is skipped.
  host->StartRoutine(CH::WaitUntilWorkDone([] { return false; }, nullptr));
}

TEST_F(Routines, SmoothAlphaEasesFromTheCurrentAlphaAndCallsBackAFrameLater) {
  auto* cg = SceneObject::Create("group")->AddComponent<CanvasGroup>();
  cg->SetAlpha(0);
  bool done = false;
  host->StartRoutine(CoroutineHelper::SmoothAlpha(cg, 1, 0.5f, [&] { done = true; }));
  std::vector<float> alphas{cg->Alpha()};
  for (int i = 0; i < 3; ++i) {
    engine->Frame();
    alphas.push_back(cg->Alpha());
  }
  // Each step moves from the alpha reached so far by the share of time used: 0 + 1 * 0.25 = 0.25,
  // then 0.25 + 0.75 * 0.5 = 0.625, then 0.625 + 0.375 * 0.75 = 0.90625, and the share of 1 lands
  // on the target.
  EXPECT_EQ(alphas, (std::vector<float>{0.25f, 0.625f, 0.90625f, 1.0f}));
  EXPECT_FALSE(done);
  engine->Frame();
  EXPECT_TRUE(done);

  // No time: nothing changes and the callback runs inside the start call.
  cg->SetAlpha(0.3f);
  done = false;
  host->StartRoutine(CoroutineHelper::SmoothAlpha(cg, 1, 0, [&] { done = true; }));
  EXPECT_TRUE(done);
  EXPECT_FLOAT_EQ(cg->Alpha(), 0.3f);
}

TEST_F(Routines, LerpFloatAppliesAFrameLateAndCompletesWithTheTarget) {
  std::vector<float> got;
  int completedAt = -1, frame = 0;
  BehaviourExtensions::LerpFloat(
      host, 0, 1, 0.5f, [&](float v) { got.push_back(v); }, [&] { completedAt = frame; });
  EXPECT_TRUE(got.empty());
  // The completion callback reads this same loop variable, which is how it learns the frame it ran
  // in.
  for (frame = 1; frame <= 5; ++frame) engine->Frame();
  // 0.5 s are four steps of 0.25 each, in frames 1 to 4. Completion comes in the frame of the last
  // value, not one later.
  EXPECT_EQ(got, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
  EXPECT_EQ(completedAt, 4);

  std::vector<Vector3> vecs;
  bool vdone = false;
  BehaviourExtensions::LerpVector3(
      host, {0, 0, 0}, {4, 8, -4}, 0.25f, [&](Vector3 v) { vecs.push_back(v); }, [&] { vdone = true; });
  engine->Frames(2);
  ASSERT_EQ(vecs.size(), 2u);
  // One frame is half of 0.25 s, so each component is halfway.
  EXPECT_TRUE(vecs[0].ExactlyEquals({2, 4, -2}));
  EXPECT_TRUE(vecs[1].ExactlyEquals({4, 8, -4}));
  EXPECT_TRUE(vdone);

  // No time: no value, completion inside the start call.
  int applied = 0, completed = 0;
  BehaviourExtensions::LerpFloat(
      host, 0, 1, 0, [&](float) { ++applied; }, [&] { ++completed; });
  BehaviourExtensions::LerpVector3(
      host, {}, {1, 1, 1}, -1, [&](Vector3) { ++applied; }, [&] { ++completed; });
  EXPECT_EQ(completed, 2);
  // One more frame shows that no value arrives late after the early completion.
  engine->Frame();
  EXPECT_EQ(applied, 0);
}

namespace {
// Frame times that do not divide the tween's length.
class UnevenRoutines : public Routines {
 protected:
  // With 0.1 s frames a length of 0.35 s ends between the third and fourth step, so the last step
  // overshoots and has to be held at the target.
  EngineOptions Options() override { return EngineOptions{.frameTime = 0.1f}; }
};
}  // namespace

TEST_F(UnevenRoutines, TweensLandExactlyOnTheirTarget) {
  // 0.2 + (0.07 - 0.2) * 1 is not 0.07 in single precision: the tweens must not stop there.
  const float from = 0.2f, to = 0.07f, total = 0.35f;
  float lastFloat = 0, lastLerp = 0;
  int32_t lastInt = 0;
  Vector3 lastVec;
  host->StartRoutine(CoroutineHelper::FloatCounter(from, to, total, [&](float v) { lastFloat = v; }));
  host->StartRoutine(CoroutineHelper::IntCounter(-7, 1001, total, [&](int32_t v) { lastInt = v; }));
  BehaviourExtensions::LerpFloat(host, from, to, total, [&](float v) { lastLerp = v; });
  BehaviourExtensions::LerpVector3(host, {from, 1, from}, {to, -3, to}, total, [&](Vector3 v) { lastVec = v; });
  auto* cg = SceneObject::Create("group")->AddComponent<CanvasGroup>();
  cg->SetAlpha(from);
  host->StartRoutine(CoroutineHelper::SmoothAlpha(cg, to, total));
  // Four steps cover the 0.35 s; the other frames leave room for tweens that apply a frame late.
  engine->Frames(6);
  EXPECT_EQ(lastFloat, to);
  EXPECT_EQ(lastInt, 1001);
  EXPECT_EQ(lastLerp, to);
  EXPECT_TRUE(lastVec.ExactlyEquals({to, -3, to}));
  EXPECT_EQ(cg->Alpha(), to);
}

TEST_F(Routines, SmoothScaleMovesAtItsSpeedAndLeavesAReachedScaleAlone) {
  Transform* t = SceneObject::Create("scaled")->GetTransform();
  // A speed of 4 per second is 0.5 per frame: 1 becomes 1.5 in the start call and 2 in the next
  // frame. A further step finds the target reached and ends.
  RoutineHandle h = host->StartRoutine(CoroutineHelper::SmoothScale(t, {2, 1, 1}, 4));
  EXPECT_TRUE(t->LocalScale().ExactlyEquals({1.5f, 1, 1}));
  engine->Frame();
  EXPECT_TRUE(t->LocalScale().ExactlyEquals({2, 1, 1}));
  engine->Frame();
  EXPECT_FALSE(h.IsRunning());

  t->SetLocalScale({1, 1, 1});
  // Cleared here so that a raised flag afterwards could only come from the routine.
  t->SetHasChanged(false);
  // A difference of about 0.000001 counts as reached, so the routine ends in the start call
  // without writing the scale.
  h = host->StartRoutine(CoroutineHelper::SmoothScale(t, {1.000001f, 1, 1}, 4));
  EXPECT_FALSE(h.IsRunning());
  EXPECT_FALSE(t->HasChanged());
}

TEST_F(Routines, DelayedDisableObjectDeactivatesOrEndsWhenTheObjectGoes) {
  // The routine runs on host and not on this object, so switching the object off does not stop it;
  // the routine has to notice by itself.
  auto* item = SceneObject::Create("item")->AddComponent<Host>();
  // 0.5 s are four frames: still active after three, off after the fourth.
  RoutineHandle h = host->StartRoutine(CoroutineHelper::DelayedDisableObject(item, 0.5f));
  engine->Frames(3);
  EXPECT_TRUE(item->GetObject()->ActiveSelf());
  engine->Frame();
  EXPECT_FALSE(item->GetObject()->ActiveSelf());
  EXPECT_FALSE(h.IsRunning());

  // Deactivated by someone else: ends at the next step, the object stays inactive.
  item->GetObject()->SetActive(true);
  h = host->StartRoutine(CoroutineHelper::DelayedDisableObject(item, 10));
  item->GetObject()->SetActive(false);
  engine->Frame();
  EXPECT_FALSE(h.IsRunning());
  EXPECT_FALSE(item->GetObject()->ActiveSelf());

  // Destroyed: ends without touching anything.
  item->GetObject()->SetActive(true);
  h = host->StartRoutine(CoroutineHelper::DelayedDisableObject(item, 10));
  engine->Destroy(item->GetObject());
  engine->Frames(2);
  EXPECT_FALSE(h.IsRunning());
}

TEST_F(Routines, FollowTransformTracksTheTargetUntilTimeRunsOutOrItGoes) {
  auto* follower = SceneObject::Create("follower")->AddComponent<Host>();
  SceneObject* target = SceneObject::Create("target");
  target->GetTransform()->SetPosition({1, 0, 0});
  RoutineHandle h =
      host->StartRoutine(CoroutineHelper::FollowTransform(follower, target->GetTransform(), 0.25f, {0, 1, 0}));
  // The offset is added to the target's position, and the first placement happens inside the start
  // call.
  EXPECT_EQ(follower->GetTransform()->Position(), Vector3(1, 1, 0));
  target->GetTransform()->SetPosition({2, 0, 0});
  engine->Frame();
  EXPECT_EQ(follower->GetTransform()->Position(), Vector3(2, 1, 0));
  target->GetTransform()->SetPosition({3, 0, 0});
  engine->Frame();  // 0.25 s used up
  // The start call and one frame used up the two steps of 0.25 s. The third step ends without
  // moving, so the target's last move is not followed.
  EXPECT_EQ(follower->GetTransform()->Position(), Vector3(2, 1, 0));
  EXPECT_FALSE(h.IsRunning());

  h = host->StartRoutine(CoroutineHelper::FollowTransform(follower, target->GetTransform(), 10, {}));
  engine->Destroy(target);
  engine->Frames(2);
  EXPECT_FALSE(h.IsRunning());
  // Placed once in the start call, with no offset, the follower keeps that position after the
  // target is gone.
  EXPECT_EQ(follower->GetTransform()->Position(), Vector3(3, 0, 0));
}
