// The interactive widgets through the real UiSystem and fingers pushed into Input: the blocking
// panel, toggles, sliders, scroll views and layout groups.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.h"
#include "platform/input.h"
#include "ui/ui.h"

namespace plimsy::platform::ui {
namespace {

// A 400 x 300 screen with one canvas at scale 1, and a finger.
class WidgetTest : public ::testing::Test {
 protected:
  // The engine member is already built when this body runs, since members are initialised before a
  // constructor's body. ConstantPixelSize keeps one layout unit equal to one screen pixel, and the
  // tests rely on that by using the same numbers for element positions and for finger positions.
  WidgetTest() {
    canvas = CreateCanvas();
    canvas->scaleMode = CanvasScaleMode::ConstantPixelSize;
  }
  GameObject* root() { return &canvas->gameObject(); }
  UiSystem& ui() { return UiSystem::Of(engine); }

  // An element at `position` (its centre, screen pixels) of `size`, with a plain Image.
  GameObject* Box(GameObject* parent, const std::string& name, Vector2 centre, Vector2 size) {
    GameObject* o = CreateUiObject(name, parent);
    auto* rt = o->GetComponent<RectTransform>();
    // Both anchors go to the parent's lower left corner, so under the canvas root anchoredPosition
    // reads as plain screen pixels with y growing upwards. Setting them to the same point also
    // makes sizeDelta the full size of the element instead of an addition to a stretched one.
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->anchoredPosition = centre;
    rt->sizeDelta = size;
    o->AddComponent<Image>();
    return o;
  }
  Button* CountingButton(GameObject* parent, const std::string& name, Vector2 centre, Vector2 size,
                         int& clicks) {
    GameObject* o = Box(parent, name, centre, size);
    auto* b = o->AddComponent<Button>();
    // The listener holds a reference to the caller's counter, so that int must stay at the same
    // address for as long as the button can be clicked.
    b->onClick.AddListener([&clicks] { ++clicks; });
    return b;
  }

  // Down, Move and Up push events for one and the same finger and do not step the engine. Follow
  // each with Frame so that the widgets handle it before the next event arrives.
  void Down(Vector2 p) { engine.input().PushFingerDown(1, p, 1, 0); }
  void Move(Vector2 p) { engine.input().PushFingerMove(1, p, 1, 0); }
  void Up(Vector2 p) { engine.input().PushFingerUp(1, p, 0); }
  void Frame() { engine.Step(1.0 / 60); }
  void Frames(int n) { engine.StepFrames(n); }
  void Tap(Vector2 p) {
    Down(p);
    Frame();
    Up(p);
    Frame();
  }
  // A finger pressed at `from`, moved to `to` in `steps` frames, held there for `holdFrames`
  // frames and lifted.
  void Drag(Vector2 from, Vector2 to, int steps = 6, int holdFrames = 0) {
    // The press gets a frame of its own, and so does each move, so a widget sees a press first and
    // then motion in even steps. The step length matters to scroll tests: 300 to 100 in 10 steps
    // moves 20 px a frame, and the scroll counts from the first step that passes the drag
    // threshold, at x 280.
    Down(from);
    Frame();
    for (int i = 1; i <= steps; ++i) {
      float f = static_cast<float>(i) / static_cast<float>(steps);
      Move({from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
      Frame();
    }
    // With no hold the finger lifts one frame after its last move, which leaves a scroll view with
    // speed to coast on. Held frames let that speed die away first.
    Frames(holdFrames);
    Up(to);
    Frame();
  }

  // Declared ahead of canvas and of the derived fixtures' members, so it is constructed before
  // them and destroyed after them. The widget pointers in the fixtures do not own anything.
  HeadlessEngine engine{400, 300, false};
  Canvas* canvas = nullptr;
};

// Records the drags it receives (a stand-in for a scrolling parent).
class DragCounter : public Component, public PointerHandler {
 public:
  PLIMSY_COMPONENT(DragCounter)
  bool HandlesPress() const override { return false; }
  bool HandlesDrag() const override { return true; }
  // Counts beginnings of drags and not their moves, so one drag over many frames adds one.
  void OnBeginDrag(const PointerEventData&) override { ++drags; }
  int drags = 0;
};

// ---- Blocking panel ----

TEST_F(WidgetTest, ATapOnABlockingPanelReachesNothingBehindIt) {
  int clicks = 0, panelTaps = 0;
  CountingButton(root(), "Behind", {200, 150}, {300, 200}, clicks);
  auto* dragger = root()->AddComponent<DragCounter>();
  // Created after the button, so it is a later sibling and lies in front of it. The DragCounter
  // sits on the panel's parent, the place an unhandled drag would climb to.
  BlockingPanel* panel = CreateBlockingPanel(root());
  panel->onClick.AddListener([&] { ++panelTaps; });
  panel->color.a = 0;  // an invisible layer blocks as well as a dimmed one

  Tap({200, 150});
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(panelTaps, 1);
  Drag({100, 150}, {300, 150});
  EXPECT_EQ(dragger->drags, 0);  // not even a parent's drag gets through
  EXPECT_EQ(panelTaps, 1);       // and a drag is no tap
  // The board asks the ray-cast whether a widget is in front: the layer is.
  std::vector<UiRaycastHit> hits = RaycastAll({10, 10});
  ASSERT_FALSE(hits.empty());
  EXPECT_EQ(hits.front().gameObject, &panel->gameObject());
  EXPECT_EQ(hits.front().layer, kUiLayer);

  // The same tap at the same point now lands on the button, which shows that the zero clicks above
  // came from the panel and not from a badly placed button.
  panel->gameObject().SetActive(false);
  Tap({200, 150});
  EXPECT_EQ(clicks, 1);
}

TEST_F(WidgetTest, AWidgetInFrontOfTheBlockingPanelStillWorks) {
  int behind = 0, front = 0;
  CountingButton(root(), "Behind", {100, 150}, {100, 100}, behind);
  CreateBlockingPanel(root());
  CountingButton(root(), "Dialog Button", {300, 150}, {100, 100}, front);
  Tap({300, 150});
  Tap({100, 150});
  EXPECT_EQ(front, 1);
  EXPECT_EQ(behind, 0);
}

TEST_F(WidgetTest, ACopiedBlockingPanelBlocksWithNoListeners) {
  BlockingPanel* panel = CreateBlockingPanel(root());
  int taps = 0;
  panel->onClick.AddListener([&] { ++taps; });
  // The original is switched off so that only the copy can block the tap below. The copy is then
  // made from an inactive object and has to be activated by hand.
  panel->gameObject().SetActive(false);
  GameObject* copy = GameObject::Instantiate(panel->gameObject(), root());
  copy->SetActive(true);
  auto* copied = copy->GetComponent<BlockingPanel>();
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->onClick.ListenerCount(), 0u);
  EXPECT_EQ(copied->color, panel->color);
  int clicks = 0;
  CountingButton(root(), "Behind", {200, 150}, {50, 50}, clicks);
  // The button was added after the copy and would lie in front of it. Moving the copy to the last
  // sibling index puts it on top again; without this the tap would click the button.
  copy->SetSiblingIndex(copy->parent()->ChildCount() - 1);
  Tap({200, 150});
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(taps, 0);
}

// ---- Every press heard in one place ----

TEST_F(WidgetTest, EveryPressThatDoesSomethingIsHeardByTheUiBeforeItsHandlers) {
  std::vector<std::string> heard;
  // One listener on the system hears presses from controls of different kinds and gets the control
  // itself, so nothing has to be hooked up on each widget.
  UiSystem::Of(engine).onControlPressed.AddListener(
      [&](Selectable& control) { heard.push_back(control.gameObject().name()); });
  int clicks = 0;
  Button* button = CountingButton(root(), "Button", {100, 150}, {120, 120}, clicks);
  button->onClick.AddListener([&] {
    // Guards the call to back(), which is undefined on an empty vector. A failing ASSERT here
    // leaves only the lambda, not the test.
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back(), "Button");  // heard already when its handlers run
  });
  Toggle* toggle = CreateToggle(root(), "Switch");
  auto* rt = toggle->gameObject().GetComponent<RectTransform>();
  rt->anchorMin = rt->anchorMax = {0, 0};
  rt->anchoredPosition = {300, 150};
  // Made after the listener, in the middle of the run: heard all the same.
  Button* later = CountingButton(root(), "Later", {200, 60}, {100, 100}, clicks);

