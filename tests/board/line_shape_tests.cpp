// The shipped line brushes draw what the finger drew, measured from rendered pixels of opened
// drawings: no speck stands out at the inside of a quick zigzag's bends, and a circle is as
// wide where it closes as anywhere else.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "board/scene_support.h"
#include "platform/camera.h"
#include "platform/images.h"

namespace plimsy {
namespace {

constexpr int kWidth = 1280, kHeight = 800;  // 80 pixels per world unit
constexpr float kPixelsPerUnit = kHeight / 10.0f;
const Color kPage{0.88f, 0.95f, 1, 1};

struct Pixel {
  float x, y;
};
Pixel ToPixel(Vector3 p) {
  return {kWidth / 2.0f + p.x * kPixelsPerUnit, kHeight / 2.0f - p.y * kPixelsPerUnit};
}

platform::Image Open(testing::ShippedScene& s, const std::string& brush, Color colour,
                     const std::vector<Vector3>& points) {
  std::vector<std::shared_ptr<Command>> list{std::make_shared<PageCommand>(1, kPage, std::nullopt)};
  auto stroke = std::make_shared<StrokeCommand>(2, brush, 2, colour, points[0], 0.5f);
  list.push_back(stroke);
  for (size_t i = 1; i < points.size(); ++i) list.push_back(testing::ReadPoint(stroke, points[i]));
  s.Open(list);
  s.engine.StepFrames(2);
  platform::Image image;
  EXPECT_TRUE(s.engine.mainCamera().CaptureScreen(image));
  return image;
}

// How much of the stroke colour a pixel shows over the page (0 to 1, along page -> colour).
float Coverage(Color pixel, Color colour) {
  float dr = colour.r - kPage.r, dg = colour.g - kPage.g, db = colour.b - kPage.b;
  return ((pixel.r - kPage.r) * dr + (pixel.g - kPage.g) * dg + (pixel.b - kPage.b) * db) /
         (dr * dr + dg * dg + db * db);
}

TEST(LineShapes, NoSpeckStandsOutAtTheInsideOfAQuickZigzagsBends) {
  testing::ShippedScene s(kWidth, kHeight);
  struct Case {
    const char* brush;
    Color colour;
  };
  for (Case c : {Case{"Marker", {1, 0.9f, 0, 1}}, Case{"Marker", {1, 0.35f, 0.7f, 1}},
                 Case{"Marker", {0, 0.75f, 0.9f, 1}}}) {
    SCOPED_TRACE(std::string(c.brush) + " " + std::to_string(c.colour.g));
    std::vector<Vector3> zigzag;
    for (int i = 0; i < 7; ++i)
      zigzag.push_back({-7.5f + 0.9f * static_cast<float>(i), i % 2 ? 3.1f : 4.0f, 0});
    platform::Image image = Open(s, c.brush, c.colour, zigzag);
    // A fringe falls off smoothly: no pixel shows much more of the colour than the two on
    // either side of it, across or along.
    float worst = 0;
    int wx = 0, wy = 0;
    Pixel a = ToPixel({-7.9f, 4.4f, 0}), b = ToPixel({-1.7f, 2.7f, 0});
    for (int y = static_cast<int>(a.y); y < static_cast<int>(b.y); ++y)
      for (int x = static_cast<int>(a.x); x < static_cast<int>(b.x); ++x) {
        auto at = [&](int px, int py) { return Coverage(image.GetPixel(px, py), c.colour); };
        float here = at(x, y);
        float spike = std::max(here - 0.5f * (at(x - 1, y) + at(x + 1, y)),
                               here - 0.5f * (at(x, y - 1) + at(x, y + 1)));
        if (spike > worst) worst = spike, wx = x, wy = y;
      }
    EXPECT_LT(worst, 0.12f) << "at " << wx << ", " << wy;
  }
}

// The ring is as wide where the end meets the start as anywhere else: neither a bump (the end
// cap's fringe over the start's) nor a narrowing (a start thinner than the rest). Its width
// along a ray from the centre is measured as the sum of the colour's coverage along the ray,
// which sees a fraction of a pixel.
TEST(LineShapes, ACircleIsAsWideWhereItClosesAsAnywhereElse) {
  testing::ShippedScene s(kWidth, kHeight);
  const float radius = 2;
  const Color colour{0.1f, 0.3f, 0.8f, 1};
  std::vector<Vector3> circle;
  for (int i = 0; i <= 60; ++i) {
    float a = 6.2832f * static_cast<float>(i) / 60;
    circle.push_back({radius * std::cos(a), radius * std::sin(a), 0});
  }
  // The empty page first: its grain is not the stroke's.
  s.Open({std::make_shared<PageCommand>(1, kPage, std::nullopt)});
  s.engine.StepFrames(2);
  platform::Image page;
  ASSERT_TRUE(s.engine.mainCamera().CaptureScreen(page));
  platform::Image image = Open(s, "Marker", colour, circle);
  auto coverage = [&](float x, float y) {
    float u = x / kWidth, v = y / kHeight;
    Color p = image.GetPixelBilinear(u, v), e = page.GetPixelBilinear(u, v);
    float dr = colour.r - e.r, dg = colour.g - e.g, db = colour.b - e.b;
    return Clamp01(((p.r - e.r) * dr + (p.g - e.g) * dg + (p.b - e.b) * db) /
                   (dr * dr + dg * dg + db * db));
  };
  Pixel c = ToPixel({0, 0, 0});
  auto width = [&](float degrees) {  // pixels; the join is at angle 0
    float a = degrees * 3.14159265f / 180;
    const float step = 0.25f;
    float sum = 0;
    for (float r = 0.6f * radius * kPixelsPerUnit; r < 1.4f * radius * kPixelsPerUnit; r += step) {
      float x = c.x + r * std::cos(a), y = c.y - r * std::sin(a);
      sum += coverage(x, y) * step;
    }
    return sum;
  };
  std::vector<float> away;
  for (int d = 40; d <= 320; d += 5) away.push_back(width(static_cast<float>(d)));
  std::sort(away.begin(), away.end());
  const float low = away.front(), high = away.back();
  ASSERT_GT(low, 20);
  for (int d = -12; d <= 12; d += 2) {
    float w = width(static_cast<float>(d));
    EXPECT_LE(w, high + 0.3f) << d << " degrees";
    EXPECT_GE(w, low - 0.3f) << d << " degrees";
  }
}

}  // namespace
}  // namespace plimsy
