// Pixel bounds of what was drawn (render/world_surface.h).
#include "render/world_surface.h"

namespace plimsy::platform {

PixelRect PixelBounds::Clipped(int w, int h) const {
  if (Empty()) return {};
  int x0 = std::max(0, static_cast<int>(std::floor(minX)) - 1);
  int y0 = std::max(0, static_cast<int>(std::floor(minY)) - 1);
  int x1 = std::min(w, static_cast<int>(std::ceil(maxX)) + 1);
  int y1 = std::min(h, static_cast<int>(std::ceil(maxY)) + 1);
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1, y1};
}

}  // namespace plimsy::platform
