// The UI's layout arithmetic without a scene or a renderer: placements, canvas scaling and fill
// geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "ui/ui.h"

namespace plimsy::platform::ui {
namespace {

// Allows a thousandth of a pixel for float rounding. The label names the case, since callers run
// this in a loop.
void ExpectRect(const Rect& expected, const Rect& actual, const std::string& label) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3f) << label;
  EXPECT_NEAR(actual.y, expected.y, 1e-3f) << label;
  EXPECT_NEAR(actual.w, expected.w, 1e-3f) << label;
  EXPECT_NEAR(actual.h, expected.h, 1e-3f) << label;
}

TEST(UiLayout, AnchoredRectanglesWithPivotsLandWhereTheirValuesSay) {
  struct Case {
    const char* name;
    RectValues values;
    Vector3 scale;
    Rect screen;  // expected bounds on a 400 x 300 screen at scale 1
  };
  // Values are anchor min, anchor max, pivot, position and size. The off-centre pivot: the anchor
  // is at (200, 150), a quarter of 100 lies left of it and three quarters below, giving 200 - 25 =
  // 175 and 150 - 75 = 75. The corner-pivot bar: its width is 400 - 20 = 380 and its left edge
  // sits at 10, which leaves 10 on the right as well. Scale about the centred pivot: 100 shrinks
  // to 50, so the box starts at 200 - 25 = 175 and 150 - 25 = 125.
  const Case cases[] = {
      {"defaults: a 100 x 100 box at the centre", {}, {1, 1, 1}, {150, 100, 100, 100}},
      {"bottom-left corner, pivot at its own corner",
       {{0, 0}, {0, 0}, {0, 0}, {10, 20}, {50, 40}},
       {1, 1, 1},
       {10, 20, 50, 40}},
      {"top-right corner, pivot at its own top-right",
       {{1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 50}},
       {1, 1, 1},
       {290, 240, 100, 50}},
      {"stretched with margins",
       {{0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {-20, -40}},
       {1, 1, 1},
       {10, 20, 380, 260}},
      {"a stretched bar with a corner pivot keeps its margins",
       {{0, 0}, {1, 0}, {0, 0}, {10, 0}, {-20, 30}},
       {1, 1, 1},
       {10, 0, 380, 30}},
      {"a bar along the top edge",
       {{0, 1}, {1, 1}, {0.5f, 1}, {0, -5}, {0, 30}},
       {1, 1, 1},
       {0, 265, 400, 30}},
      {"an off-centre pivot moves the box around its anchor",
       {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.25f, 0.75f}, {}, {100, 100}},
       {1, 1, 1},
       {175, 75, 100, 100}},
      {"local scale grows the box about its pivot",
       {{0, 0}, {0, 0}, {0, 0}, {10, 10}, {50, 50}},
       {2, 2, 1},
       {10, 10, 100, 100}},
      {"scale about a centred pivot",
       {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {100, 100}},
       {0.5f, 0.5f, 1},
       {175, 125, 50, 50}},
  };
  UiPlacement screen = PlaceCanvas(400, 300, 1);
  for (const Case& c : cases) {
    TransformData t;
    t.localScale = c.scale;
    ExpectRect(c.screen, PlaceInParent(screen, c.values, t).ScreenBounds(), c.name);
  }
}

TEST(UiLayout, ACanvasScaleFactorScalesEveryChildAndItsOffsets) {
  // The canvas's own rectangle is in canvas units, 800 / 2 by 600 / 2, and children are laid out
  // in those units before scaling.
  UiPlacement canvas = PlaceCanvas(800, 600, 2);
  EXPECT_FLOAT_EQ(canvas.rect.w, 400);
  EXPECT_FLOAT_EQ(canvas.rect.h, 300);
  RectValues corner{{1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 50}};
  // In canvas units the box starts at 400 - 10 - 100 = 290 and 300 - 10 - 50 = 240. The factor of
  // 2 then applies to offsets and size alike: 580, 480, 200 x 100.
  ExpectRect({580, 480, 200, 100}, PlaceInParent(canvas, corner, {}).ScreenBounds(), "corner");
}

