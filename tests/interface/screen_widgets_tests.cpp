// The layout helpers of the designer-data screens: an element's upright place and a row that
// makes itself fit.
#include "interface/screen_widgets.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "interface/interface_design.h"
#include "platform/engine.h"
#include "ui/ui.h"

namespace plimsy {
namespace {

class ScreenWidgetsTest : public ::testing::Test {
 protected:
  platform::HeadlessEngine engine_;
};

// Upright, an element takes its portrait place, as an offset from its wide one, so that an
// animation of its position still moves it.
TEST_F(ScreenWidgetsTest, AnUprightScreenMovesAnElementByTheOffsetOfItsUprightPlace) {
  platform::ui::UiLayoutContext wide{1280, 800, {}, {0, 0, 1280, 800}};
  platform::ui::UiLayoutContext upright{390, 844, {}, {0, 0, 800, 1731}};
  OrientedPlacement placement;
  placement.anchor = {0, 1};
  placement.position = {150, -20};
  placement.uprightAnchor = Vector2{0, 1};
  placement.uprightPosition = Vector2{20, -150};
  platform::ui::RectValues v;
  v.anchoredPosition = {170, -20};  // an animation moved it 20 units right
  placement.DriveSelf(wide, v);
  EXPECT_EQ(v.anchoredPosition.x, 170);
  placement.DriveSelf(upright, v);
  EXPECT_EQ(v.anchoredPosition.x, 40);
  EXPECT_EQ(v.anchoredPosition.y, -150);
}

// A row pinned to its parent's top left that does not fit before the far edge (less its margin)
// closes its gaps down to minSpacing, then shrinks its buttons, never below kMinTouchTarget,
// then wraps at full size into lines of even counts, the first on top.
TEST_F(ScreenWidgetsTest, ARowThatDoesNotFitClosesItsGapsThenShrinksThenWraps) {
  struct Case {
    int width;  // of the screen; the row starts 100 units in, so its room is width - 116
    float size, gap;
    size_t lines;
  };
  const Case cases[] = {
      {1100, 112, 24, 1},                            // 7 x 112 + 6 x 24 = 928 fits
      {986, 112, (870 - 784) / 6.0f, 1},             // the gaps close up
      {866, (750 - 72) / 7.0f, 12, 1},               // the buttons shrink, not below 96
      {716, 112, 24, 2},                             // 96 would not fit: four and three
      {216, 112, 24, 7},                             // one a line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("screen width " + std::to_string(c.width));
    engine_.Resize(c.width, 800);
    platform::ui::Canvas* canvas = platform::ui::CreateCanvas("Rows");
    canvas->scaleMode = platform::ui::CanvasScaleMode::ConstantPixelSize;
    canvas->scaleFactor = 1;
    platform::GameObject* row = platform::ui::CreateUiObject("Row", &canvas->gameObject());
    auto* rt = row->GetComponent<platform::ui::RectTransform>();
    rt->anchorMin = rt->anchorMax = rt->pivot = {0, 1};
    rt->anchoredPosition = {100, -20};
    row->AddComponent<OrientedRow>()->spacing = 24;
    std::vector<platform::ui::RectTransform*> buttons;
    for (int i = 0; i < 7; ++i) {
      platform::GameObject* b = platform::ui::CreateUiObject("B" + std::to_string(i), row);
      buttons.push_back(b->GetComponent<platform::ui::RectTransform>());
      buttons.back()->sizeDelta = {112, 112};
    }
    platform::ui::UiSystem& ui = platform::ui::UiSystem::Of(engine_);
    ui.LayoutNow();
    std::vector<Rect> placed;
    std::set<float> tops;
    for (auto* b : buttons) {
      placed.push_back(ui.PlacementOf(*b).ScreenBounds());
      tops.insert(placed.back().y + placed.back().h);
    }
    EXPECT_NEAR(placed[0].w, c.size, 0.01f);
    EXPECT_NEAR(placed[0].h, c.size, 0.01f);
    EXPECT_EQ(tops.size(), c.lines);
    EXPECT_NEAR(*tops.rbegin(), 800 - 20, 0.01f);  // the first line at the row's place
    EXPECT_NEAR(placed[0].x, 100, 0.01f);
    if (c.lines < 7) {
      EXPECT_NEAR(placed[1].x - (placed[0].x + placed[0].w), c.gap, 0.01f);
      for (const Rect& r : placed) EXPECT_LE(r.x + r.w, c.width - 16 + 0.01f);
    }
    platform::GameObject::Destroy(&canvas->gameObject());
    engine_.Step(1.0 / 60);
  }
}

}  // namespace
}  // namespace plimsy