  Tap({100, 150});
  Tap({300, 150});
  Tap({200, 60});
  button->Click();  // a press in code is a press too
  EXPECT_EQ(heard, (std::vector<std::string>{"Button", "Switch", "Later", "Button"}));
  // A press that does nothing is not heard: a control that rests, a drag, a tap beside it.
  later->interactable = false;
  toggle->interactable = false;
  Tap({200, 60});
  Tap({300, 150});
  // Starts at x 60 and ends at x 160 on a button that spans 40..160, so it is the motion that
  // keeps this from being a press, not a finger that lands somewhere else.
  Drag({60, 150}, {160, 150});
  Tap({390, 290});
  later->Click();
  // The list is not cleared after the first half, so four entries means that none of the five
  // actions above added one.
  EXPECT_EQ(heard.size(), 4u);
}

// ---- Toggle ----

class ToggleTest : public WidgetTest {
 protected:
  ToggleTest() {
    toggle = CreateToggle(root(), "Switch");
    Place(&toggle->gameObject(), {200, 150});
    toggle->onValueChanged.AddListener([this](bool on) { changes.push_back(on); });
  }
  void Place(GameObject* o, Vector2 centre) {
    auto* rt = o->GetComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->anchoredPosition = centre;
  }
  // Asks for activeInHierarchy, so a graphic counts as shown only when its parents are active too.
  // For a toggle that is itself inactive this is false for both graphics.
  bool Shown(const HierarchyRef<Graphic>& g) { return g->gameObject().activeInHierarchy(); }

