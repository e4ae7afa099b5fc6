// render/lines/eraser_mask.h: the eraser's coverage, worked out on the CPU: how much of each
// pixel the stamps of an eraser stroke cover, as 1 minus the product of what each stamp leaves
// uncovered, kept at 16 bits a pixel. Soft stamps that overlap reach full coverage where they
// should (an 8-bit blend of their alphas stops a level or two short of it, which lets the
// erased stroke show through faintly), so a fully erased pixel shows exactly the page. A stamp
// costs one bilinear look-up per pixel it covers.
// Plain code with no SDL in it; main thread. Backends: [x] any
//
// Pixels are those of the render target: x to the right, y down, pixel (x, y) covering
// [x, x + 1) x [y, y + 1); a stamp is sampled at pixel centres.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/engine.h"
#include "platform/images.h"
#include "render/sprites.h"

namespace plimsy::platform {

// A half-open rectangle of pixels.
struct PixelRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool Empty() const { return x1 <= x0 || y1 <= y0; }
  int Width() const { return x1 - x0; }
  int Height() const { return y1 - y0; }
  void Include(const PixelRect& r);
  PixelRect Intersect(const PixelRect& r) const;
};

class CoverageMask {
 public:
  // Covers `area` of the target, nothing covered yet.
  void Reset(PixelRect area);
  const PixelRect& area() const { return area_; }
  // Adds a stamp: the sprite's picture mapped to target pixels by `spriteToPixels` from the
  // sprite's own space (world units at scale 1, origin at its pivot, y up), its alpha times
  // `alpha`. Returns the pixels it touched within the area.
  PixelRect AddStamp(const Sprite& sprite, const Affine& spriteToPixels, float alpha);
  // Coverage of a pixel of the area, 0 (none) to 255 (full).
  uint8_t Coverage(int x, int y) const;
  // The page's pixels of `rect` (within the area) with the coverage as alpha: RGBA rows top
  // down, rect.Width() pixels each. `page` is as large as the target.
  void Compose(const Image& page, const PixelRect& rect, std::vector<uint8_t>& rgba) const;
  size_t Bytes() const { return uncovered_.capacity() * sizeof(uint16_t); }
  void Release();

 private:
  PixelRect area_;
  std::vector<uint16_t> uncovered_;  // 65535: not covered at all
};

// The corners of a sprite's quad in its own space (bottom-left, bottom-right, top-right,
// top-left); false for a sprite with no area.
bool SpriteLocalCorners(const Sprite& sprite, Vector2 corners[4]);

}  // namespace plimsy::platform
