// render/lines/shape_fill.h: the fill of a sprite shape worked out on the CPU: the winding
// number of its closed outline at every pixel centre (the non-zero rule: filled wherever the
// outline goes round, also where it crosses itself or goes round twice), and the fill's colour
// there (a texture repeating in world units, tinted).
// Plain code with no SDL in it; main thread. Backends: [x] any
//
// Windings add up: when a shape's outline changes only in part, the change of every pixel's
// winding is the winding of the loop made of the new part and the old part reversed, so a
// growing shape is filled again only where it changed. Each edge's crossings are worked out the
// same way whichever direction it runs, so the windings found this way are exactly those of
// the whole outline. Pixels as in render/lines/eraser_mask.h (x right, y down).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "platform/engine.h"
#include "platform/images.h"
#include "render/lines/eraser_mask.h"
#include "util/math.h"

namespace plimsy::platform {

class WindingBuffer {
 public:
  // Windings of the pixels `area` of a target, all 0.
  void Reset(PixelRect area);
  const PixelRect& area() const { return area_; }
  // Adds `sign` times the winding of the closed polygon `loop` (target pixels) to every pixel
  // of the area. `changed(y, x0, x1)` hears of each run of pixels [x0, x1) of row y whose
  // winding changed.
  void AddLoop(std::span<const Vector2> loop, int sign,
               const std::function<void(int y, int x0, int x1)>& changed = {});
  int Winding(int x, int y) const {
    return windings_[static_cast<size_t>(y - area_.y0) * area_.Width() + (x - area_.x0)];
  }
  bool Filled(int x, int y) const { return Winding(x, y) != 0; }
  size_t Bytes() const { return windings_.capacity() * sizeof(int16_t); }
  void Release();

 private:
  PixelRect area_;
  std::vector<int16_t> windings_;
  std::vector<std::vector<std::pair<float, int>>> rows_;  // crossings per row (scratch)
};

// How a fill's texture lies: `texture` (may be empty: white) repeats every `tile` world units;
// target pixels map to the world through `pixelsToWorld`.
struct FillLook {
  const Image* texture = nullptr;
  float tile = 0;
  Affine pixelsToWorld;
};

// The fill's texture laid over a target's pixels, untinted, worked out a tile at a time as it is
// first needed (a growing shape is filled anew a few tiles a frame).
class FillPattern {
 public:
  // For a look's texture, tile and place on a target of w x h pixels; any other makes it anew.
  void Prepare(const FillLook& look, int width, int height);
  // The pattern's pixel (RGBA), its tile worked out first if need be.
  const uint8_t* Pixel(int x, int y);
  size_t Bytes() const { return rgba_.capacity(); }
  void Release();

 private:
  void Fill(int tx, int ty);
  static constexpr int kTile = 32;
  FillLook look_;
  uint64_t key_ = 0;
  int width_ = 0, height_ = 0, tilesX_ = 0;
  std::vector<uint8_t> rgba_, done_;
};

// The fill's pixels of `rect` (within the buffer's area): RGBA rows top down, the pattern tinted
// where the winding is not 0, transparent elsewhere.
void ComposeFill(const WindingBuffer& windings, FillPattern& pattern, Color tint,
                 const PixelRect& rect, std::vector<uint8_t>& rgba);

}  // namespace plimsy::platform
