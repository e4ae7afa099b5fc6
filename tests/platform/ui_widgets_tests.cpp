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

}  // namespace
}  // namespace plimsy::platform::ui
