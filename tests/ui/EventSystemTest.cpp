#include <string>
#include <vector>

#include "kit/UiKit.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Text.h"

namespace {
// Records every pointer event it receives, as "name:event".
class Recorder : public Behaviour,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler {
 public:
  // Points at the fixture's log and is not owned. Add writes through it unchecked, so it has to be
  // set before the first event arrives.
  std::vector<std::string>* log = nullptr;
  // One delta per "drag" entry, in order of arrival; the begin event adds none.
  std::vector<Vector2> dragDeltas;
  void Add(const char* what) { log->push_back(Name() + ":" + what); }
  void OnPointerDown(PointerEventData&) override { Add("down"); }
  void OnPointerUp(PointerEventData&) override { Add("up"); }
  void OnPointerClick(PointerEventData&) override { Add("click"); }
  void OnBeginDrag(PointerEventData&) override { Add("begin"); }
  void OnDrag(PointerEventData& e) override {
    Add("drag");
    dragDeltas.push_back(e.delta);
  }
  void OnEndDrag(PointerEventData&) override { Add("end"); }
};

class EventSystemTest : public EngineTest {
 protected:
  // The screen is fixed at 1000 by 1000 so that element rectangles and pointer positions can be
  // written in the same numbers: a 1000 by 1000 element at 0, 0 covers all of it.
  void SetUp() override {
    EngineTest::SetUp();
    MakeScene();
    Screen::SetSize(1000, 1000);
    canvas = UiBuilder::MakeCanvas("Canvas");
  }
  // Without a parent the element goes on the fixture's canvas. Calls made later give later
  // siblings, so the order of calls in a test decides which element is on top where they overlap.
  Recorder* Element(const std::string& name, float x, float y, float w, float h, Transform* parent = nullptr) {
    Image* img = UiBuilder::MakeImage(name, parent ? parent : canvas->GetTransform(), x, y, w, h);
    auto* r = img->GetObject()->AddComponent<Recorder>();
    r->log = &log;
    return r;
  }
  // Press and release both fall before the one frame, which has to deliver down, up and click
  // together.
  void Tap(Vector2 p) {
    Pointer::Press(p);
    Pointer::Release(p);
    engine->Frame();
  }
  Canvas* canvas = nullptr;
  std::vector<std::string> log;
};
using Log_ = std::vector<std::string>;
}  // namespace

TEST_F(EventSystemTest, PressGoesToTheTopmostElementThatTakesInput) {
  Element("Back", 0, 0, 1000, 1000);
  Recorder* middle = Element("Middle", 100, 100, 400, 400);
  Recorder* front = Element("Front", 200, 200, 100, 100);
  // Later in the hierarchy is drawn above.
  Tap({250, 250});
  EXPECT_EQ(log, (Log_{"Front:down", "Front:up", "Front:click"}));
  log.clear();
  Tap({150, 150});
  EXPECT_EQ(log, (Log_{"Middle:down", "Middle:up", "Middle:click"}));
  log.clear();

  // A group that stops blocking lets the pointer through to what lies below, also for the
  // group's children; an element that is no raycast target does the same.
  auto* group = front->GetObject()->AddComponent<CanvasGroup>();
  group->SetBlocksRaycasts(false);
  Tap({250, 250});
  EXPECT_EQ(log, (Log_{"Middle:down", "Middle:up", "Middle:click"}));
  log.clear();
  middle->GetComponent<Image>()->SetRaycastTarget(false);
  Tap({250, 250});
  EXPECT_EQ(log, (Log_{"Back:down", "Back:up", "Back:click"}));
  log.clear();

  // Inactive elements and disabled canvases take nothing.
  group->SetBlocksRaycasts(true);
  // Blocking is on again, so Front is out only because it is inactive. Back still covers this
  // point, so it takes the disabled canvas to keep the log empty.
  front->GetObject()->SetActive(false);
  canvas->SetEnabled(false);
  Tap({250, 250});
  EXPECT_TRUE(log.empty());
}