  Toggle* toggle = nullptr;
  std::vector<bool> changes;
};

TEST_F(ToggleTest, ATapFlipsTheToggleShowsTheGraphicOfItsStateAndReportsTheChange) {
  Frame();
  EXPECT_FALSE(toggle->IsOn());
  EXPECT_TRUE(Shown(toggle->offGraphic));
  EXPECT_FALSE(Shown(toggle->onGraphic));
  Tap({200, 150});
  EXPECT_TRUE(toggle->IsOn());
  EXPECT_TRUE(Shown(toggle->onGraphic));
  EXPECT_FALSE(Shown(toggle->offGraphic));
  // Off centre on purpose: the toggle is 136 x 72, so it covers x 132..268 and y 114..186, and a
  // tap near its right end flips it as well.
  Tap({250, 160});
  EXPECT_FALSE(toggle->IsOn());
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

TEST_F(ToggleTest, SettingTheValueInCodeReportsOnlyRealChangesAndCanBeSilent) {
  toggle->SetIsOn(true);
  toggle->SetIsOn(true);
  toggle->SetIsOnWithoutNotify(false);
  EXPECT_FALSE(toggle->IsOn());
  EXPECT_TRUE(Shown(toggle->offGraphic));
  toggle->SetIsOnWithoutNotify(true);
  EXPECT_TRUE(Shown(toggle->onGraphic));
  // The value changed three times, but only the first SetIsOn(true) is recorded: the repeat
  // changed nothing and the other two were silent. The graphics follow the silent changes all the
  // same.
  EXPECT_EQ(changes, (std::vector<bool>{true}));
}

TEST_F(ToggleTest, AToggleThatIsNotInteractableIgnoresTapsAndLooksDisabled) {
  toggle->interactable = false;
  Tap({200, 150});
  EXPECT_FALSE(toggle->IsOn());
  EXPECT_TRUE(changes.empty());
  // The toggle is off, so the off graphic is the visible one and the one whose tint has to show
  // the disabled state.
  EXPECT_EQ(toggle->offGraphic->stateTint, toggle->colors.disabledColor);
}

TEST_F(ToggleTest, ATapThatBecomesAScrollDragLeavesTheToggleAlone) {
  // Gives the toggle a parent that handles drags, as a scroll view would, so the finger's motion
  // has a taker other than the toggle.
  root()->AddComponent<DragCounter>();
  Drag({200, 150}, {200, 250});
  EXPECT_FALSE(toggle->IsOn());
}

TEST_F(ToggleTest, ACopiedToggleSwitchesItsOwnGraphicsEvenBeforeItIsActive) {
  toggle->gameObject().SetActive(false);
  GameObject* copy = GameObject::Instantiate(toggle->gameObject(), root());
  auto* copied = copy->GetComponent<Toggle>();
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->onValueChanged.ListenerCount(), 0u);
  copied->SetIsOn(true);  // still inactive: no Awake has run yet
  ASSERT_TRUE(copied->onGraphic);
  // The copied references have to point at the copy's own children. If they still pointed at the
  // original's graphics, switching the copy would change the look of the original.
  EXPECT_EQ(copied->onGraphic->gameObject().parent(), copy);
  // Uses activeSelf and not Shown: the copy is inactive, so activeInHierarchy would be false for
  // both graphics and tell nothing about the switch.
  EXPECT_TRUE(copied->onGraphic->gameObject().activeSelf());
  EXPECT_FALSE(copied->offGraphic->gameObject().activeSelf());
  // The original's graphics are untouched.
  EXPECT_TRUE(toggle->offGraphic->gameObject().activeSelf());
  EXPECT_FALSE(toggle->onGraphic->gameObject().activeSelf());
  EXPECT_FALSE(toggle->IsOn());
  EXPECT_TRUE(changes.empty());
}

TEST_F(ToggleTest, AStateGraphicOnTheTogglesOwnObjectIsHiddenButStillTakesTaps) {
  GameObject* o = Box(root(), "Check", {60, 60}, {96, 96});
  auto* check = o->AddComponent<Toggle>();
  // Deactivating this graphic's object would switch off the toggle along with it, so the graphic
  // is hidden through its drawn alpha instead: 0 while off, 1 while on. No off graphic is set, so
  // a toggle works with only one of the two.
  check->onGraphic = o->GetComponent<Image>();
  Frame();
  EXPECT_TRUE(o->activeSelf());
  EXPECT_EQ(o->GetComponent<Image>()->DrawColor().a, 0);
  Tap({60, 60});
  EXPECT_TRUE(check->IsOn());
  EXPECT_EQ(o->GetComponent<Image>()->DrawColor().a, 1);
}

// ---- Slider ----

class SliderTest : public WidgetTest {
 protected:
  SliderTest() {
    slider = CreateSlider(root(), "Size");  // 480 x 80 centred at (200, 150): x -40..440
    auto* rt = slider->gameObject().GetComponent<RectTransform>();
    // 372 wide around x 200 gives x 14..386, and half a handle, 36 px, stays free at each end. The
    // handle's middle therefore travels 300 px and the value for a finger at x is (x - 50) / 300,
    // which is where the expected values in these tests come from: x 275 gives 225 / 300 = 0.75.
    rt->sizeDelta = {372, 80};  // the handle area then spans x 50..350 (handle 72 wide)
    slider->onValueChanged.AddListener([this](float v) { values.push_back(v); });
    Frame();
  }
  float HandleX() { return slider->handleRect->ScreenPosition().x; }