TEST(UiLayout, NestedElementsArePlacedInTheirParentsRectangle) {
  UiPlacement screen = PlaceCanvas(400, 300, 1);
  // A panel covering the right half, and a box at the panel's bottom-left corner.
  UiPlacement panel = PlaceInParent(screen, {{0.5f, 0}, {1, 1}, {0.5f, 0.5f}, {}, {}}, {});
  UiPlacement box = PlaceInParent(panel, {{0, 0}, {0, 0}, {0, 0}, {5, 5}, {20, 10}}, {});
  ExpectRect({200, 0, 200, 300}, panel.ScreenBounds(), "panel");
  ExpectRect({205, 5, 20, 10}, box.ScreenBounds(), "box");
  // The panel is 200 x 300 with its pivot in the middle, so its bottom-left corner is (-100, -150)
  // from there; adding the box's (5, 5) gives (-95, -145).
  EXPECT_NEAR(box.localPosition.x, -95, 1e-3f);  // relative to the panel's centre pivot
  EXPECT_NEAR(box.localPosition.y, -145, 1e-3f);
}

TEST(UiLayout, ContainsTestsTheRotatedRectangleNotItsBounds) {
  UiPlacement screen = PlaceCanvas(400, 300, 1);
  TransformData t;
  t.localRotationZ = 45;
  UiPlacement diamond = PlaceInParent(screen, {}, t);  // 100 x 100 at the centre, turned
  EXPECT_TRUE(diamond.Contains({200, 150}));
  // The turned square's corners reach 100 / sqrt(2), about 70.7, from the centre. This point is 65
  // above it: past the unturned edge at 50, still inside the corner.
  EXPECT_TRUE(diamond.Contains({200, 215}));   // along the diagonal, past the unturned edge
  // 45 left and 45 down add up to 90, more than the 70.7 at which the turned edge runs, so a test
  // against the bounds would wrongly accept it.
  EXPECT_FALSE(diamond.Contains({155, 105}));  // inside the unturned box's corner only
  Rect bounds = diamond.ScreenBounds();
  EXPECT_NEAR(bounds.w, 100 * std::sqrt(2.0f), 1e-3f);
}