TEST_F(EventSystemTest, HigherCanvasSortOrderWinsOverHierarchyOrder) {
  Canvas* top = UiBuilder::MakeCanvas("Top", 5);
  Element("OnTop", 0, 0, 500, 500, top->GetTransform());
  Element("Later", 0, 0, 500, 500);  // later in the hierarchy, on the lower canvas
  Tap({10, 10});
  EXPECT_EQ(log.front(), "OnTop:down");
  // Both elements cover (10, 10) and both are reported, though only the upper one got the press.
  // (600, 600) lies outside both 500-pixel squares.
  ASSERT_EQ(EventSystem::Current()->RaycastAll({10, 10}).size(), 2u);
  EXPECT_EQ(EventSystem::Current()->RaycastTop({600, 600}), nullptr);
}

TEST_F(EventSystemTest, ReleaseGoesToThePressedElementAndClickNeedsBothOnIt) {
  Element("A", 0, 0, 100, 100);
  Element("B", 500, 500, 100, 100);
  // The move below is about 707 pixels long, far under this threshold, so the log holds press and
  // release events alone.
  EventSystem::Current()->SetDragThreshold(10000);  // no drags here
  Pointer::Press({50, 50});
  Pointer::Move({550, 550});
  Pointer::Release({550, 550});
  engine->Frame();
  // B lies under the release point yet hears nothing: the up follows the press to A, and no click
  // comes because the release was not over A.
  EXPECT_EQ(log, (Log_{"A:down", "A:up"}));
}

TEST_F(EventSystemTest, DragsCarryTheMovementSinceThePreviousDrag) {
  Recorder* r = Element("Surface", 0, 0, 1000, 1000);
  Pointer::Press({100, 100});
  engine->Frame();
  Pointer::Move({104, 100});  // under the threshold of 10 pixels: not yet a drag
  engine->Frame();
  EXPECT_TRUE(r->dragDeltas.empty());
  // Now 12 pixels from the press, which passes the threshold. The first drag carries all 12, not
  // the 8 since the last move, because the earlier 4 were never reported.
  Pointer::Move({112, 100});
  Pointer::Move({112, 100});  // no movement, no drag event
  Pointer::Move({112, 95});
  engine->Frame();
  EXPECT_TRUE(Pointer::IsDown());
  // The release also moves the pointer by 8, so a last drag is due before the up. The end follows
  // the up, and a press that became a drag gives no click.
  Pointer::Release({120, 95});
  engine->Frame();
  EXPECT_EQ(log, (Log_{"Surface:down", "Surface:begin", "Surface:drag", "Surface:drag", "Surface:drag", "Surface:up",
                       "Surface:end"}));
  ASSERT_EQ(r->dragDeltas.size(), 3u);
  EXPECT_EQ(r->dragDeltas[0], Vector2(12, 0));
  EXPECT_EQ(r->dragDeltas[1], Vector2(0, -5));
  EXPECT_EQ(r->dragDeltas[2], Vector2(8, 0));
  EXPECT_EQ(Pointer::Position(), Vector2(120, 95));
  EXPECT_FALSE(Pointer::IsDown());
}

// The window gates its moves and releases on the press it has queued, before the frame
// delivers it: held follows the queue, down the delivered input.
TEST_F(EventSystemTest, HeldCountsQueuedInputAndDownOnlyDelivered) {
  Pointer::Press({10, 10});
  EXPECT_TRUE(Pointer::IsHeld());
  EXPECT_FALSE(Pointer::IsDown());
  Pointer::Move({20, 10});
  EXPECT_TRUE(Pointer::IsHeld());
  engine->Frame();
  EXPECT_TRUE(Pointer::IsDown());
  Pointer::Release({20, 10});
  EXPECT_FALSE(Pointer::IsHeld());
  EXPECT_TRUE(Pointer::IsDown());
  EXPECT_FALSE(Pointer::IsHeld(1));  // another pointer is its own
  engine->Frame();
  EXPECT_FALSE(Pointer::IsDown());
  EXPECT_FALSE(Pointer::IsHeld());
}