  Slider* slider = nullptr;
  std::vector<float> values;
};

TEST_F(SliderTest, ATapAlongTheSliderMovesTheValueThere) {
  Tap({275, 150});
  EXPECT_NEAR(slider->Value(), 0.75f, 1e-4f);
  EXPECT_NEAR(HandleX(), 275, 0.5f);
  ASSERT_EQ(values.size(), 1u);
  EXPECT_NEAR(values[0], 0.75f, 1e-4f);
  // The fill reaches from the track's start to the handle's middle.
  Rect fill = slider->fillRect->ScreenRect();
  EXPECT_NEAR(fill.x, 14, 0.5f);
  EXPECT_NEAR(fill.x + fill.w, 275, 0.5f);
}

TEST_F(SliderTest, ADragSetsTheValueFromTheFirstMoveAndClampsAtTheEnds) {
  Down({50, 150});
  Frame();
  EXPECT_NEAR(slider->Value(), 0, 1e-4f);
  Move({53, 150});  // below the drag threshold, and already followed
  Frame();
  // (53 - 50) / 300 = 0.01. A slider that waited for the drag threshold would still read 0 here.
  EXPECT_NEAR(slider->Value(), 0.01f, 1e-4f);
  Move({200, 190});  // off the track vertically: only x counts
  Frame();
  EXPECT_NEAR(slider->Value(), 0.5f, 1e-4f);
  Move({600, 150});
  Frame();
  // x 600 would map to 550 / 300, about 1.83, so the value is held at the end of the range and the
  // handle stops at x 350.
  EXPECT_FLOAT_EQ(slider->Value(), 1);
  Up({600, 150});
  Frame();
  EXPECT_NEAR(HandleX(), 350, 0.5f);
  EXPECT_GE(values.size(), 3u);
  EXPECT_FLOAT_EQ(values.back(), 1);
}

TEST_F(SliderTest, GrabbingTheHandleAwayFromItsMiddleDoesNotMakeItJump) {
  slider->SetValue(0.5f);  // handle at x 200, 72 wide
  // Drops the change reported by SetValue above, so that whatever is in the list afterwards comes
  // from the finger.
  values.clear();
  Frame();
  Down({220, 150});
  Frame();
  EXPECT_FLOAT_EQ(slider->Value(), 0.5f);
  EXPECT_TRUE(values.empty());
  Move({250, 150});
  Frame();
  // The press at x 220 is on the handle (164..236), 20 px right of its middle, and that offset is
  // kept for the whole drag. With the finger at 250 the middle is at 230, and (230 - 50) / 300 =
  // 0.6.
  EXPECT_NEAR(slider->Value(), 0.6f, 1e-4f);
  Up({250, 150});
  Frame();
}

TEST_F(SliderTest, ASliderInsideAScrollingParentKeepsItsDrag) {
  auto* scroller = root()->AddComponent<DragCounter>();
  Drag({100, 150}, {300, 150});
  EXPECT_EQ(scroller->drags, 0);
  // At value 0 the handle spans x 14..86, so the press at 100 misses it and no grab offset
  // applies: (300 - 50) / 300 = 5/6.
  EXPECT_NEAR(slider->Value(), 5.0f / 6, 1e-4f);
}

TEST_F(SliderTest, ValuesAreClampedToTheRangeAndRoundedForWholeNumbers) {
  slider->minValue = 2;
  slider->maxValue = 10;
  slider->SetValue(50);
  EXPECT_FLOAT_EQ(slider->Value(), 10);
  EXPECT_FLOAT_EQ(slider->NormalizedValue(), 1);
  slider->SetValue(std::nanf(""));
  // A value that is not a number is ignored and the last good one stays. Clamping alone would not
  // catch it, because every ordered comparison with NaN is false.
  EXPECT_FLOAT_EQ(slider->Value(), 10);
  slider->wholeNumbers = true;
  slider->SetValue(4.4f);
  EXPECT_FLOAT_EQ(slider->Value(), 4);
  Tap({200, 150});  // the middle: 6
  EXPECT_FLOAT_EQ(slider->Value(), 6);
  slider->minValue = slider->maxValue = 3;  // an empty range
  EXPECT_FLOAT_EQ(slider->Value(), 3);
  // With both ends equal the usual (value - min) / (max - min) would be 0 / 0, so the normalized
  // value is defined as 0.
  EXPECT_FLOAT_EQ(slider->NormalizedValue(), 0);
  // Changing minValue and maxValue reports nothing, even when the value read back changes from 6
  // to 3; neither does the ignored NaN. Only the two effective SetValue calls after the 10 and the
  // tap follow it in this list.
  EXPECT_EQ(values, (std::vector<float>{10, 4, 6}));
}

TEST_F(SliderTest, AVerticalOrReversedSliderMapsTheFingerAlongItsOwnAxis) {
  GameObject* o = Box(root(), "Tall", {200, 150}, {60, 200});  // y 50..250
  auto* tall = o->AddComponent<Slider>();
  tall->direction = SliderDirection::BottomToTop;
  Tap({200, 100});
  // This slider has no handle, so its whole height counts as track: (100 - 50) / 200 = 0.25 from
  // the bottom. Reversed, the same tap gives 1 - 0.25 = 0.75.
  EXPECT_NEAR(tall->Value(), 0.25f, 1e-4f);
  tall->direction = SliderDirection::TopToBottom;
  Tap({200, 100});
  EXPECT_NEAR(tall->Value(), 0.75f, 1e-4f);
  slider->direction = SliderDirection::RightToLeft;
  Tap({125, 150});
  // From the right end the value is (350 - 125) / 300 = 0.75. x 125 is also clear of the tall
  // slider, which covers x 170..230 in front of this one.
  EXPECT_NEAR(slider->Value(), 0.75f, 1e-4f);
  Frame();
  EXPECT_NEAR(HandleX(), 125, 0.5f);
}

TEST_F(SliderTest, ASliderThatIsNotInteractableIgnoresTheFinger) {
  slider->interactable = false;
  Drag({100, 150}, {300, 150});
  EXPECT_FLOAT_EQ(slider->Value(), 0);
  EXPECT_TRUE(values.empty());
}

// ---- Layout groups ----

class LayoutGroupTest : public WidgetTest {
 protected:
  // A 300 x 100 group centred at (200, 150): x 50..350, y 100..200.
  template <class Group>
  Group* MakeGroup() {
    // Kept in the fixture because Child puts its objects under whatever group points to at that
    // moment.
    group = CreateUiObject("Group", root());
    group->GetComponent<RectTransform>()->sizeDelta = {300, 100};
    return group->AddComponent<Group>();
  }
  RectTransform* Child(const std::string& name, Vector2 size, bool active = true) {
    GameObject* o = CreateUiObject(name, group);
    auto* rt = o->GetComponent<RectTransform>();
    rt->sizeDelta = size;
    o->SetActive(active);
    return rt;
  }
  static void ExpectRect(const RectTransform* rt, Rect expected) {
    // The tests change settings and read rectangles with no frame in between, so ScreenRect has to
    // answer with the current layout and not with that of the last frame.
    Rect r = rt->ScreenRect();
    EXPECT_NEAR(r.x, expected.x, 1e-3f) << rt->gameObject().name();
    EXPECT_NEAR(r.y, expected.y, 1e-3f) << rt->gameObject().name();
    EXPECT_NEAR(r.w, expected.w, 1e-3f) << rt->gameObject().name();
    EXPECT_NEAR(r.h, expected.h, 1e-3f) << rt->gameObject().name();
  }

