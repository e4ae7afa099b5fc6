// The UI's rounded rectangles without a renderer: the pieces of their meshes laid on a pixel
// grid with the corner and edge pictures they come from, and the coverage of their edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ui/rounded_rect_mesh.h"

namespace plimsy::platform::ui {
namespace {

constexpr int kWidth = 400, kHeight = 300;  // the target the shapes are snapped to

// A mesh drawn onto the target: the alpha byte each pixel gets and how many pieces drew it.
struct Raster {
  std::vector<int> alpha = std::vector<int>(kWidth * kHeight, 0);
  std::vector<int> count = std::vector<int>(kWidth * kHeight, 0);
  bool outside = false;  // a piece reached past the target
  int Alpha(int x, int y) const { return alpha[y * kWidth + x]; }
  int Count(int x, int y) const { return count[y * kWidth + x]; }
};

int AlphaByte(const Image& image, int x, int y) {
  return image.rgba[(static_cast<size_t>(y) * image.width + x) * 4 + 3];
}

// Copies `piece` of `picture` (stretched as SDL_RenderCopy does: nearest source pixel).
void Copy(Raster& out, const Image& picture, const RoundedRectPiece& piece) {
  for (int y = 0; y < piece.dst.h; ++y)
    for (int x = 0; x < piece.dst.w; ++x) {
      int tx = piece.dst.x + x, ty = piece.dst.y + y;
      if (tx < 0 || ty < 0 || tx >= kWidth || ty >= kHeight) {
        out.outside = true;
        continue;
      }
      int sx = piece.src.x + x * piece.src.w / piece.dst.w;
      int sy = piece.src.y + y * piece.src.h / piece.dst.h;
      EXPECT_TRUE(sx < picture.width && sy < picture.height) << "outside the picture";
      out.alpha[ty * kWidth + tx] = AlphaByte(picture, sx, sy);
      ++out.count[ty * kWidth + tx];
    }
}

// The mesh on the target in white: its edges from the strip pictures, or (`stretched`) from the
// corner picture's middle row and column, as the renderer does without prepared pictures.
Raster Draw(const RoundedRectMesh& mesh, bool stretched) {
  Raster out;
  const int k = mesh.corner;
  Image corners(2 * k + 1, 2 * k + 1);
  if (k > 0) PaintRoundedCorners(corners, k, mesh.radius, mesh.fade, Color::White());
  for (const RoundedRectPiece& piece : mesh.corners) Copy(out, corners, piece);
  for (const RoundedRectSide& side : mesh.sides) {
    if (stretched) {
      Copy(out, corners, side.stretched);
      continue;
    }
    Image strip(side.stripWidth, side.stripHeight);
    PaintRoundedEdge(strip, side.index, k, mesh.radius, mesh.fade, Color::White());
    for (uint32_t i = 0; i < side.tileCount; ++i) Copy(out, strip, mesh.tiles[side.firstTile + i]);
  }
  for (const PixelBox& fill : mesh.fills)
    Copy(out, Image(1, 1, Color::White()), {{0, 0, 1, 1}, fill});
  return out;
}

// The whole pixels a shape at `screen` covers on the target (y down), before any fade.
PixelBox Snapped(const Rect& screen) {
  int x0 = static_cast<int>(std::lround(screen.x));
  int x1 = static_cast<int>(std::lround(screen.x + screen.w));
  int y0 = static_cast<int>(std::lround(kHeight - screen.y - screen.h));
  int y1 = static_cast<int>(std::lround(kHeight - screen.y));
  return {x0, y0, x1 - x0, y1 - y0};
}

struct Shape {
  const char* name;
  Rect screen;
  float radius, fade;
};

const Shape kShapes[] = {
    {"crisp card", {40, 50, 120, 80}, 20, 0},
    {"odd sizes, fractional place", {10.4f, 20.6f, 37.3f, 21.2f}, 7, 0},
    {"no radius", {30, 30, 50, 40}, 0, 0},
    {"no radius, soft", {30, 30, 50, 40}, 0, 6},
    {"radius past half the side", {60, 60, 30, 20}, 100, 0},
    {"a circle", {100, 100, 41, 41}, 30, 0},
    {"soft shadow, odd fade", {50, 40, 151, 97}, 12, 7},
    {"soft shadow, even fade", {50, 40, 150, 96}, 12, 16},
    {"fade wider than the shape", {150, 150, 20, 14}, 3, 50},
    {"long sides, several strips", {20, 20, 350, 230}, 24, 30},
    {"one pixel", {5, 5, 1, 1}, 4, 0},
};

TEST(RoundedRectMesh, PiecesCoverTheGrownShapeOnceAndNothingElse) {
  for (const Shape& s : kShapes) {
    SCOPED_TRACE(s.name);
    const RoundedRectMesh mesh = MakeRoundedRectMesh(s.screen, s.radius, s.fade, nullptr, kHeight);
    const PixelBox box = Snapped(s.screen);
    // A soft edge reaches half its fade past the edge (no more than half the shape).
    const int grow =
        std::min((static_cast<int>(std::lround(s.fade)) + 1) / 2, std::min(box.w, box.h) / 2);
    const PixelBox grown{box.x - grow, box.y - grow, box.w + 2 * grow, box.h + 2 * grow};
    EXPECT_EQ(mesh.sides.empty(), grow == 0);
    for (bool stretched : {false, true}) {
      const Raster r = Draw(mesh, stretched);
      EXPECT_FALSE(r.outside);
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
          bool inside =
              x >= grown.x && x < grown.x + grown.w && y >= grown.y && y < grown.y + grown.h;
          ASSERT_EQ(r.Count(x, y), inside ? 1 : 0) << x << "," << y << " stretched " << stretched;
        }
    }
  }
}

TEST(RoundedRectMesh, EdgeStripsDrawWhatTheCornerPicturesMiddleStretchedDraws) {
  for (const Shape& s : kShapes) {
    SCOPED_TRACE(s.name);
    const RoundedRectMesh mesh = MakeRoundedRectMesh(s.screen, s.radius, s.fade, nullptr, kHeight);
    EXPECT_EQ(Draw(mesh, false).alpha, Draw(mesh, true).alpha);
  }
}

TEST(RoundedRectMesh, TheShapeIsSymmetricAndSolidInItsMiddle) {
  for (const Shape& s : kShapes) {
    SCOPED_TRACE(s.name);
    const RoundedRectMesh mesh = MakeRoundedRectMesh(s.screen, s.radius, s.fade, nullptr, kHeight);
    const Raster r = Draw(mesh, false);
    int x0 = kWidth, y0 = kHeight, x1 = -1, y1 = -1;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (r.Count(x, y)) {
          x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    ASSERT_LE(x0, x1);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        ASSERT_EQ(r.Alpha(x, y), r.Alpha(x1 - (x - x0), y)) << x << "," << y;
        ASSERT_EQ(r.Alpha(x, y), r.Alpha(x, y1 - (y - y0))) << x << "," << y;
      }
    // Solid in the middle unless the fade is wider than the shape (a faint blur then).
    if (s.fade <= std::min(s.screen.w, s.screen.h) / 2) {
      EXPECT_EQ(r.Alpha((x0 + x1) / 2, (y0 + y1) / 2), 255);
    } else {
      EXPECT_LT(r.Alpha((x0 + x1) / 2, (y0 + y1) / 2), 255);
    }
    // From the middle of each side inwards the coverage never falls.
    const int mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
    for (int y = y0 + 1; y <= my; ++y) EXPECT_GE(r.Alpha(mx, y), r.Alpha(mx, y - 1)) << y;
    for (int x = x0 + 1; x <= mx; ++x) EXPECT_GE(r.Alpha(x, my), r.Alpha(x - 1, my)) << x;
  }
}

TEST(RoundedRectMesh, CornersFollowTheRadiusAndTheFadeIsCentredOnTheEdge) {
  struct Case {
    const char* name;
    Rect screen;
    float radius, fade;
    int cornerAlphaAtMost, cornerAlphaAtLeast;  // the outermost corner pixel of the shape
  };
  const Case cases[] = {
      {"square corners stay square", {40, 40, 60, 30}, 0, 0, 255, 255},
      {"a radius cuts the corner off", {40, 40, 60, 30}, 10, 0, 0, 0},
      {"a radius of one only smooths it", {40, 40, 60, 30}, 1, 0, 230, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RoundedRectMesh mesh = MakeRoundedRectMesh(c.screen, c.radius, c.fade, nullptr, kHeight);
    const Raster r = Draw(mesh, false);
    const PixelBox box = Snapped(c.screen);
    EXPECT_LE(r.Alpha(box.x, box.y), c.cornerAlphaAtMost);
    EXPECT_GE(r.Alpha(box.x, box.y), c.cornerAlphaAtLeast);
    // Crisp straight edges are solid up to the rectangle.
    EXPECT_EQ(r.Alpha(box.x + box.w / 2, box.y), 255);
    EXPECT_EQ(r.Alpha(box.x, box.y + box.h / 2), 255);
  }
  // A stadium's ends are half circles: its middle row is solid to both ends, the row next to
  // its top edge only in the middle.
  {
    const Rect screen{40, 40, 60, 20};
    const Raster r = Draw(MakeRoundedRectMesh(screen, 500, 0, nullptr, kHeight), false);
    const PixelBox box = Snapped(screen);
    EXPECT_GE(r.Alpha(box.x, box.y + box.h / 2), 240);
    EXPECT_EQ(r.Alpha(box.x, box.y), 0);
    EXPECT_LT(r.Alpha(box.x + 2, box.y), 128);
    EXPECT_EQ(r.Alpha(box.x + box.w / 2, box.y), 255);
  }
  // Soft edges fade across the rectangle's edge: under half inside the pixel beyond it, over
  // half in the pixel within it, nothing drawn past half the fade.
  for (int fade : {2, 4, 8, 16}) {
    SCOPED_TRACE(fade);
    const Rect screen{60, 60, 200, 150};
    const Raster r =
        Draw(MakeRoundedRectMesh(screen, 30, static_cast<float>(fade), nullptr, kHeight), false);
    const PixelBox box = Snapped(screen);
    const int mx = box.x + box.w / 2, my = box.y + box.h / 2;
    EXPECT_LT(r.Alpha(mx, box.y - 1), 128);
    EXPECT_GT(r.Alpha(mx, box.y), 128);
    EXPECT_LT(r.Alpha(box.x - 1, my), 128);
    EXPECT_GT(r.Alpha(box.x, my), 128);
    EXPECT_LT(r.Alpha(mx, box.y + box.h), 128);
    EXPECT_GT(r.Alpha(mx, box.y + box.h - 1), 128);
    EXPECT_EQ(r.Count(mx, box.y - fade / 2 - 1), 0);
    EXPECT_EQ(r.Alpha(mx, box.y + fade / 2), 255);
  }
}

TEST(RoundedRectMesh, ACoverLeavesOutOnlyPixelsItHidesSolidly) {
  struct Case {
    Rect shape;
    float radius, blur;
    Vector2 offset;
  };
  // Shadows under cards, as images draw them.
  const Case cases[] = {{{60, 50, 120, 80}, 20, 20, {0, -10}},
                        {{40, 40, 100, 60}, 0, 8, {6, 3}},
                        {{70, 40, 90, 90}, 45, 30, {0, 0}},
                        {{50, 60, 150, 50}, 12, 16, {-4, -6}},
                        {{50, 60, 31, 17}, 5, 3, {0.4f, -0.6f}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape.x);
    const Rect shadow{c.shape.x + c.offset.x, c.shape.y + c.offset.y, c.shape.w, c.shape.h};
    const RoundedRectCover cover{c.shape, c.radius};
    const Raster whole =
        Draw(MakeRoundedRectMesh(shadow, c.radius, c.blur, nullptr, kHeight), false);
    const RoundedRectMesh croppedMesh =
        MakeRoundedRectMesh(shadow, c.radius, c.blur, &cover, kHeight);
    const Raster cropped = Draw(croppedMesh, false);
    EXPECT_EQ(cropped.alpha, Draw(croppedMesh, true).alpha);
    const Raster card = Draw(MakeRoundedRectMesh(c.shape, c.radius, 0, nullptr, kHeight), false);
    int leftOut = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        ASSERT_LE(cropped.Count(x, y), 1) << x << "," << y;
        if (cropped.Count(x, y) == 1) {
          ASSERT_EQ(cropped.Alpha(x, y), whole.Alpha(x, y)) << x << "," << y;
        } else if (whole.Count(x, y) == 1) {
          ++leftOut;
          ASSERT_EQ(card.Alpha(x, y), 255) << "left out but not hidden: " << x << "," << y;
        }
      }
    EXPECT_GT(leftOut, 0) << "the cover hid nothing";
  }
}

TEST(RoundedRectMesh, NothingForAShapeWithoutPixels) {
  const float inf = INFINITY, nan = NAN;
  const Rect shapes[] = {{10, 10, 0, 20},   {10, 10, 20, 0},   {10, 10, -5, 20}, {10, 10, 0.2f, 20},
                         {inf, 10, 20, 20}, {10, nan, 20, 20}, {10, 10, inf, 20}};
  for (const Rect& s : shapes) {
    const RoundedRectMesh mesh = MakeRoundedRectMesh(s, 4, 6, nullptr, kHeight);
    EXPECT_TRUE(mesh.corners.empty() && mesh.sides.empty() && mesh.fills.empty())
        << s.x << " " << s.y << " " << s.w << " " << s.h;
    EXPECT_EQ(mesh.corner, 0);
  }
  // A radius or fade that is not a number counts as none.
  const RoundedRectMesh plain = MakeRoundedRectMesh({10, 10, 30, 20}, nan, nan, nullptr, kHeight);
  ASSERT_EQ(plain.fills.size(), 1u);
  EXPECT_EQ(plain.fills[0], Snapped({10, 10, 30, 20}));
}

TEST(RoundedRectMesh, BuildingAgainReusesTheMeshAndForgetsTheLastShape) {
  RoundedRectMesh mesh;
  BuildRoundedRectMesh({20, 20, 350, 230}, 24, 30, nullptr, kHeight, mesh);
  ASSERT_FALSE(mesh.tiles.empty());
  BuildRoundedRectMesh({30, 30, 50, 40}, 6, 0, nullptr, kHeight, mesh);
  const RoundedRectMesh fresh = MakeRoundedRectMesh({30, 30, 50, 40}, 6, 0, nullptr, kHeight);
  EXPECT_TRUE(mesh.tiles.empty() && mesh.sides.empty());
  EXPECT_EQ(Draw(mesh, false).alpha, Draw(fresh, false).alpha);
  EXPECT_EQ(mesh.corners.size(), fresh.corners.size());
  EXPECT_EQ(mesh.fills.size(), fresh.fills.size());
}

TEST(RoundedEdgeCoverage, CrispAndFadingProfiles) {
  struct Case {
    double d;
    int radius, fade;
    double expected;
  };
  const Case cases[] = {
      // Crisp: the circle smoothed over one pixel.
      {10, 10, 0, 0.5},
      {9.5, 10, 0, 1},
      {10.5, 10, 0, 0},
      {10.25, 10, 0, 0.25},
      {0, 0, 0, 0.5},
      // Fading over `fade` pixels centred on the radius, smoothly.
      {10, 10, 8, 0.5},
      {6, 10, 8, 1},
      {14, 10, 8, 0},
      {3, 10, 8, 1},
      {20, 10, 8, 0},
      {8, 10, 8, 1 - 0.25 * 0.25 * (3 - 2 * 0.25)},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(RoundedEdgeCoverage(c.d, c.radius, c.fade), c.expected, 1e-9)
        << c.d << " " << c.radius << " " << c.fade;
  for (int fade : {0, 1, 5, 12})
    for (double d = 0; d < 30; d += 0.125)
      EXPECT_LE(RoundedEdgeCoverage(d + 0.125, 10, fade), RoundedEdgeCoverage(d, 10, fade))
          << d << " " << fade;
}

TEST(RoundedRectPictures, CarryTheColourAndItsAlphaTimesTheCoverage) {
  const Color color{0.2f, 0.4f, 0.6f, 0.5f};
  Image corners(2 * 6 + 1, 2 * 6 + 1);
  PaintRoundedCorners(corners, 6, 6, 0, color);
  const Color middle = corners.GetPixel(6, 6);
  EXPECT_NEAR(middle.r, 0.2f, 0.003f);
  EXPECT_NEAR(middle.g, 0.4f, 0.003f);
  EXPECT_NEAR(middle.b, 0.6f, 0.003f);
  EXPECT_NEAR(middle.a, 0.5f, 0.003f);
  EXPECT_EQ(AlphaByte(corners, 0, 0), 0);  // outside the circle
  // The middle row and column are the straight edges' profile: solid up to the border.
  EXPECT_EQ(AlphaByte(corners, 0, 6), AlphaByte(corners, 6, 6));
  EXPECT_EQ(AlphaByte(corners, 6, 12), AlphaByte(corners, 6, 6));
  // Each side's strip runs from its outer edge (top, left first; bottom, right last).
  for (int side = 0; side < 4; ++side) {
    SCOPED_TRACE(side);
    const bool along = side < 2;
    // As a mesh with radius 8 and fade 8 has them: 12 deep (the fade reaches 4 past the edge).
    Image strip(along ? kRoundedRectStrip : 12, along ? 12 : kRoundedRectStrip);
    PaintRoundedEdge(strip, side, 12, 8, 8, Color::White());
    const int outer = side % 2 == 0 ? 0 : 11, inner = 11 - outer;
    const int ox = along ? 3 : outer, oy = along ? outer : 3;
    const int ix = along ? 3 : inner, iy = along ? inner : 3;
    EXPECT_LT(AlphaByte(strip, ox, oy), 128);
    EXPECT_EQ(AlphaByte(strip, ix, iy), 255);
  }
}

}  // namespace
}  // namespace plimsy::platform::ui
