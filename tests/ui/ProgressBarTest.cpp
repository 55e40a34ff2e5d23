/*
 * Checks the two progress bars: the sliced one shows progress as the width of an image, the filled
 * one as its fill amount. The tests set a value at once or start a gradual update, then advance
 * frame by frame and compare what the image shows with the stored value and the callback counts. A
 * gradual update takes its first step inside the starting call, except the overflowing one, whose
 * first step comes a frame later. The stored value and the shown one can differ while an update
 * runs.
 */
#include <functional>

#include "kit/UiKit.h"
#include "ui/FilledProgressBar.h"

namespace {
// Sets the configured fields that level data would set.
template <class Bar>
class Configured : public Bar {
 public:
  void Configure(Image* image, float minW, float maxW) {
    // The members belong to a base that depends on the template parameter, so they are found only
    // through this.
    this->_progressBar.Reset(image);
    this->minWidth = minW;
    this->maxWidth = maxW;
  }
  bool Updating() const { return this->smoothProgressUpdateCor.IsRunning(); }
};
using Sliced = Configured<SlicedProgressBar>;
using Filled = Configured<FilledProgressBar>;

class ProgressBarTest : public EngineTest {
 protected:
  // Frame times of 1/8 s keep every step exact: at the default speed of 2 a step is 0.25.
  EngineOptions Options() override {
    EngineOptions o;
    o.frameTime = 0.125f;
    return o;
  }
  void SetUp() override {
    EngineTest::SetUp();
    MakeScene();
    Canvas* c = UiBuilder::MakeCanvas("Canvas");
    image = UiBuilder::MakeImage("Bar", c->GetTransform(), 0, 0, 0, 30);
    image->SetType(Image::Type::Filled);
    engine->Frame();  // a frame has run, so the frame time read by first steps is 1/8
  }
  template <class Bar>
  Bar* Make(float minW, float maxW) {
    // The component is added to the image's own object, so deactivating that object also stops the
    // bar's updates.
    auto* bar = image->GetObject()->AddComponent<Bar>();
    bar->Configure(image, minW, maxW);
    return bar;
  }
  float Width() const { return image->GetRectTransform()->SizeDelta().x; }
  float Height() const { return image->GetRectTransform()->SizeDelta().y; }
  Image* image = nullptr;
};
}  // namespace

TEST_F(ProgressBarTest, SetValueClampsAndShowsAtOnce) {
  struct Case {
    float value, stored, width;
  };
  Sliced* sliced = Make<Sliced>(20, 220);
  // Width is the minimum plus the value times the range: 20 + 0.5 * 200 = 120. Values outside 0 to
  // 1 are stored clamped, so 1.7 gives 220 and -2 gives 20.
  for (Case c : {Case{0.5f, 0.5f, 120}, Case{1.7f, 1, 220}, Case{-2, 0, 20}}) {
    SCOPED_TRACE(c.value);
    sliced->SetValue(c.value);
    EXPECT_FLOAT_EQ(sliced->CurrentProgressValue(), c.stored);
    EXPECT_FLOAT_EQ(Width(), c.width);
    EXPECT_FLOAT_EQ(Height(), 30);
  }
  // Both bars sit on one object, so the first is disabled before the second takes over the image.
  sliced->SetEnabled(false);
  Filled* filled = Make<Filled>(0.2f, 0.6f);
  for (Case c : {Case{0.5f, 0.5f, 0.4f}, Case{1.7f, 1, 0.6f}, Case{-2, 0, 0.2f}}) {
    SCOPED_TRACE(c.value);
    filled->SetValue(c.value);
    EXPECT_FLOAT_EQ(filled->CurrentProgressValue(), c.stored);
    EXPECT_FLOAT_EQ(image->FillAmount(), c.width);
  }
  filled->SetValue(1);
  filled->Reset();
  EXPECT_FLOAT_EQ(image->FillAmount(), 0.2f);
}

TEST_F(ProgressBarTest, SlicedSmoothUpdateMovesAtConstantSpeedAndSetValueStopsIt) {
  Sliced* bar = Make<Sliced>(0, 1);
  bar->SetValue(0);
  int completed = 0;
  bar->SmoothUpdateProgress(1, [&] { ++completed; });
  // The target is stored as soon as the update starts, while the width is still on its way.
  EXPECT_FLOAT_EQ(bar->CurrentProgressValue(), 1);
  // The first step runs inside the call.
  for (float expected : {0.25f, 0.5f, 0.75f, 1.0f}) {
    EXPECT_FLOAT_EQ(Width(), expected);
    // The count is still 0 when the width reads 1: the completion comes one frame after the bar
    // arrives.
    EXPECT_EQ(completed, 0);
    engine->Frame();
  }
  EXPECT_EQ(completed, 1);
  EXPECT_FLOAT_EQ(Height(), 30);

  bar->SmoothUpdateProgress(0, [&] { ++completed; });
  engine->Frame();
  // Stopping the update also drops its completion, so the count stays at 1 in the checks below.
  bar->SetValue(0.9f);
  engine->Frames(5);
  EXPECT_FLOAT_EQ(Width(), 0.9f);
  EXPECT_EQ(completed, 1);
  EXPECT_FALSE(bar->Updating());
}