  GameObject* group = nullptr;
};

TEST_F(LayoutGroupTest, AHorizontalGroupPutsItsActiveChildrenSideBySide) {
  auto* row = MakeGroup<HorizontalLayoutGroup>();
  row->padding = {10, 10, 5, 5};  // inside: x 60..340, y 105..195
  row->spacing = 8;
  RectTransform* a = Child("A", {40, 20});
  Child("Hidden", {50, 50}, false);
  RectTransform* b = Child("B", {60, 30});
  a->pivot = {0, 0};  // a child's pivot does not move it
  // A starts at the padded left edge, 60, with its top at 195. B follows at 60 + 40 + 8 = 108, so
  // the inactive child takes up neither its 50 px nor a gap.
  ExpectRect(a, {60, 175, 40, 20});
  ExpectRect(b, {108, 165, 60, 30});
  row->childAlignment = TextAnchor::MiddleCenter;  // the block of 108 x 30 centred
  // The free width is 280 - 108 = 172, half of it on each side: 60 + 86 = 146. Vertically each
  // child is centred on y 150 by itself, so the lower edges differ, 140 and 135.
  ExpectRect(a, {146, 140, 40, 20});
  ExpectRect(b, {194, 135, 60, 30});
  row->childAlignment = TextAnchor::LowerRight;
  row->stretchChildHeight = true;
  // The block ends at the right padding: 340 - 108 = 232. Stretching replaces both heights with
  // the inner height of 90, so the lower alignment no longer shows.
  ExpectRect(a, {232, 105, 40, 90});
  ExpectRect(b, {280, 105, 60, 90});
  // What the frame's walk lays out is what the queries say.
  ui().LayoutNow();
  EXPECT_NEAR(b->gameObject().position().x, 310, 1e-3f);
}

TEST_F(LayoutGroupTest, AVerticalGroupStacksChildrenAndCanFitItsHeightToThem) {
  auto* column = MakeGroup<VerticalLayoutGroup>();
  auto* rt = group->GetComponent<RectTransform>();
  rt->anchorMin = {0, 1};  // stretched along the top of the screen, 0 high
  rt->anchorMax = {1, 1};
  // With the pivot on the top edge, the fitted height grows downwards and the top stays at y 300.
  rt->pivot = {0.5f, 1};
  rt->sizeDelta = {-100, 0};  // x 50..350
  column->padding = {12, 12, 12, 12};
  column->spacing = 10;
  column->stretchChildWidth = true;
  column->fitHeight = true;
  RectTransform* a = Child("A", {10, 50});
  RectTransform* b = Child("B", {10, 70});
  // Padding, children and the gap add up: 12 + 50 + 10 + 70 + 12 = 154. With B inactive its gap
  // goes too, leaving 12 + 50 + 12 = 74.
  ExpectRect(rt, {50, 300 - 154, 300, 154});
  ExpectRect(a, {62, 300 - 62, 276, 50});
  ExpectRect(b, {62, 300 - 142, 276, 70});
  b->gameObject().SetActive(false);
  ExpectRect(rt, {50, 300 - 74, 300, 74});
}

TEST_F(LayoutGroupTest, AGridFillsItsCellsFromItsStartCornerAlongItsStartAxis) {
  auto* grid = MakeGroup<GridLayoutGroup>();  // x 50..350, y 100..200
  grid->cellSize = {50, 40};
  grid->spacing = {10, 5};
  grid->constraint = GridConstraint::FixedColumnCount;
  grid->constraintCount = 3;
  std::vector<RectTransform*> cells;
  for (int i = 0; i < 7; ++i) cells.push_back(Child("Cell " + std::to_string(i), {1, 1}));
  struct Case {
    GridCorner corner;
    GridAxis axis;
    int index;
    Rect expected;
  };
  // Three columns of 50 and rows of 40 from the top-left: row tops at 200, 155, 110.
  const Case cases[] = {
      {GridCorner::UpperLeft, GridAxis::Horizontal, 0, {50, 160, 50, 40}},
      {GridCorner::UpperLeft, GridAxis::Horizontal, 2, {170, 160, 50, 40}},
      {GridCorner::UpperLeft, GridAxis::Horizontal, 3, {50, 115, 50, 40}},
      {GridCorner::UpperLeft, GridAxis::Horizontal, 6, {50, 70, 50, 40}},
      {GridCorner::UpperRight, GridAxis::Horizontal, 0, {170, 160, 50, 40}},
      {GridCorner::LowerLeft, GridAxis::Horizontal, 0, {50, 70, 50, 40}},
      {GridCorner::UpperLeft, GridAxis::Vertical, 1, {50, 115, 50, 40}},
      {GridCorner::UpperLeft, GridAxis::Vertical, 3, {110, 160, 50, 40}},
  };
  // Steps are 60 across and 45 down, and seven cells in three columns make three rows. Index 3
  // starts the second row at y 200 - 45 - 40 = 115 on the horizontal axis, but the second column
  // at x 110 on the vertical one. The corner changes only the order of filling: the 170 px wide
  // block stays at the left, so upper right starts at 50 + 120 = 170.
  for (const Case& c : cases) {
    grid->startCorner = c.corner;
    grid->startAxis = c.axis;
    SCOPED_TRACE(c.index);
    ExpectRect(cells[static_cast<size_t>(c.index)], c.expected);
  }
  // Flexible: as many columns as the width holds, (300 + 10) / 60 = 5.
  grid->constraint = GridConstraint::Flexible;
  // The last case left the grid on the vertical axis, so corner and axis are set back before the
  // flexible columns are checked.
  grid->startCorner = GridCorner::UpperLeft;
  grid->startAxis = GridAxis::Horizontal;
  // Five columns end exactly one short step before the edge: index 4 is at 50 + 4 * 60 = 290 and
  // index 5 wraps to the next row. The 10 added to the width stands for the gap that the last
  // column does not need.
  ExpectRect(cells[4], {290, 160, 50, 40});
  ExpectRect(cells[5], {50, 115, 50, 40});
  // Degenerate settings still lay out one cell per child, without dividing by zero.
  grid->cellSize = {0, -5};
  grid->spacing = {0, 0};
  // With no cell size and no spacing the step is 0, which the flexible column count would divide
  // by. The negative height is taken as 0, so the cells collapse onto the group's top left corner.
  ExpectRect(cells[6], {50, 200, 0, 0});
  grid->constraint = GridConstraint::FixedRowCount;
  grid->constraintCount = 0;
  ExpectRect(cells[6], {50, 200, 0, 0});
}

TEST_F(LayoutGroupTest, ANestedGroupCountsWithTheSizeItFitsToItsOwnChildren) {
  auto* row = MakeGroup<HorizontalLayoutGroup>();
  row->spacing = 5;
  row->fitWidth = true;
  group->GetComponent<RectTransform>()->pivot = {0, 0.5f};  // grows to the right from x 200
  RectTransform* column = Child("Column", {0, 0});
  auto* inner = column->gameObject().AddComponent<VerticalLayoutGroup>();
  inner->fitWidth = inner->fitHeight = true;
  // Child adds to the current group, so group is pointed at the column for two calls and then
  // restored. Without the restore "After" would land inside the column and not next to it.
  GameObject* saved = group;
  group = &column->gameObject();
  Child("Tall", {30, 60});
  Child("Wide", {70, 10});
  group = saved;
  RectTransform* after = Child("After", {20, 20});
  // The column is as wide as its widest child, 70, and as high as both together, 60 + 10 = 70,
  // although its own size was set to 0. "After" then starts at 200 + 70 + 5 = 275 and the row
  // becomes 70 + 5 + 20 = 95 wide.
  ExpectRect(column, {200, 130, 70, 70});
  ExpectRect(after, {275, 180, 20, 20});
  ExpectRect(group->GetComponent<RectTransform>(), {200, 100, 95, 100});
}

// ---- Scroll views ----

class ScrollViewTest : public WidgetTest {
 protected:
  // A 300 x 100 view centred at (200, 150): its viewport spans x 62..338, y 112..188.
  ScrollRect* Horizontal(int items) {
    ScrollRect* view = CreateScrollView(root(), "Brushes", true, false);
    view->gameObject().GetComponent<RectTransform>()->sizeDelta = {300, 100};
    // Items are 16 px apart with 12 px of padding at both ends, so ten of them make a content of
    // 12 + 10 * 80 + 9 * 16 + 12 = 968 px. Less the 276 px viewport that leaves 692 px to scroll,
    // the divisor behind the normalized positions in these tests.
    for (int i = 0; i < items; ++i) AddItem(view, {80, 60});  // x 74 + 96 i .. +80
    view->onValueChanged.AddListener([this](Vector2 p) { positions.push_back(p); });
    return view;
  }
  Button* AddItem(ScrollRect* view, Vector2 size) {
    GameObject* content = &view->content->gameObject();
    // Named by the child count before the new item is added, so "Item 3" matches clicks[3] as long
    // as a test fills a single view.
    std::string name = "Item " + std::to_string(content->ChildCount());
    clicks.push_back(0);
    Button* b = CountingButton(content, name, {}, size, clicks.back());
    return b;
  }
  float ContentLeft(ScrollRect* view) { return view->content->ScreenRect().x; }
  int TotalClicks() const {
    int total = 0;
    for (int c : clicks) total += c;
    return total;
  }