TEST_F(EventSystemTest, EventsBubbleToTheNearestHandlerAndButtonsClick) {
  SceneObject* b = UiBuilder::MakeImage("Button", canvas->GetTransform(), 0, 0, 200, 100)->GetObject();
  auto* button = b->AddComponent<Button>();
  int clicks = 0;
  button->onClick += [&] { ++clicks; };
  // A label on the button takes the hit; the click bubbles up to the button.
  SceneObject* label = SceneObject::Create("Label", b->GetTransform());
  label->AddComponent<Text>();
  Tap({50, 50});
  EXPECT_EQ(clicks, 1);

  struct Case {
    const char* what;
    bool interactable, groupInteractable;
    int clicks;
  };
  // The case with both switches on comes last, which shows that the earlier refusals leave nothing
  // behind that blocks the button.
  for (Case c : {Case{"not interactable", false, true, 0}, Case{"group not interactable", true, false, 0},
                 Case{"both on", true, true, 1}}) {
    SCOPED_TRACE(c.what);
    clicks = 0;
    button->SetInteractable(c.interactable);
    // The first pass adds the group to the canvas, above the button in the hierarchy; later passes
    // reuse it.
    auto* g = canvas->GetComponent<CanvasGroup>();
    if (!g) g = canvas->GetObject()->AddComponent<CanvasGroup>();
    g->SetInteractable(c.groupInteractable);
    Tap({50, 50});
    EXPECT_EQ(clicks, c.clicks);
  }
}

TEST_F(EventSystemTest, ExecuteEventsDeliversAFreshPressToAnObject) {
  Recorder* target = Element("Target", 0, 0, 10, 10);
  Recorder* second = target->GetObject()->AddComponent<Recorder>();
  second->log = &log;
  PointerEventData data(EventSystem::Current());
  EXPECT_TRUE(ExecuteEvents::Execute(target->GetObject(), data, ExecuteEvents::pointerDownHandler));
  // Both recorders sit on one object and share its name, so two equal entries mean that each of
  // them was called.
  EXPECT_EQ(log, (Log_{"Target:down", "Target:down"}));
  // Disabled handlers are skipped; an object with none reports so.
  log.clear();
  second->SetEnabled(false);
  ExecuteEvents::Execute(target->GetObject(), data, ExecuteEvents::pointerDownHandler);
  EXPECT_EQ(log, (Log_{"Target:down"}));
  // The canvas object carries no Recorder, and its children are not searched for one.
  EXPECT_FALSE(ExecuteEvents::Execute(canvas->GetObject(), data, ExecuteEvents::pointerDownHandler));
}

TEST_F(EventSystemTest, APanelThatComesUpOverThePressTakesTheRestOfTheTouch) {
  Recorder* surface = Element("Surface", 0, 0, 1000, 1000);
  Canvas* top = UiBuilder::MakeCanvas("Panels", 20);
  Recorder* panel = Element("Panel", 0, 0, 1000, 1000, top->GetTransform());
  panel->GetObject()->SetActive(false);
  // A button of the same canvas along the way does not end a drag.
  Element("Gear", 300, 0, 100, 1000);
  Pointer::Press({100, 500});
  Pointer::Move({150, 500});
  Pointer::Move({350, 500});
  engine->Frame();
  panel->GetObject()->SetActive(true);
  Pointer::Move({500, 500});
  engine->Frame();
  Pointer::Release({600, 500});
  engine->Frame();
  // The surface's touch ends when the panel comes; the panel gets nothing of a touch it did
  // not take, and nothing reaches the surface after it.
  EXPECT_EQ(log, (Log_{"Surface:down", "Surface:begin", "Surface:drag", "Surface:drag", "Surface:up", "Surface:end"}));
  EXPECT_EQ(surface->dragDeltas.size(), 2u);
}

TEST_F(EventSystemTest, InputBeforeAnyCanvasWaitsForTheFirstOne) {
  canvas->GetObject()->SetActive(false);
  Pointer::Press({100, 100});
  engine->Frames(3);
  Pointer::Release({100, 100});
  engine->Frames(3);
  EXPECT_TRUE(log.empty());
  canvas->GetObject()->SetActive(true);
  Element("Button", 0, 0, 200, 200);
  engine->Frame();
  EXPECT_EQ(log, (Log_{"Button:down", "Button:up", "Button:click"}));
}