TEST_F(ProgressBarTest, SlicedLerpEasesAndDeactivationLeavesTheBarWhereItWas) {
  Sliced* bar = Make<Sliced>(0, 1);
  bar->SetValue(0);
  bar->LerpUpdateProgress(1);
  // Each step covers dt * speed = a quarter of what remains.
  EXPECT_FLOAT_EQ(Width(), 0.25f);
  engine->Frame();
  // 0.25 + 0.25 * 0.75 = 0.4375.
  EXPECT_FLOAT_EQ(Width(), 0.4375f);
  EXPECT_TRUE(bar->Updating());
  // Deactivation ends the running update and activation does not resume it, so three more frames
  // move nothing.
  image->GetObject()->SetActive(false);
  image->GetObject()->SetActive(true);
  engine->Frames(3);
  EXPECT_FLOAT_EQ(Width(), 0.4375f);
  EXPECT_FALSE(bar->Updating());

  bar->LerpUpdateProgress(1);
  // Each step leaves three quarters of the gap, so the test waits for the update to end by itself
  // instead of counting frames; the 200 bounds the wait.
  EXPECT_TRUE(engine->RunUntil([&] { return !bar->Updating(); }, 200));
  EXPECT_NEAR(Width(), 1, 1e-5f);
}

TEST_F(ProgressBarTest, FilledSmoothUpdateRisesAndDropsInOneStep) {
  Filled* bar = Make<Filled>(0, 1);
  bar->SetValue(0);
  int completed = 0;
  bar->SmoothUpdateProgress(1, [&] { ++completed; });
  for (float expected : {0.25f, 0.5f, 0.75f, 1.0f}) {
    EXPECT_FLOAT_EQ(image->FillAmount(), expected);
    engine->Frame();
  }
  EXPECT_EQ(completed, 1);

  // Going down is a single step; the completion follows a frame later.
  bar->SetValue(0.8f);
  bar->SmoothUpdateProgress(0.2f, [&] { ++completed; });
  EXPECT_FLOAT_EQ(image->FillAmount(), 0.2f);
  EXPECT_EQ(completed, 1);
  engine->Frame();
  EXPECT_EQ(completed, 2);
}

TEST_F(ProgressBarTest, FilledSetValueLeavesARunningUpdateAlone) {
  Filled* bar = Make<Filled>(0, 1);
  bar->SetValue(0);
  bar->SmoothUpdateProgress(1);
  engine->Frame();  // 0.5
  bar->SetValue(0.1f);
  EXPECT_FLOAT_EQ(image->FillAmount(), 0.1f);
  EXPECT_TRUE(bar->Updating());
  engine->Frame();
  // The update continues from what is shown, not from its own earlier position: 0.1 + 0.25 = 0.35.
  EXPECT_FLOAT_EQ(image->FillAmount(), 0.35f);
  engine->Frames(4);
  EXPECT_FLOAT_EQ(image->FillAmount(), 1);
  // The stored value is still the one from SetValue; the running update moved only the fill.
  EXPECT_FLOAT_EQ(bar->CurrentProgressValue(), 0.1f);
}

TEST_F(ProgressBarTest, FilledOverflowingProgressWrapsWholeBars) {
  struct Case {
    float startFill, value, time;
    int frames, resets;
    float endFill, stored;
  };
  // 0.5 -> 1.0 over 0.5 s: values 0.625, 0.75, 0.875, then 1 wraps to 0, with the completion.
  // 0.7 -> 2.3 over 1 s: passes 1 and 2 in small steps.
  for (Case c : {Case{0.5f, 1.0f, 0.5f, 4, 1, 0, 0}, Case{0.7f, 2.3f, 1.0f, 8, 2, 0.3f, 0.3f}}) {
    SCOPED_TRACE(c.value);
    Filled* bar = Make<Filled>(0, 1);
    image->SetFillAmount(c.startFill);
    // The -1 matches no expected count. Recording the resets at completion proves that the last
    // wrap is reported before the completion.
    int resets = 0, completed = 0, resetsAtCompletion = -1;
    bar->SmoothUpdateOverflowingProgressByTime(
        c.value, c.time,
        [&] {
          ++completed;
          resetsAtCompletion = resets;
        },
        [&] { ++resets; });
    // The wrapped end value is stored at once, before the fill has moved.
    EXPECT_NEAR(bar->CurrentProgressValue(), c.stored, 1e-5f);
    EXPECT_FLOAT_EQ(image->FillAmount(), c.startFill);  // the first value comes a frame later
    engine->Frames(c.frames - 1);
    EXPECT_EQ(completed, 0);
    engine->Frame();
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(resetsAtCompletion, c.resets);
    EXPECT_NEAR(image->FillAmount(), c.endFill, 1e-5f);
    engine->Frames(3);
    EXPECT_EQ(resets, c.resets);
    EXPECT_EQ(completed, 1);
    // The next case adds a fresh bar to the same object. The callbacks also refer to this
    // iteration's locals, so the bar must not outlive them.
    image->GetObject()->DestroyComponentNow(bar);
  }
}

TEST_F(ProgressBarTest, SlicedBarIgnoresOverflowingProgress) {
  Sliced* bar = Make<Sliced>(20, 220);
  bar->SetValue(0.5f);
  int calls = 0;
  bar->SmoothUpdateOverflowingProgressByTime(
      1.5f, 0.5f, [&] { ++calls; }, [&] { ++calls; });
  engine->Frames(10);
  // Both callbacks raise the same counter, so zero means neither the completion nor a reset was
  // reported.
  EXPECT_EQ(calls, 0);
  EXPECT_FLOAT_EQ(Width(), 120);
  EXPECT_FLOAT_EQ(bar->CurrentProgressValue(), 0.5f);
}