  std::deque<int> clicks;  // stable addresses for the buttons' counters
  std::vector<Vector2> positions;
};

TEST_F(ScrollViewTest, ATapOnAnItemClicksItOnce) {
  Horizontal(10);
  Tap({114, 150});
  EXPECT_EQ(clicks[0], 1);
  EXPECT_EQ(TotalClicks(), 1);
}

TEST_F(ScrollViewTest, ADragScrollsTheContentWithTheFingerAndClicksNothing) {
  ScrollRect* view = Horizontal(10);  // content 968 wide in a 276 wide viewport
  view->inertia = false;
  Drag({300, 150}, {100, 150}, 10);  // the drag starts at x 280, past the threshold
  EXPECT_EQ(TotalClicks(), 0);
  EXPECT_NEAR(ContentLeft(view), 62 - 180, 1e-3f);
  EXPECT_NEAR(view->HorizontalNormalizedPosition(), 180.0f / 692, 1e-4f);
  ASSERT_FALSE(positions.empty());
  EXPECT_NEAR(positions.back().x, 180.0f / 692, 1e-4f);
  // Vertical finger motion moves a horizontal view only along x.
  Drag({200, 120}, {150, 190}, 5);
  // Each step moves 10 px left and 14 px up. The first one, about 17 px long, starts the drag at x
  // 190, and the remaining 40 px scroll the content.
  EXPECT_NEAR(ContentLeft(view), 62 - 180 - 40, 1e-3f);
  EXPECT_NEAR(view->content->ScreenRect().y, 112, 1e-3f);
  EXPECT_EQ(TotalClicks(), 0);
}

TEST_F(ScrollViewTest, TheContentStopsAtBothEnds) {
  ScrollRect* view = Horizontal(10);
  view->inertia = false;
  Drag({100, 150}, {330, 150});
  EXPECT_NEAR(ContentLeft(view), 62, 1e-3f);
  EXPECT_FLOAT_EQ(view->HorizontalNormalizedPosition(), 0);
  // Four drags are needed: three would scroll 650 px, short of the 692 px range, while four ask
  // for about 867 and run into the end.
  for (int i = 0; i < 4; ++i) Drag({330, 150}, {70, 150});  // 217 px each, past the end
  Rect content = view->content->ScreenRect();
  EXPECT_NEAR(content.x + content.w, 338, 1e-3f);
  EXPECT_FLOAT_EQ(view->HorizontalNormalizedPosition(), 1);
}

TEST_F(ScrollViewTest, AFlingCoastsSlowerAndSlowerAndStops) {
  ScrollRect* view = Horizontal(10);
  Down({330, 150});
  Frame();
  for (float x : {318.0f, 306.0f, 294.0f, 282.0f}) {  // 12 px a frame: 720 px a second
    Move({x, 150});
    Frame();
  }
  Up({282, 150});
  Frame();
  std::vector<float> lefts{ContentLeft(view)};
  for (int i = 0; i < 20; ++i) {
    Frame();
    lefts.push_back(ContentLeft(view));
  }
  // Only the first few steps have to be strictly downwards, because the content may come to rest
  // within the 20 frames. The next loop compares step lengths and also accepts steps of zero.
  for (size_t i = 1; i < 4; ++i) EXPECT_LT(lefts[i], lefts[i - 1]) << i;  // still moving
  for (size_t i = 2; i < lefts.size(); ++i)  // and each step is no longer than the one before
    EXPECT_LE(lefts[i - 1] - lefts[i], lefts[i - 2] - lefts[i - 1] + 1e-3f) << i;
  Frames(600);
  // Exactly zero, not merely small: the speed is cut off at some point instead of shrinking for
  // ever.
  EXPECT_EQ(view->Velocity(), (Vector2{}));
  float rest = ContentLeft(view);
  EXPECT_LT(rest, lefts.back());
  // The furthest the content may go is with its right edge on the viewport's, which puts its left
  // edge at 338 - 968 = -630.
  EXPECT_GE(rest, 338 - 968 - 1e-3f);
  EXPECT_EQ(TotalClicks(), 0);
}

TEST_F(ScrollViewTest, AFingerHeldStillBeforeItsReleaseLeavesNothingToCoast) {
  ScrollRect* view = Horizontal(10);
  Drag({330, 150}, {200, 150}, 5, 60);
  float left = ContentLeft(view);
  Frames(30);
  EXPECT_NEAR(ContentLeft(view), left, 0.05f);
}

TEST_F(ScrollViewTest, APressStopsACoastingContent) {
  ScrollRect* view = Horizontal(10);
  Drag({330, 150}, {230, 150}, 4);
  Frames(2);
  // Makes sure the content really is coasting; otherwise the checks below would pass without
  // showing that a press stops anything.
  ASSERT_NE(view->Velocity(), (Vector2{}));
  Down({200, 150});
  Frame();
  float left = ContentLeft(view);
  Frames(5);
  EXPECT_FLOAT_EQ(ContentLeft(view), left);
  Up({200, 150});
  Frame();
}

TEST_F(ScrollViewTest, TheWheelScrollsTheViewUnderThePointer) {
  ScrollRect* view = Horizontal(10);
  engine.input().PushWheel({200, 150}, {0, -1}, 0);  // towards the user: onwards
  Frame();
  // One wheel step scrolls 60 px. The two steps sideways below add 120, which makes 180 in all,
  // and the ten steps back ask for 600 and stop at the start.
  EXPECT_NEAR(ContentLeft(view), 62 - 60, 1e-3f);
  engine.input().PushWheel({200, 150}, {2, 0}, 0);  // sideways to the right: onwards
  Frame();
  EXPECT_NEAR(ContentLeft(view), 62 - 180, 1e-3f);
  engine.input().PushWheel({10, 10}, {0, -5}, 0);  // not over the view
  Frame();
  EXPECT_NEAR(ContentLeft(view), 62 - 180, 1e-3f);
  engine.input().PushWheel({200, 150}, {0, 10}, 0);  // far back: stops at the start
  Frame();
  EXPECT_FLOAT_EQ(view->HorizontalNormalizedPosition(), 0);
  EXPECT_EQ(TotalClicks(), 0);
}

TEST_F(ScrollViewTest, AVerticalViewStartsAtTheTopAndScrollsDownByWheelAndPosition) {
  ScrollRect* view = CreateScrollView(root(), "Gallery", false, true);
  view->gameObject().GetComponent<RectTransform>()->sizeDelta = {300, 200};  // viewport y 62..238
  for (int i = 0; i < 6; ++i) AddItem(view, {100, 50});                      // content 404 high
  Frame();
  EXPECT_FLOAT_EQ(view->VerticalNormalizedPosition(), 1);
  Rect content = view->content->ScreenRect();
  EXPECT_NEAR(content.y + content.h, 238, 1e-3f);
  engine.input().PushWheel({200, 150}, {0, 1}, 0);  // away from the user at the top: nothing
  Frame();
  EXPECT_FLOAT_EQ(view->VerticalNormalizedPosition(), 1);
  engine.input().PushWheel({200, 150}, {0, -1}, 0);
  Frame();
  // The content is 24 + 6 * 50 + 5 * 16 = 404 px high in a 176 px viewport, so 228 px can scroll.
  // The vertical position counts from 1 at the top down to 0 at the bottom, so scrolling down
  // lowers it by 60 / 228.
  EXPECT_NEAR(view->VerticalNormalizedPosition(), 1 - 60.0f / 228, 1e-4f);
  view->SetVerticalNormalizedPosition(0);
  EXPECT_NEAR(view->content->ScreenRect().y, 62, 1e-3f);
  view->SetVerticalNormalizedPosition(0.5f);
  EXPECT_NEAR(view->VerticalNormalizedPosition(), 0.5f, 1e-4f);
  // A drag upwards shows what is further down.
  view->inertia = false;
  Drag({200, 100}, {200, 160}, 4);  // moves 45 px: the drag starts 15 px up
  EXPECT_NEAR(view->VerticalNormalizedPosition(), 0.5f - 45.0f / 228, 1e-4f);
}

TEST_F(ScrollViewTest, SettingTheHorizontalPositionPlacesTheContentWithinItsEnds) {
  ScrollRect* view = Horizontal(10);
  Frame();
  view->SetHorizontalNormalizedPosition(0.5f);
  EXPECT_NEAR(ContentLeft(view), 62 - 346, 1e-3f);
  EXPECT_NEAR(view->HorizontalNormalizedPosition(), 0.5f, 1e-4f);
  view->SetHorizontalNormalizedPosition(7);
  EXPECT_FLOAT_EQ(view->HorizontalNormalizedPosition(), 1);
  // NaN leaves the position where it was, at 1, while the 7 before it was clamped to 1.
  view->SetHorizontalNormalizedPosition(std::nanf(""));
  EXPECT_FLOAT_EQ(view->HorizontalNormalizedPosition(), 1);
  view->SetHorizontalNormalizedPosition(0);
  EXPECT_NEAR(ContentLeft(view), 62, 1e-3f);
  ASSERT_GE(positions.size(), 2u);
  EXPECT_FLOAT_EQ(positions.back().x, 0);
}

TEST_F(ScrollViewTest, AContentThatFitsRestsAtTheStartAndDoesNotScroll) {
  ScrollRect* view = Horizontal(2);  // 200 wide in 276
  // Pushes the content out of place directly; the next frame has to bring it back, as there is no
  // range in which 30 px could be a valid offset.
  view->content->anchoredPosition.x = 30;
  Frame();
  EXPECT_NEAR(ContentLeft(view), 62, 1e-3f);
  Drag({250, 150}, {100, 150});
  Frames(10);
  EXPECT_NEAR(ContentLeft(view), 62, 1e-3f);
  view->SetHorizontalNormalizedPosition(1);
  // Nothing can scroll here, so the position reads 0 whatever was set, and no division by an empty
  // range takes place.
  EXPECT_FLOAT_EQ(view->HorizontalNormalizedPosition(), 0);
}

TEST_F(ScrollViewTest, ItemsOutsideTheViewportCanNeitherBeSeenNorTapped) {
  ScrollRect* view = Horizontal(10);
  Frame();
  // Item 3 spans x 362..442: on the screen, but right of the viewport's edge at 338.
  std::vector<UiRaycastHit> hits = RaycastAll({380, 150});
  for (const UiRaycastHit& h : hits) EXPECT_NE(h.gameObject->name(), "Item 3");
  Tap({380, 150});
  EXPECT_EQ(clicks[3], 0);
  view->SetHorizontalNormalizedPosition(1);
  Frame();
  EXPECT_EQ(TotalClicks(), 0);
}

TEST_F(ScrollViewTest, ACopiedScrollViewScrollsItsOwnContent) {
  ScrollRect* view = Horizontal(10);
  GameObject* copy = GameObject::Instantiate(view->gameObject(), root());
  auto* copied = copy->GetComponent<ScrollRect>();
  ASSERT_TRUE(copied->content);
  // The content hangs below the viewport and the viewport below the view, hence two parents up.
  // This shows that both references were redirected into the copy.
  EXPECT_EQ(copied->content->gameObject().parent()->parent(), copy);
  EXPECT_EQ(copied->viewport->gameObject().parent(), copy);
  copied->SetHorizontalNormalizedPosition(1);
  EXPECT_FLOAT_EQ(view->HorizontalNormalizedPosition(), 0);
  EXPECT_FLOAT_EQ(copied->HorizontalNormalizedPosition(), 1);
}

// ---- The interface trace ----

class TraceTest : public WidgetTest {
 protected:
  TraceTest() {
    // The callback gets a string_view, so each block is copied into a string of its own before it
    // is stored.
    ui().SetTrace(true, [this](std::string_view text) { blocks.emplace_back(text); });
  }
  std::vector<std::string> blocks;
};

TEST_F(TraceTest, AFrameThatChangesTheVisibleControlsWritesTheirListOnceInWindowPixels) {
  int clicks = 0;
  // x 10..110 and y 20..60 from the bottom: 240..280 from the top of the 300 high window.
  Button* play = CountingButton(root(), "Play Button", {60, 40}, {100, 40}, clicks);
  Box(root(), "Picture", {200, 200}, {50, 50});  // not a control
  CountingButton(root(), "Off", {300, 40}, {40, 40}, clicks)->interactable = false;
  Toggle* music = CreateToggle(root(), "Music");  // 136 x 72 centred: x 132..268, y 114..186
  Frame();
  // Only usable controls are listed: the picture has no Selectable and the "Off" button is not
  // interactable. Window y runs downwards, so a top edge at 60 from the bottom is written as 300 -
  // 60 = 240.
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0],
            "ui begin\n"
            "ui Play Button 10 240 100 40\n"
            "ui Music 132 114 136 72\n"
            "ui end\n");
  Frames(3);
  EXPECT_EQ(blocks.size(), 1u);  // nothing changed
  play->gameObject().GetComponent<RectTransform>()->anchoredPosition.x += 5;
  music->gameObject().SetActive(false);
  Frame();
  // Two changes in the same frame make one block, not two.
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[1], "ui begin\nui Play Button 15 240 100 40\nui end\n");
  play->interactable = false;
  Frame();
  ASSERT_EQ(blocks.size(), 3u);
  // When the last control drops out an empty list is still written, so a reader of the trace
  // learns that nothing is left to press.
  EXPECT_EQ(blocks[2], "ui begin\nui end\n");
}

