// The element words every screen is built from: where an element lands on the screen, and
// what each graphic word sets (and leaves as the toolkit has it).
#include "ui/ui_elements.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/engine.h"
#include "ui/ui.h"

namespace plimsy::platform::ui {
namespace {

// A 400 x 300 screen with one canvas at scale 1.
class ElementsTest : public ::testing::Test {
 protected:
  // With a constant pixel size the screen's size has no say in the scale, so the rectangles
  // expected below can be worked out directly in pixels.
  ElementsTest() {
    canvas = CreateCanvas();
    canvas->scaleMode = CanvasScaleMode::ConstantPixelSize;
  }
  GameObject* root() { return &canvas->gameObject(); }

  // Declared before the canvas, and so built first: the constructor's body already needs an engine
  // to create the canvas in.
  HeadlessEngine engine{400, 300, false};
  Canvas* canvas = nullptr;
};

TEST_F(ElementsTest, ElementsLandWhereTheirPlaceSays) {
  struct Case {
    const char* what;
    Place place;
    Rect screen;  // x, y from the bottom-left corner, w, h
  };
  // An edge is the anchor plus the position less the pivot's share of the size. Centred: 200 - 50
  // = 150 and 150 - 25 = 125. In the corner: 400 - 10 - 40 = 350 and 300 - 10 - 40 = 250. Between
  // spread anchors the size is added to the parent's, so -20 leaves 400 - 20 = 380 with 10 on each
  // side.
  const Case cases[] = {
      {"centred", {.size = {100, 50}}, {150, 125, 100, 50}},
      {"moved from the centre", {.position = {20, -10}, .size = {100, 50}}, {170, 115, 100, 50}},
      {"in the top-right corner",
       {{1, 1}, {1, 1}, {1, 1}, {-10, -10}, {40, 40}},
       {350, 250, 40, 40}},
      {"stretched", kStretch, {0, 0, 400, 300}},
      {"stretched less a margin",
       {{0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {-20, -20}},
       {10, 10, 380, 280}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject* o = Element(root(), c.what, c.place);
    EXPECT_EQ(o->name(), c.what);
    EXPECT_EQ(o->parent(), root());
    const Rect r = RectOf(o)->ScreenRect();
    EXPECT_NEAR(r.x, c.screen.x, 0.01f);
    EXPECT_NEAR(r.y, c.screen.y, 0.01f);
    EXPECT_NEAR(r.w, c.screen.w, 0.01f);
    EXPECT_NEAR(r.h, c.screen.h, 0.01f);
  }
  GameObject* pinned = Element(root(), "pinned", {.size = {60, 30}});
  // Anchor and pivot both go to the bottom-left corner, so the position (5, 7) is the box's own
  // bottom-left corner.
  Pin(pinned, {0, 0}, {0, 0}, {5, 7});
  const Rect r = RectOf(pinned)->ScreenRect();
  EXPECT_NEAR(r.x, 5, 0.01f);
  EXPECT_NEAR(r.y, 7, 0.01f);
  EXPECT_NEAR(r.w, 60, 0.01f) << "pinning keeps the size";
  const Rect whole = RectOf(Stretched(root(), "whole"))->ScreenRect();
  EXPECT_NEAR(whole.w, 400, 0.01f);
  EXPECT_NEAR(whole.h, 300, 0.01f);
}

TEST_F(ElementsTest, EachGraphicWordSetsItsLookAndTheTouchesItTakes) {
  // Colour, corner radius, shadow colour, blur and offset, in that order; the values differ so
  // that two swapped fields would show.
  const PanelLook look{{0.2f, 0.4f, 0.6f, 1}, 12, {0, 0, 0, 0.5f}, 9, {0, -3}};
  Image* panel = RoundedPanel(Stretched(root(), "panel"), look);
  EXPECT_FLOAT_EQ(panel->color.g, 0.4f);
  EXPECT_FLOAT_EQ(panel->cornerRadius, 12);
  EXPECT_FLOAT_EQ(panel->shadowColor.a, 0.5f);
  EXPECT_FLOAT_EQ(panel->shadowBlur, 9);
  EXPECT_FLOAT_EQ(panel->shadowOffset.y, -3);
  EXPECT_TRUE(panel->raycastTarget) << "a panel takes the touches on it";

  Image* picture = Picture(Stretched(root(), "picture"), nullptr);
  EXPECT_TRUE(picture->preserveAspect);
  EXPECT_TRUE(picture->raycastTarget);
  // Set up like the picture above, but a touch on it has to reach whatever lies behind it.
  Image* decoration = Decoration(Stretched(root(), "decoration"), nullptr);
  EXPECT_TRUE(decoration->preserveAspect);
  EXPECT_FALSE(decoration->raycastTarget);

  Text* words = Words(Stretched(root(), "words"), "Hello", 30, {1, 0, 0, 1}, FontStyle::Bold);
  EXPECT_EQ(words->text, "Hello");
  EXPECT_EQ(words->fontSize, 30);
  EXPECT_EQ(words->fontStyle, FontStyle::Bold);
  EXPECT_EQ(words->alignment, TextAnchor::MiddleCenter);
  EXPECT_FALSE(words->raycastTarget) << "words never take a touch from the control under them";

  Button* button = PictureButton(root(), "go", nullptr, 120, {0.5f, 0.5f, 0.5f, 1});
  EXPECT_EQ(button->gameObject().name(), "go");
  // The button must tint the image on its own object, or a press would show no change.
  EXPECT_EQ(button->targetGraphic.Get(), button->gameObject().GetComponent<Image>());
  EXPECT_FLOAT_EQ(button->colors.pressedColor.r, 0.5f);
  // The 120 passed in is the width on the screen; without a picture it still holds.
  EXPECT_NEAR(RectOf(&button->gameObject())->ScreenRect().w, 120, 0.01f);
}

}  // namespace
}  // namespace plimsy::platform::ui
