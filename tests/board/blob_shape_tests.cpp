// A Blob stroke that crosses itself (an open wave, whose outline closes back across it) is
// filled with its own colour only: measured from rendered pixels, drawn live point by point
// (the growing shape is filled again only where it changed) and opened whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "board/scene_support.h"
#include "platform/camera.h"
#include "platform/images.h"

namespace plimsy {
namespace {

constexpr int kWidth = 640, kHeight = 400;  // 40 pixels per world unit
constexpr float kPixelsPerUnit = kHeight / 10.0f;

// Waves that cross the line from their end back to their start, once and several times.
std::vector<Vector3> Wave(float periods, float left) {
  std::vector<Vector3> out;
  for (int i = 0; i <= 60; ++i) {
    float t = static_cast<float>(i) / 60;
    out.push_back({left + 5.5f * t, 1.2f * std::sin(t * periods * 6.2832f), 0});
  }
  return out;
}

TEST(BlobShapes, ASelfCrossingWaveIsFilledWithItsOwnColourOnly) {
  struct Case {
    float periods;
    Color colour;
  };
  const std::vector<Case> cases = {{1.5f, {1, 0.9f, 0, 1}}, {2.5f, {0, 0.75f, 0.9f, 1}}};
  for (bool live : {true, false}) {
    testing::ShippedScene s(kWidth, kHeight);
    std::vector<std::shared_ptr<Command>> list{testing::ReadPage(1)};
    for (size_t k = 0; k < cases.size(); ++k) {
      std::vector<Vector3> wave = Wave(cases[k].periods, k == 0 ? -7.5f : 0.5f);
      auto id = static_cast<int32_t>(2 + 100 * k);
      auto stroke = std::make_shared<StrokeCommand>(id, "Blob", id, cases[k].colour, wave[0], 0.5f);
      if (live) {
        s.scene->factory->SelectDrawerForDrawing("Blob");
        BrushDrawerBase* drawer = s.Drawer("Blob");
        ASSERT_NE(drawer, nullptr);
        drawer->ProccessStroke(stroke);
        for (size_t i = 1; i < wave.size(); ++i) {
          ProccessPointCommand point(stroke, wave[i], 0.3f, 0.5f);
          drawer->ProccessPoint(point);
          s.engine.StepFrames(1);
        }
      } else {
        list.push_back(stroke);
        for (size_t i = 1; i < wave.size(); ++i)
          list.push_back(testing::ReadPoint(stroke, wave[i]));
      }
    }
    if (!live) s.Open(list);
    s.engine.StepFrames(2);
    platform::Image image;
    ASSERT_TRUE(s.engine.mainCamera().CaptureScreen(image));
    // Every pixel over the waves is the page, the fill (its pattern a little darker than the
    // colour) or the outline (darker still): never near black.
    for (size_t k = 0; k < cases.size(); ++k) {
      SCOPED_TRACE(std::string(live ? "live, " : "opened, ") + std::to_string(k));
      float brightest = std::max({cases[k].colour.r, cases[k].colour.g, cases[k].colour.b});
      int x0 = static_cast<int>(kWidth / 2 + (k == 0 ? -7.5f : 0.5f) * kPixelsPerUnit);
      int x1 = x0 + static_cast<int>(5.5f * kPixelsPerUnit);
      int y0 = static_cast<int>(kHeight / 2 - 1.6f * kPixelsPerUnit);
      int y1 = static_cast<int>(kHeight / 2 + 1.6f * kPixelsPerUnit);
      int dark = 0, changed = 0;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
          Color p = image.GetPixel(x, y);
          float m = std::max({p.r, p.g, p.b});
          if (m < 0.5f * brightest) ++dark;
          if (std::fabs(p.r - cases[k].colour.r) < 0.1f &&
              std::fabs(p.g - cases[k].colour.g) < 0.1f &&
              std::fabs(p.b - cases[k].colour.b) < 0.1f)
            ++changed;
        }
      EXPECT_EQ(dark, 0);
      EXPECT_GT(changed, 2000);  // the wave is filled
    }
  }
}

}  // namespace
}  // namespace plimsy