TEST_F(TraceTest, ControlsListOnlyTheirPartThatMasksAndTheScreenLeaveVisible) {
  ScrollRect* view = CreateScrollView(root(), "Row", true, false);
  view->gameObject().GetComponent<RectTransform>()->sizeDelta = {300, 100};  // x 50..350
  int clicks = 0;
  for (int i = 0; i < 4; ++i)  // x 74..154, 170..250, 266..346 (cut at 338), 362..442 (hidden)
    CountingButton(&view->content->gameObject(), "Item " + std::to_string(i), {}, {80, 60}, clicks);
  // The line break in the name is written as a space, which keeps every control on one line of the
  // trace. The layer covers the whole screen, yet the controls behind it stay in the list: masks
  // and screen edges cut the rectangles, widgets in front do not.
  BlockingPanel* layer = CreateBlockingPanel(root(), "Dialog\nLayer");
  Box(root(), "Off Screen", {-100, 10}, {50, 50})->AddComponent<Button>();
  Frame();
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0],
            "ui begin\n"
            "ui Row 50 100 300 100\n"
            "ui Item 0 74 120 80 60\n"
            "ui Item 1 170 120 80 60\n"
            "ui Item 2 266 120 72 60\n"
            "ui Dialog Layer 0 0 400 300\n"
            "ui end\n");
  layer->gameObject().SetActive(false);
  view->SetHorizontalNormalizedPosition(1);
  Frame();
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[1].find("Item 0"), std::string::npos);
  // Four items make a content of 392 px, so the end is 392 - 276 = 116 px along. Item 3 moves from
  // 362 to 246, and item 0 ends at 154 - 116 = 38, left of the viewport's edge at 62.
  EXPECT_NE(blocks[1].find("ui Item 3 246 120 80 60\n"), std::string::npos) << blocks[1];
}

TEST_F(TraceTest, TheTraceIsOffUnlessTheEnvironmentOrACallSwitchesItOn) {
  // Undoes the switch made in the fixture's constructor. A callback is passed again, so the empty
  // list shows that the flag alone decides.
  ui().SetTrace(false, [this](std::string_view text) { blocks.emplace_back(text); });
  int clicks = 0;
  CountingButton(root(), "Play", {60, 40}, {100, 40}, clicks);
  Frames(2);
  EXPECT_TRUE(blocks.empty());
  {
    HeadlessEngine plain(100, 100, false);
    EXPECT_FALSE(UiSystem::Of(plain).TraceOn());
  }
  // Set before the engine is created, so the variable is there whenever its UI reads it. The last
  // argument overwrites a value that is already present.
  setenv("PLIMSY_TRACE_UI", "1", 1);
  HeadlessEngine traced(100, 100, false);
  EXPECT_TRUE(UiSystem::Of(traced).TraceOn());
  // The variable belongs to the whole process, so it is removed again to keep engines made by
  // later tests from tracing.
  unsetenv("PLIMSY_TRACE_UI");
  UiSystem::Of(traced).SetTrace(false);
}

}  // namespace
}  // namespace plimsy::platform::ui
