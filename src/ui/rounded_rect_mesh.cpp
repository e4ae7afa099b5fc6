// The pieces and the edge coverage of the UI's rounded rectangles (ui/rounded_rect_mesh.h).
#include "ui/rounded_rect_mesh.h"

#include <algorithm>
#include <cmath>

namespace plimsy::platform::ui {
namespace {

// The distance from the centre of pixel i of a (2K + 1) wide picture to the corner circle's
// centre along one axis: the K pixels before the middle one count down, the K after count up.
double CornerOffset(int i, int corner) {
  if (i < corner) return corner - (i + 0.5);
  if (i == corner) return 0.0;
  return i - corner - 0.5;
}

}  // namespace

void RoundedRectMesh::Clear() {
  corner = radius = fade = 0;
  corners.clear();
  sides.clear();
  tiles.clear();
  fills.clear();
}

RoundedRectMesh MakeRoundedRectMesh(const Rect& screen, float radius, float fade,
                                    const RoundedRectCover* cover, int targetHeight) {
  RoundedRectMesh mesh;
  BuildRoundedRectMesh(screen, radius, fade, cover, targetHeight, mesh);
  return mesh;
}

void BuildRoundedRectMesh(const Rect& screen, float radius, float fade,
                          const RoundedRectCover* cover, int targetHeight, RoundedRectMesh& mesh) {
  mesh.Clear();
  if (!std::isfinite(screen.x) || !std::isfinite(screen.y) || !std::isfinite(screen.w) ||
      !std::isfinite(screen.h))
    return;
  // Whole pixels in the target's orientation (y down), so the pieces meet without gaps or
  // overlaps.
  const float height = static_cast<float>(targetHeight);
  auto pixels = [height](const Rect& r, int& x0, int& y0, int& x1, int& y1) {
    x0 = static_cast<int>(std::lround(r.x));
    x1 = static_cast<int>(std::lround(r.x + r.w));
    y0 = static_cast<int>(std::lround(height - r.y - r.h));
    y1 = static_cast<int>(std::lround(height - r.y));
  };
  int x0, y0, x1, y1;
  pixels(screen, x0, y0, x1, y1);
  if (x1 <= x0 || y1 <= y0) return;
  int half = std::min(x1 - x0, y1 - y0) / 2;
  int r = std::isfinite(radius) ? static_cast<int>(std::lround(std::max(radius, 0.0f))) : 0;
  int f = std::isfinite(fade) ? static_cast<int>(std::lround(std::max(fade, 0.0f))) : 0;
  int grow = (f + 1) / 2;  // how far the fade reaches past the edge
  // The fade must lie inside the corner pieces: at least as much radius as fade inwards.
  grow = std::min(grow, half);
  r = std::clamp(r, grow, std::max(half, grow));
  x0 -= grow;
  y0 -= grow;
  x1 += grow;
  y1 += grow;
  const int k = std::min(r + grow, std::min(x1 - x0, y1 - y0) / 2);  // corner piece size
  auto fill = [&mesh](PixelBox piece) {
    if (!piece.Empty()) mesh.fills.push_back(piece);
  };
  if (k <= 0) {
    fill({x0, y0, x1 - x0, y1 - y0});
    return;
  }
  mesh.corner = k;
  mesh.radius = r;
  mesh.fade = grow > 0 ? f : 0;
  const int w = x1 - x0, h = y1 - y0, midW = w - 2 * k, midH = h - 2 * k;

  // What an opaque shape drawn over this one hides: its middle band (between its corners'
  // columns, full height) and its side bands (full width, between its corners' rows).
  int cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0, cr = 0;
  if (cover) {
    pixels(cover->screen, cx0, cy0, cx1, cy1);
    cr = std::clamp(static_cast<int>(std::ceil(std::max(cover->radius, 0.0f))), 0,
                    std::max(0, std::min(cx1 - cx0, cy1 - cy0) / 2));
  }
  auto inBand = [&](int ax0, int ax1) { return cover && ax0 >= cx0 + cr && ax1 <= cx1 - cr; };
  auto inSides = [&](int ay0, int ay1) { return cover && ay0 >= cy0 + cr && ay1 <= cy1 - cr; };
  auto copy = [](std::vector<RoundedRectPiece>& to, PixelBox src, PixelBox dst) {
    if (!dst.Empty() && !src.Empty()) to.push_back({src, dst});
  };
  // Whether a pixel corner lies where the cover is solid (a pixel inside its rounded outline,
  // clear of its smoothed edge).
  auto solid = [&](int px, int py) {
    if (!cover || px < cx0 || px > cx1 || py < cy0 || py > cy1) return false;
    int ex = px < cx0 + cr ? cx0 + cr : px > cx1 - cr ? cx1 - cr : px;
    int ey = py < cy0 + cr ? cy0 + cr : py > cy1 - cr ? cy1 - cr : py;
    double dx = px - ex, dy = py - ey, inner = std::max(0, cr - 1);
    return dx * dx + dy * dy <= inner * inner;
  };
  // A corner piece at `dst` whose inner corner (towards the middle) is on its right and/or
  // lower side: the square at that inner corner that the cover hides is left out, the rest
  // made of two rectangles.
  auto corner = [&](PixelBox src, PixelBox dst, bool innerRight, bool innerDown) {
    int ix = innerRight ? dst.x + dst.w : dst.x, iy = innerDown ? dst.y + dst.h : dst.y;
    // The largest such square: a square inside the cover stays inside when it shrinks towards
    // the inner corner (the cover is convex), so the side can be found by halving.
    auto inside = [&](int t) {
      int ox = innerRight ? ix - t : ix + t, oy = innerDown ? iy - t : iy + t;
      return solid(ox, oy) && solid(ox, iy) && solid(ix, oy);
    };
    int hidden = 0;
    if (cover && solid(ix, iy)) {
      int lo = 0, hi = k;  // inside(lo) holds
      while (lo < hi) {
        int mid = (lo + hi + 1) / 2;
        if (inside(mid))
          lo = mid;
        else
          hi = mid - 1;
      }
      hidden = lo;
    }
    if (hidden == 0) {
      copy(mesh.corners, src, dst);
      return;
    }
    // The rows that are not beside the hidden square, whole; then the part beside it.
    int rest = k - hidden;
    PixelBox rowsSrc = src, rowsDst = dst, sideSrc = src, sideDst = dst;
    rowsSrc.h = rowsDst.h = rest;
    sideSrc.h = sideDst.h = hidden;
    sideSrc.w = sideDst.w = rest;
    if (!innerDown) {
      rowsSrc.y += hidden;
      rowsDst.y += hidden;
    } else {
      sideSrc.y += rest;
      sideDst.y += rest;
    }
    if (!innerRight) {
      sideSrc.x += hidden;
      sideDst.x += hidden;
    }
    copy(mesh.corners, rowsSrc, rowsDst);
    copy(mesh.corners, sideSrc, sideDst);
  };
  corner({0, 0, k, k}, {x0, y0, k, k}, true, true);
  corner({k + 1, 0, k, k}, {x1 - k, y0, k, k}, false, true);
  corner({0, k + 1, k, k}, {x0, y1 - k, k, k}, true, false);
  corner({k + 1, k + 1, k, k}, {x1 - k, y1 - k, k, k}, false, false);

  if (grow > 0) {
    // Soft edges: strips of the edge profile along the sides, less what the cover hides.
    int topRows = k, bottomFrom = 0, leftCols = k, rightFrom = 0;
    if (inBand(x0 + k, x1 - k) && cy1 >= y0 + k) topRows = std::clamp(cy0 - y0, 0, k);
    if (inBand(x0 + k, x1 - k) && cy0 <= y1 - k) bottomFrom = std::clamp(cy1 - (y1 - k), 0, k);
    if (inSides(y0 + k, y1 - k) && cx1 >= x0 + k) leftCols = std::clamp(cx0 - x0, 0, k);
    if (inSides(y0 + k, y1 - k) && cx0 <= x1 - k) rightFrom = std::clamp(cx1 - (x1 - k), 0, k);
    struct Side {
      int index;
      PixelBox area;  // where the strip goes
      PixelBox keep;  // the part of the strip (in its own rows or columns) that shows
    };
    const Side sides[] = {
        {0, {x0 + k, y0, midW, k}, {0, 0, kRoundedRectStrip, topRows}},
        {1, {x0 + k, y1 - k, midW, k}, {0, bottomFrom, kRoundedRectStrip, k - bottomFrom}},
        {2, {x0, y0 + k, k, midH}, {0, 0, leftCols, kRoundedRectStrip}},
        {3, {x1 - k, y0 + k, k, midH}, {rightFrom, 0, k - rightFrom, kRoundedRectStrip}},
    };
    for (const Side& side : sides) {
      if (side.area.Empty() || side.keep.Empty()) continue;
      const bool along = side.index < 2;  // runs along x
      RoundedRectSide out;
      out.index = side.index;
      out.stripWidth = along ? kRoundedRectStrip : k;
      out.stripHeight = along ? k : kRoundedRectStrip;
      // The corner picture's middle row or column, stretched along the side.
      out.stretched.src =
          along ? PixelBox{k, side.index == 0 ? side.keep.y : k + 1 + side.keep.y, 1, side.keep.h}
                : PixelBox{side.index == 2 ? side.keep.x : k + 1 + side.keep.x, k, side.keep.w, 1};
      out.stretched.dst =
          along ? PixelBox{side.area.x, side.area.y + side.keep.y, side.area.w, side.keep.h}
                : PixelBox{side.area.x + side.keep.x, side.area.y, side.keep.w, side.area.h};
      out.firstTile = static_cast<uint32_t>(mesh.tiles.size());
      const int length = along ? side.area.w : side.area.h;
      for (int at = 0; at < length; at += kRoundedRectStrip) {
        int piece = std::min(kRoundedRectStrip, length - at);
        PixelBox src = along ? PixelBox{0, side.keep.y, piece, side.keep.h}
                             : PixelBox{side.keep.x, 0, side.keep.w, piece};
        PixelBox dst =
            along ? PixelBox{side.area.x + at, side.area.y + side.keep.y, piece, side.keep.h}
                  : PixelBox{side.area.x + side.keep.x, side.area.y + at, side.keep.w, piece};
        copy(mesh.tiles, src, dst);
      }
      out.tileCount = static_cast<uint32_t>(mesh.tiles.size()) - out.firstTile;
      mesh.sides.push_back(out);
    }
    PixelBox centre{x0 + k, y0 + k, midW, midH};
    bool hidden =
        inBand(centre.x, centre.x + centre.w) && centre.y >= cy0 && centre.y + centre.h <= cy1;
    hidden = hidden || (inSides(centre.y, centre.y + centre.h) && centre.x >= cx0 &&
                        centre.x + centre.w <= cx1);
    if (!hidden) fill(centre);
  } else {
    // Crisp edges are solid up to the rectangle: three fills around the corners.
    fill({x0 + k, y0, midW, h});
    fill({x0, y0 + k, k, midH});
    fill({x1 - k, y0 + k, k, midH});
  }
}

double RoundedEdgeCoverage(double d, int radius, int fade) {
  if (fade <= 0) return std::clamp(radius - d + 0.5, 0.0, 1.0);
  double f = std::clamp((d - (radius - 0.5 * fade)) / fade, 0.0, 1.0);
  return 1 - f * f * (3 - 2 * f);
}

void PaintRoundedCorners(Image& out, int corner, int radius, int fade, Color color) {
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      double a = RoundedEdgeCoverage(std::hypot(CornerOffset(x, corner), CornerOffset(y, corner)),
                                     radius, fade);
      out.SetPixel(x, y, {color.r, color.g, color.b, static_cast<float>(a) * color.a});
    }
}

void PaintRoundedEdge(Image& out, int side, int corner, int radius, int fade, Color color) {
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      int across = side < 2 ? y : x;
      double d = side % 2 == 0 ? corner - (across + 0.5) : across + 0.5;
      double a = RoundedEdgeCoverage(d, radius, fade);
      out.SetPixel(x, y, {color.r, color.g, color.b, static_cast<float>(a) * color.a});
    }
}

}  // namespace plimsy::platform::ui
