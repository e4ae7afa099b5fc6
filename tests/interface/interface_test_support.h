// Small builders shared by the interface tests: a headless screen with a canvas, boxes and
// buttons placed by anchors, taps through the real UiSystem, and task stepping.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/engine.h"
#include "platform/input.h"
#include "platform/tasks.h"
#include "ui/ui.h"

namespace plimsy::testing {

namespace ui = platform::ui;

struct Box {
  Vector2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f};
  Vector2 position{};
  Vector2 size{100, 100};
  Vector2 pivot{0.5f, 0.5f};
};
inline constexpr Box kStretched{{0, 0}, {1, 1}, {}, {}};

inline platform::GameObject* MakeBox(platform::GameObject* parent, const std::string& name,
                                     const Box& box = {}) {
  platform::GameObject* o = ui::CreateUiObject(name, parent);
  auto* rt = o->GetComponent<ui::RectTransform>();
  rt->anchorMin = box.anchorMin;
  rt->anchorMax = box.anchorMax;
  rt->anchoredPosition = box.position;
  rt->sizeDelta = box.size;
  rt->pivot = box.pivot;
  return o;
}

inline ui::Image* MakeImage(platform::GameObject* parent, const std::string& name,
                            const Box& box = {}, Color color = Color::White()) {
  auto* image = MakeBox(parent, name, box)->AddComponent<ui::Image>();
  image->color = color;
  return image;
}

inline ui::Button* MakeButton(platform::GameObject* parent, const std::string& name,
                              const Box& box = {}) {
  ui::Image* image = MakeImage(parent, name, box);
  return image->gameObject().AddComponent<ui::Button>();
}

inline Vector2 CentreOf(const platform::GameObject& o) {
  Rect r = o.GetComponent<ui::RectTransform>()->ScreenRect();
  return {r.x + r.w / 2, r.y + r.h / 2};
}

// A 1280 x 800 headless screen (no renderer unless asked) with one canvas at scale 1.
class InterfaceTest : public ::testing::Test {
 protected:
  explicit InterfaceTest(bool withRenderer = false, int width = 1280, int height = 800)
      : engine(width, height, withRenderer) {
    canvas = ui::CreateCanvas();
    canvas->scaleMode = ui::CanvasScaleMode::ConstantPixelSize;
    templates = platform::GameObject::Create("Templates");
    templates->SetActive(false);
  }
  ~InterfaceTest() override { platform::CancelAllFireAndForget(); }

  platform::GameObject* root() { return &canvas->gameObject(); }
  ui::UiSystem& uiSystem() { return ui::UiSystem::Of(engine); }

  void Frame(double dt = 1.0 / 60) { engine.Step(dt); }
  void Frames(int n, double dt = 1.0 / 60) { engine.StepFrames(n, dt); }
  // A press and release at `at` within one frame, through Input and the UiSystem.
  void Tap(Vector2 at) {
    engine.input().PushFingerDown(1, at, 1, 0);
    engine.input().PushFingerUp(1, at, 0);
    Frame();
  }
  void Tap(const platform::GameObject& o) { Tap(CentreOf(o)); }
  // A press at `from`, moves in `steps` frames to `to`, and a release there.
  void Drag(Vector2 from, Vector2 to, int steps = 8) {
    engine.input().PushFingerDown(1, from, 1, 0);
    Frame();
    for (int i = 1; i <= steps; ++i) {
      float t = static_cast<float>(i) / static_cast<float>(steps);
      engine.input().PushFingerMove(1, from + (to - from) * t, 1, 0);
      Frame();
    }
    engine.input().PushFingerUp(1, to, 0);
    Frame();
  }
  // Steps frames until the task is done (at most `limit` frames).
  template <class T>
  bool RunUntilDone(platform::Task<T>& task, int limit = 600) {
    for (int i = 0; i < limit && !task.IsDone(); ++i) Frame();
    return task.IsDone();
  }

  platform::HeadlessEngine engine;
  ui::Canvas* canvas = nullptr;
  platform::GameObject* templates = nullptr;  // inactive parent of templates
};

}  // namespace plimsy::testing
