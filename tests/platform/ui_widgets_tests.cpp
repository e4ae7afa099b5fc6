// The interactive widgets through the real UiSystem and fingers pushed into Input: the blocking
// panel, toggles, sliders, scroll views and layout groups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/input.h"
#include "platform/ui.h"

namespace plimsy::platform::ui {
namespace {

// A 400 x 300 screen with one canvas at scale 1, and a finger.
class WidgetTest : public ::testing::Test {
 protected:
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
    b->onClick.AddListener([&clicks] { ++clicks; });
    return b;
  }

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
    Down(from);
    Frame();
    for (int i = 1; i <= steps; ++i) {
      float f = static_cast<float>(i) / static_cast<float>(steps);
      Move({from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
      Frame();
    }
    Frames(holdFrames);
    Up(to);
    Frame();
  }

  HeadlessEngine engine{400, 300, false};
  Canvas* canvas = nullptr;
};

// Records the drags it receives (a stand-in for a scrolling parent).
class DragCounter : public Component, public PointerHandler {
 public:
  PLIMSY_COMPONENT(DragCounter)
  bool HandlesPress() const override { return false; }
  bool HandlesDrag() const override { return true; }
  void OnBeginDrag(const PointerEventData&) override { ++drags; }
  int drags = 0;
};

// ---- Blocking panel ----

TEST_F(WidgetTest, ATapOnABlockingPanelReachesNothingBehindIt) {
  int clicks = 0, panelTaps = 0;
  CountingButton(root(), "Behind", {200, 150}, {300, 200}, clicks);
  auto* dragger = root()->AddComponent<DragCounter>();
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
  panel->gameObject().SetActive(false);
  GameObject* copy = GameObject::Instantiate(panel->gameObject(), root());
  copy->SetActive(true);
  auto* copied = copy->GetComponent<BlockingPanel>();
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->onClick.ListenerCount(), 0u);
  EXPECT_EQ(copied->color, panel->color);
  int clicks = 0;
  CountingButton(root(), "Behind", {200, 150}, {50, 50}, clicks);
  copy->SetSiblingIndex(copy->parent()->ChildCount() - 1);
  Tap({200, 150});
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(taps, 0);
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
  EXPECT_EQ(changes, (std::vector<bool>{true}));
}

TEST_F(ToggleTest, AToggleThatIsNotInteractableIgnoresTapsAndLooksDisabled) {
  toggle->interactable = false;
  Tap({200, 150});
  EXPECT_FALSE(toggle->IsOn());
  EXPECT_TRUE(changes.empty());
  EXPECT_EQ(toggle->offGraphic->stateTint, toggle->colors.disabledColor);
}

TEST_F(ToggleTest, ATapThatBecomesAScrollDragLeavesTheToggleAlone) {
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
  EXPECT_EQ(copied->onGraphic->gameObject().parent(), copy);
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
  EXPECT_NEAR(slider->Value(), 0.01f, 1e-4f);
  Move({200, 190});  // off the track vertically: only x counts
  Frame();
  EXPECT_NEAR(slider->Value(), 0.5f, 1e-4f);
  Move({600, 150});
  Frame();
  EXPECT_FLOAT_EQ(slider->Value(), 1);
  Up({600, 150});
  Frame();
  EXPECT_NEAR(HandleX(), 350, 0.5f);
  EXPECT_GE(values.size(), 3u);
  EXPECT_FLOAT_EQ(values.back(), 1);
}

TEST_F(SliderTest, GrabbingTheHandleAwayFromItsMiddleDoesNotMakeItJump) {
  slider->SetValue(0.5f);  // handle at x 200, 72 wide
  values.clear();
  Frame();
  Down({220, 150});
  Frame();
  EXPECT_FLOAT_EQ(slider->Value(), 0.5f);
  EXPECT_TRUE(values.empty());
  Move({250, 150});
  Frame();
  EXPECT_NEAR(slider->Value(), 0.6f, 1e-4f);
  Up({250, 150});
  Frame();
}

TEST_F(SliderTest, ASliderInsideAScrollingParentKeepsItsDrag) {
  auto* scroller = root()->AddComponent<DragCounter>();
  Drag({100, 150}, {300, 150});
  EXPECT_EQ(scroller->drags, 0);
  EXPECT_NEAR(slider->Value(), 5.0f / 6, 1e-4f);
}

TEST_F(SliderTest, ValuesAreClampedToTheRangeAndRoundedForWholeNumbers) {
  slider->minValue = 2;
  slider->maxValue = 10;
  slider->SetValue(50);
  EXPECT_FLOAT_EQ(slider->Value(), 10);
  EXPECT_FLOAT_EQ(slider->NormalizedValue(), 1);
  slider->SetValue(std::nanf(""));
  EXPECT_FLOAT_EQ(slider->Value(), 10);
  slider->wholeNumbers = true;
  slider->SetValue(4.4f);
  EXPECT_FLOAT_EQ(slider->Value(), 4);
  Tap({200, 150});  // the middle: 6
  EXPECT_FLOAT_EQ(slider->Value(), 6);
  slider->minValue = slider->maxValue = 3;  // an empty range
  EXPECT_FLOAT_EQ(slider->Value(), 3);
  EXPECT_FLOAT_EQ(slider->NormalizedValue(), 0);
  EXPECT_EQ(values, (std::vector<float>{10, 4, 6}));
}

TEST_F(SliderTest, AVerticalOrReversedSliderMapsTheFingerAlongItsOwnAxis) {
  GameObject* o = Box(root(), "Tall", {200, 150}, {60, 200});  // y 50..250
  auto* tall = o->AddComponent<Slider>();
  tall->direction = SliderDirection::BottomToTop;
  Tap({200, 100});
  EXPECT_NEAR(tall->Value(), 0.25f, 1e-4f);
  tall->direction = SliderDirection::TopToBottom;
  Tap({200, 100});
  EXPECT_NEAR(tall->Value(), 0.75f, 1e-4f);
  slider->direction = SliderDirection::RightToLeft;
  Tap({125, 150});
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

}  // namespace
}  // namespace plimsy::platform::ui
