// The RGBA to yuv420p conversion of the movies: BT.709 limited-range values, only the changed
// parts converted again with the same result as a whole conversion, and thin strokes that
// come back closer to their picture than with the standard luma.
#include "export/yuv420_converter.h"

#include <gtest/gtest.h>

#include <vector>

#include "export/offscreen_drawing.h"
#include "export_fixtures.h"
#include "movie_checks.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace plimsy {
namespace {

struct Planes {
  Planes(int w, int h)
      : width(w),
        height(h),
        y(static_cast<size_t>(w) * h),
        u(static_cast<size_t>((w + 1) / 2) * ((h + 1) / 2)),
        v(u.size()) {}
  Yuv420Planes View() {
    return {{y.data(), u.data(), v.data()}, {width, (width + 1) / 2, (width + 1) / 2}};
  }
  bool operator==(const Planes& o) const { return y == o.y && u == o.u && v == o.v; }
  int width, height;
  std::vector<uint8_t> y, u, v;
};

// The planes back to RGBA as a player shows them (chroma interpolated).
platform::Image ToRgba(Planes& p) {
  SwsContext* sws = sws_getContext(
      p.width, p.height, AV_PIX_FMT_YUV420P, p.width, p.height, AV_PIX_FMT_RGBA,
      SWS_BICUBIC | SWS_FULL_CHR_H_INT | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
  sws_setColorspaceDetails(sws, sws_getCoefficients(SWS_CS_ITU709), 0,
                           sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
  platform::Image out(p.width, p.height);
  const uint8_t* src[3] = {p.y.data(), p.u.data(), p.v.data()};
  int srcStride[3] = {p.width, (p.width + 1) / 2, (p.width + 1) / 2};
  uint8_t* dst[1] = {out.rgba.data()};
  int dstStride[1] = {p.width * 4};
  sws_scale(sws, src, srcStride, 0, p.height, dst, dstStride);
  sws_freeContext(sws);
  return out;
}

TEST(Yuv420Converter, FlatColoursGetTheirBt709LimitedRangeValues) {
  struct Case {
    Color colour;
    int y, u, v;
  };
  const Case cases[] = {
      {{1, 1, 1, 1}, 235, 128, 128}, {{0, 0, 0, 1}, 16, 128, 128}, {{1, 0, 0, 1}, 63, 102, 240},
      {{0, 1, 0, 1}, 173, 42, 26},   {{0, 0, 1, 1}, 32, 240, 118},
  };
  for (const Case& c : cases) {
    platform::Image image(6, 4, c.colour);
    Planes planes(6, 4);
    Yuv420Converter converter;
    converter.Convert(image, planes.View());
    for (uint8_t y : planes.y) EXPECT_NEAR(y, c.y, 1);
    for (uint8_t u : planes.u) EXPECT_NEAR(u, c.u, 1);
    for (uint8_t v : planes.v) EXPECT_NEAR(v, c.v, 1);
  }
}

TEST(Yuv420Converter, ConvertingOnlyWhatChangedGivesTheWholeConversion) {
  for (auto [w, h] : std::vector<std::pair<int, int>>{{64, 40}, {37, 23}, {1, 1}, {2, 7}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    platform::Image image(w, h, Color{0.9f, 0.95f, 0.85f, 1});
    Planes incremental(w, h);
    Yuv420Converter ongoing;
    uint32_t seed = 12345;
    auto next = [&seed](int range) {
      seed = seed * 1664525u + 1013904223u;
      return static_cast<int>((seed >> 8) % static_cast<uint32_t>(range));
    };
    for (int frame = 0; frame < 40; ++frame) {
      // A small change somewhere: a few pixels, a short run, once in a while nothing at all.
      int changes = frame % 7 == 3 ? 0 : 1 + next(4);
      for (int i = 0; i < changes; ++i) {
        int x0 = next(w), y0 = next(h), len = 1 + next(5);
        for (int x = x0; x < std::min(w, x0 + len); ++x) {
          uint8_t* p = &image.rgba[(static_cast<size_t>(y0) * w + x) * 4];
          p[0] = static_cast<uint8_t>(next(256)), p[1] = static_cast<uint8_t>(next(256));
          p[2] = static_cast<uint8_t>(next(256));
        }
      }
      ongoing.Convert(image, incremental.View());
      Planes whole(w, h);
      Yuv420Converter fresh;
      fresh.Convert(image, whole.View());
      ASSERT_TRUE(incremental == whole) << "frame " << frame;
    }
  }
}

TEST(Yuv420Converter, ThinStrokesComeBackCloserThanWithTheStandardLuma) {
  testing::TempDir dir;
  std::string path = testing::MakeDrawing(dir);
  std::string error;
  auto drawing = OffscreenDrawing::Open(path, 640, 400, error);
  ASSERT_TRUE(drawing) << error;
  platform::Image picture;
  ASSERT_TRUE(drawing->DrawAndCapture(picture));

  Planes ours(640, 400), standard(640, 400);
  Yuv420Converter converter;
  converter.Convert(picture, ours.View());
  SwsContext* sws = sws_getContext(640, 400, AV_PIX_FMT_RGBA, 640, 400, AV_PIX_FMT_YUV420P,
                                   SWS_BILINEAR, nullptr, nullptr, nullptr);
  sws_setColorspaceDetails(sws, sws_getCoefficients(SWS_CS_ITU709), 1,
                           sws_getCoefficients(SWS_CS_ITU709), 0, 0, 1 << 16, 1 << 16);
  const uint8_t* src[1] = {picture.rgba.data()};
  int srcStride[1] = {640 * 4};
  uint8_t* dst[3] = {standard.y.data(), standard.u.data(), standard.v.data()};
  int dstStride[3] = {640, 320, 320};
  sws_scale(sws, src, srcStride, 0, 400, dst, dstStride);
  sws_freeContext(sws);

  double oursPsnr = testing::Psnr(ToRgba(ours), picture);
  double standardPsnr = testing::Psnr(ToRgba(standard), picture);
  EXPECT_GT(oursPsnr, standardPsnr + 0.5) << oursPsnr << " vs " << standardPsnr;
}

}  // namespace
}  // namespace plimsy
