// render/screen_tiles.h: marks on the screen's tiles of 32 x 32 pixels, for a pass that draws
// again only part of the screen: rectangles mark the tiles they touch, and the marked tiles
// come back as runs of neighbours in a row.
// Main thread only. Plain data.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/lines/eraser_mask.h"

namespace plimsy::platform {

class ScreenTiles {
 public:
  static constexpr int kTilePixels = 32;

  // All marks cleared, for a screen of w x h pixels.
  void Clear(int w, int h) {
    width_ = w;
    height_ = h;
    marks_.assign(static_cast<size_t>(TilesX()) * TilesY(), 0);
  }
  int TilesX() const { return (width_ + kTilePixels - 1) / kTilePixels; }
  int TilesY() const { return (height_ + kTilePixels - 1) / kTilePixels; }
  // Marks the tiles a rectangle touches.
  void Mark(const PixelRect& rect) {
    PixelRect c = rect.Intersect({0, 0, width_, height_});
    if (c.Empty()) return;
    const int tilesX = TilesX();
    for (int ty = c.y0 / kTilePixels; ty <= (c.y1 - 1) / kTilePixels; ++ty)
      for (int tx = c.x0 / kTilePixels; tx <= (c.x1 - 1) / kTilePixels; ++tx)
        marks_[static_cast<size_t>(ty) * tilesX + tx] = 1;
  }
  // The marked tiles into `runs`, a run of neighbours in a row at a time; with `runOfTile`,
  // the run of each marked tile (-1 for the others).
  void Runs(std::vector<PixelRect>& runs, std::vector<int>* runOfTile) const {
    runs.clear();
    if (runOfTile) runOfTile->assign(marks_.size(), -1);
    const int tilesX = TilesX(), tilesY = TilesY();
    for (int ty = 0; ty < tilesY; ++ty)
      for (int tx = 0; tx < tilesX; ++tx) {
        size_t t = static_cast<size_t>(ty) * tilesX + tx;
        if (!marks_[t]) continue;
        if (tx > 0 && marks_[t - 1]) {
          runs.back().x1 = std::min(width_, (tx + 1) * kTilePixels);
        } else {
          runs.push_back({tx * kTilePixels, ty * kTilePixels,
                          std::min(width_, (tx + 1) * kTilePixels),
                          std::min(height_, (ty + 1) * kTilePixels)});
        }
        if (runOfTile) (*runOfTile)[t] = static_cast<int>(runs.size() - 1);
      }
  }

 private:
  int width_ = 0, height_ = 0;
  std::vector<uint8_t> marks_;
};

}  // namespace plimsy::platform