TEST(UiLayout, ACollapsedElementContainsNothing) {
  UiPlacement screen = PlaceCanvas(400, 300, 1);
  TransformData flat;
  // A zero x scale squeezes the box to a line, and a screen point can no longer be taken back to
  // one local point; the answer must still be a plain no.
  flat.localScale = {0, 1, 1};
  EXPECT_FALSE(PlaceInParent(screen, {}, flat).Contains({200, 150}));
  // With both anchors on one point the size is the width itself, here -10. The point tested is the
  // box's own pivot, which a box of positive size would contain.
  RectValues negative{{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {-10, 10}};
  EXPECT_FALSE(PlaceInParent(screen, negative, {}).Contains({200, 150}));
}

TEST(UiLayout, CanvasScaleFollowsTheScreenAgainstTheReferenceResolution) {
  struct Case {
    CanvasScaleMode mode;
    float match;
    int width, height;
    float expected;
  };
  // Match 0 follows the width alone and 1 the height alone. Between them the ratios are blended as
  // powers: 2560 x 800 has ratios 2 and 1, so a match of 0.5 gives 2^0.5 x 1^0.5 = 1.414, where a
  // plain average would give 1.5.
  const Case cases[] = {
      {CanvasScaleMode::ScaleWithScreenSize, 0, 1280, 800, 1},
      {CanvasScaleMode::ScaleWithScreenSize, 0, 2560, 1600, 2},
      {CanvasScaleMode::ScaleWithScreenSize, 0, 640, 800, 0.5f},
      {CanvasScaleMode::ScaleWithScreenSize, 1, 640, 800, 1},
      {CanvasScaleMode::ScaleWithScreenSize, 1, 1280, 1600, 2},
      {CanvasScaleMode::ScaleWithScreenSize, 0.5f, 2560, 800, std::sqrt(2.0f)},
      {CanvasScaleMode::ConstantPixelSize, 0, 2560, 1600, 1.5f},
  };
  HeadlessEngine engine;  // components need an engine to exist in
  for (const Case& c : cases) {
    Canvas canvas;
    canvas.scaleMode = c.mode;
    // No screen-size case expects 1.5, so this factor leaking into that mode would be noticed.
    canvas.scaleFactor = 1.5f;
    canvas.referenceResolution = {1280, 800};
    canvas.matchWidthOrHeight = c.match;
    EXPECT_NEAR(canvas.ScaleFactorFor(c.width, c.height), c.expected, 1e-5f)
        << c.width << "x" << c.height << " match " << c.match;
  }
}

// ---- Fill geometry ----

float TriangleArea(Vector2 a, Vector2 b, Vector2 c) {
  // Half the cross product of two edges; the absolute value makes the winding irrelevant.
  return 0.5f * std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
}

// A point lies in a triangle when the three triangles it forms with the sides add up to the whole.
// For (0,0), (1,0), (0,1) with area 0.5, the point (1, 1) gives 0.5 three times, 1.5 in all, so it
// is outside. Points on an edge count as covered, and an empty list covers nothing.
bool Covers(const std::vector<Vector2>& tris, Vector2 p) {
  for (size_t i = 0; i + 2 < tris.size(); i += 3) {
    float whole = TriangleArea(tris[i], tris[i + 1], tris[i + 2]);
    float parts = TriangleArea(p, tris[i + 1], tris[i + 2]) +
                  TriangleArea(tris[i], p, tris[i + 2]) + TriangleArea(tris[i], tris[i + 1], p);
    if (std::fabs(parts - whole) < 1e-5f) return true;
  }
  return false;
}

TEST(UiFill, FillsCoverTheRightPartOfTheSquare) {
  struct Case {
    const char* name;
    FillMethod method;
    int origin;
    float amount;
    bool clockwise;
    float area;
    // Points in the unit square with y upwards, kept clear of the cut's edges because Covers
    // accepts points on them.
    std::vector<Vector2> inside, outside;
  };
  // The radial amounts are multiples of an eighth, whose cuts run through a corner or a side's
  // middle, so the share of the angle and of the area agree. The eighth from the left, clockwise,
  // is the triangle (0.5, 0.5), (0, 0.5), (0, 1) with area 0.5 x 0.5 x 0.5 = 0.125.
  const Case cases[] = {
      {"radial quarter from the top, clockwise",
       FillMethod::Radial360,
       FillOrigin::RadialTop,
       0.25f,
       true,
       0.25f,
       {{0.75f, 0.75f}},
       {{0.25f, 0.75f}, {0.75f, 0.25f}}},
      {"radial quarter from the top, anticlockwise",
       FillMethod::Radial360,
       FillOrigin::RadialTop,
       0.25f,
       false,
       0.25f,
       {{0.25f, 0.75f}},
       {{0.75f, 0.75f}}},
      {"radial half from the bottom, clockwise",
       FillMethod::Radial360,
       FillOrigin::RadialBottom,
       0.5f,
       true,
       0.5f,
       {{0.25f, 0.5f}, {0.1f, 0.9f}},
       {{0.75f, 0.5f}}},
      {"radial three quarters from the right, anticlockwise",
       FillMethod::Radial360,
       FillOrigin::RadialRight,
       0.75f,
       false,
       0.75f,
       {{0.25f, 0.25f}, {0.75f, 0.75f}},
       {{0.75f, 0.25f}}},
      {"radial eighth from the left, clockwise",
       FillMethod::Radial360,
       FillOrigin::RadialLeft,
       0.125f,
       true,
       0.125f,
       {{0.1f, 0.6f}},
       {{0.1f, 0.4f}, {0.6f, 0.9f}}},
      {"radial full",
       FillMethod::Radial360,
       FillOrigin::RadialLeft,
       1,
       true,
       1,
       {{0.01f, 0.01f}, {0.99f, 0.99f}},
       {}},
      {"radial empty",
       FillMethod::Radial360,
       FillOrigin::RadialTop,
       0,
       true,
       0,
       {},
       {{0.5f, 0.9f}}},
      {"horizontal from the left",
       FillMethod::Horizontal,
       FillOrigin::Left,
       0.3f,
       true,
       0.3f,
       {{0.1f, 0.5f}},
       {{0.5f, 0.5f}}},
      {"horizontal from the right",
       FillMethod::Horizontal,
       FillOrigin::Right,
       0.3f,
       true,
       0.3f,
       {{0.9f, 0.5f}},
       {{0.5f, 0.5f}}},
      {"vertical from the top",
       FillMethod::Vertical,
       FillOrigin::Top,
       0.5f,
       true,
       0.5f,
       {{0.5f, 0.75f}},
       {{0.5f, 0.25f}}},
      {"amounts above one are clamped",
       FillMethod::Vertical,
       FillOrigin::Bottom,
       3,
       true,
       1,
       {{0.5f, 0.99f}},
       {}},
  };
  for (const Case& c : cases) {
    std::vector<Vector2> tris = FillTriangles(c.method, c.origin, c.amount, c.clockwise);
    // Fatal, because the loop below reads three points at a time and would run past the end of an
    // incomplete triangle.
    ASSERT_EQ(tris.size() % 3, 0u) << c.name;
    float area = 0;
    for (size_t i = 0; i < tris.size(); i += 3) {
      float a = TriangleArea(tris[i], tris[i + 1], tris[i + 2]);
      EXPECT_GT(a, 1e-6f) << c.name << ": a triangle without area";
      area += a;
    }
    // Overlapping triangles are counted twice here and gaps not at all, so the sum checks the
    // tiling as well as the amount.
    EXPECT_NEAR(area, c.area, 1e-4f) << c.name;
    for (Vector2 p : c.inside) EXPECT_TRUE(Covers(tris, p)) << c.name << " " << ToText(p);
    for (Vector2 p : c.outside) EXPECT_FALSE(Covers(tris, p)) << c.name << " " << ToText(p);
  }
}

TEST(UiFill, ARadialFillGrowsWithTheAmountAndStaysInsideTheSquare) {
  float previous = 0;
  // Each step adds a fortieth. The direction alternates with the step, yet the area must still
  // grow, since both directions are mirror images about the bottom's middle.
  for (int step = 1; step <= 40; ++step) {
    float amount = static_cast<float>(step) / 40;
    std::vector<Vector2> tris =
        FillTriangles(FillMethod::Radial360, FillOrigin::RadialBottom, amount, step % 2 == 0);
    float area = 0;
    for (size_t i = 0; i < tris.size(); i += 3) {
      area += TriangleArea(tris[i], tris[i + 1], tris[i + 2]);
      for (size_t k = i; k < i + 3; ++k) {
        EXPECT_GE(tris[k].x, -1e-6f);
        EXPECT_LE(tris[k].x, 1 + 1e-6f);
        EXPECT_GE(tris[k].y, -1e-6f);
        EXPECT_LE(tris[k].y, 1 + 1e-6f);
      }
    }
    // Strictly greater: the first step must already cover something, and no later step may stand
    // still.
    EXPECT_GT(area, previous) << "amount " << amount;
    previous = area;
  }
  EXPECT_NEAR(previous, 1, 1e-5f);
}

}  // namespace
}  // namespace plimsy::platform::ui
