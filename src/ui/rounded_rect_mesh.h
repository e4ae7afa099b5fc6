// The pieces a rounded rectangle of the UI is drawn with, and the coverage of its edges: plain
// functions of its rectangle, radius, fade and cover, without a renderer (the submitter in
// ui/sdl draws them). A rounded rectangle is snapped to whole target pixels (y down) and drawn as
// rectangle fills plus pieces of two small pictures with the coverage in their alpha: a corner
// picture, (2K + 1) pixels square, whose four K x K quarters are the corners and whose middle row
// and column are the straight edges' profile; and, for soft edges, strips of that profile
// kRoundedRectStrip pixels long, tiled along the sides. The pieces never overlap, so they may be
// drawn in any order; pieces a cover hides are left out.
// Any thread (pure functions). Backends: none.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/images.h"
#include "util/math.h"

namespace plimsy::platform::ui {

// A rectangle of whole pixels, y down from the top of the target.
struct PixelBox {
  int x = 0, y = 0, w = 0, h = 0;
  bool Empty() const { return w <= 0 || h <= 0; }
  friend bool operator==(const PixelBox&, const PixelBox&) = default;
};

// An opaque rounded rectangle drawn over another one (screen pixels, origin bottom-left, y up,
// and its radius): the parts of the one below that it hides need not be drawn.
struct RoundedRectCover {
  Rect screen;
  float radius = 0;
};

// The length of an edge strip picture: long enough that a side takes few copies, short enough
// that one strip serves every length.
constexpr int kRoundedRectStrip = 64;

// A part `src` of a picture copied unscaled or stretched to `dst` on the target.
struct RoundedRectPiece {
  PixelBox src, dst;
};

// One side of a soft-edged rounded rectangle between its corners.
struct RoundedRectSide {
  int index = 0;  // 0 top, 1 bottom, 2 left, 3 right
  // The strip picture of this side's profile (PaintRoundedEdge) and its tiles along the side
  // (mesh.tiles[firstTile, firstTile + tileCount)).
  int stripWidth = 0, stripHeight = 0;
  uint32_t firstTile = 0, tileCount = 0;
  // Without a strip picture: the corner picture's middle row or column stretched along it.
  RoundedRectPiece stretched;
};

struct RoundedRectMesh {
  // The corner picture: K, and the radius and fade it is painted with. K is 0 when the shape
  // is a plain rectangle (or nothing): then there are fills only and no picture is needed.
  int corner = 0, radius = 0, fade = 0;
  std::vector<RoundedRectPiece> corners;  // from the corner picture
  std::vector<RoundedRectSide> sides;     // soft edges only
  std::vector<RoundedRectPiece> tiles;    // from the sides' strip pictures
  std::vector<PixelBox> fills;            // plain rectangles of the colour
  void Clear();
};

// The pieces of a rounded rectangle at `screen` (screen pixels, origin bottom-left, y up, on a
// target `targetHeight` pixels high) with corners of `radius` pixels (at most half the shorter
// side) and edges crisp (`fade` 0) or fading out over `fade` pixels centred on the edge, less
// what `cover` (when given) hides. Nothing for a shape that is not finite or covers no pixel.
// Build reuses `mesh`'s memory.
void BuildRoundedRectMesh(const Rect& screen, float radius, float fade,
                          const RoundedRectCover* cover, int targetHeight, RoundedRectMesh& mesh);
RoundedRectMesh MakeRoundedRectMesh(const Rect& screen, float radius, float fade,
                                    const RoundedRectCover* cover, int targetHeight);

// The coverage (0 to 1) of a rounded edge at distance `d` from a corner circle's centre: crisp
// (fade 0: the circle of `radius` smoothed over one pixel) or fading out over `fade` pixels
// around it.
double RoundedEdgeCoverage(double d, int radius, int fade);

// The corner picture of a mesh (its corner, radius and fade) in `color`, coverage times the
// colour's alpha in alpha; `out` is (2 corner + 1) pixels square.
void PaintRoundedCorners(Image& out, int corner, int radius, int fade, Color color);

// The strip picture of side `side` (RoundedRectSide::index; the outer edge first for top and
// left), `out` sized as the side's strip.
void PaintRoundedEdge(Image& out, int side, int corner, int radius, int fade, Color color);

}  // namespace plimsy::platform::ui
