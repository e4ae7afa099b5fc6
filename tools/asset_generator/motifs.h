// motifs.h: the drawings that appear both in the atlases and in the brush icons (stars, paws,
// confetti pieces, bubbles, flowers), so a brush's icon shows exactly what the brush stamps.
// Each motif is designed in a 128 x 128 frame centred on (64, 64); a Frame places it on a
// canvas at any position, size and turn. Build-time code; any thread.
#pragma once

#include "asset_generator/raster.h"

namespace plimsy::assetgen {

// Maps the 128 x 128 design space of a motif onto a canvas.
struct Frame {
  Vec2 centre{64, 64};  // where the design's (64, 64) lands
  float scale = 1;
  float angle = 0;  // radians, clockwise on screen

  Vec2 P(float x, float y) const { return centre + Rotated(Vec2{x - 64, y - 64}, angle) * scale; }
  Vec2 P(Vec2 p) const { return P(p.x, p.y); }
  float L(float length) const { return length * scale; }
  float A(float a) const { return a + angle; }
  // Anti-aliased edge width for this scale (never below one pixel).
  float Edge(float designEdge) const { return std::max(1.0f, designEdge * scale); }
};

// A chunky five-point star with rounded tips, a darker rim of the same hue, a lighter top and a
// soft highlight.
void PaintStar(Canvas& canvas, const Frame& frame, Rgba colour);

// One pad and four toes.
void PaintPaw(Canvas& canvas, const Frame& frame, Rgba colour);

// Confetti piece `shape` (0 circle, 1 square, 2 triangle, 3 star, 4 heart, 5 diamond,
// 6 crescent, 7 squiggle). `shaded` adds a faint darker rim, which the white atlas pieces carry
// so that a tinted piece keeps a little depth.
inline constexpr int kConfettiShapes = 8;
void PaintConfetti(Canvas& canvas, const Frame& frame, int shape, Rgba colour, bool shaded);

// A soap bubble: a bright rim, a faint inside and a highlight. `rim` colours the rim (white in
// the atlas, a soft tint in the icon).
void PaintBubble(Canvas& canvas, const Frame& frame, Rgba rim, Rgba inside);

void PaintDaisy(Canvas& canvas, const Frame& frame);
void PaintTulip(Canvas& canvas, const Frame& frame);
void PaintSunflower(Canvas& canvas, const Frame& frame);
void PaintBlossom(Canvas& canvas, const Frame& frame);

}  // namespace plimsy::assetgen
