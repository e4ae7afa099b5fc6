// The page background resampled for the screen (render/lines/background_image.h).
#include "render/lines/background_image.h"

#include <algorithm>
#include <cmath>

namespace plimsy::platform {

// Turns a sprite into a picture of the grid's size in two passes. ResampleBackgroundImage walks
// the output pixels, maps each back through the inverse transform to a texel and stores colour and
// alpha unmixed; TintBackgroundImage then multiplies in the tint and the alpha and makes every
// pixel opaque. Pixels the sprite does not reach stay zero in the first pass and so come out black
// in the second. Nothing is kept between calls.
void RenderBackgroundImage(const Sprite* sprite, const Affine& toWorld, Color tint,
                           const PixelGrid& grid, Image& out) {
  Image resampled;
  ResampleBackgroundImage(sprite, toWorld, grid, resampled);
  TintBackgroundImage(resampled, tint, out);
}

void TintBackgroundImage(const Image& resampled, Color tint, Image& out) {
  if (out.width != resampled.width || out.height != resampled.height)
    out.Resize(resampled.width, resampled.height);
  float tr = Clamp01(tint.r), tg = Clamp01(tint.g), tb = Clamp01(tint.b);
  // The division by 255 is folded in here, so a below runs from 0 to 1 while colours stay on 0 to
  // 255. Red 200 with alpha 128 under a tint of red 0.5 and alpha 1 gives 200 * 0.5 * 0.502 =
  // 50.2, stored as 50.
  float ta = Clamp01(tint.a) / 255.0f;
  const uint8_t* src = resampled.rgba.data();
  uint8_t* dst = out.rgba.data();
  for (size_t i = 0; i < resampled.rgba.size(); i += 4) {
    float a = static_cast<float>(src[i + 3]) * ta;
    // Rounded by adding a half: the values are never negative.
    dst[i] = static_cast<uint8_t>(std::min(255.0f, src[i] * tr * a) + 0.5f);
    dst[i + 1] = static_cast<uint8_t>(std::min(255.0f, src[i + 1] * tg * a) + 0.5f);
    dst[i + 2] = static_cast<uint8_t>(std::min(255.0f, src[i + 2] * tb * a) + 0.5f);
    dst[i + 3] = 255;
  }
}

void ResampleBackgroundImage(const Sprite* sprite, const Affine& toWorld, const PixelGrid& grid,
                             Image& out) {
  int W = std::max(grid.width, 0), H = std::max(grid.height, 0);
  if (out.width != W || out.height != H) out.Resize(W, H);
  // Cleared before any check, because each early return below and each pixel skipped in the loop
  // relies on out already being transparent black.
  std::fill(out.rgba.begin(), out.rgba.end(), uint8_t{0});
  if (!sprite || !sprite->texture || sprite->texture->image().Empty()) return;
  // Written as negated comparisons so that NaN is turned away as well as zero and negative values.
  if (!(sprite->pixelsPerUnit > 0) || !(sprite->rect.w > 0) || !(sprite->rect.h > 0)) return;
  if (!(grid.pixelsPerUnit > 0)) return;
  const Image& img = sprite->texture->image();
  bool nearest = sprite->texture->filter == TextureFilter::Nearest;
  const Rect& r = sprite->rect;
  // Size and lower-left corner in the sprite's own units, with the pivot at the origin: a
  // rectangle 200 wide at 100 pixels per unit with pivot.x 0.5 gives sw = 2 and x0 = -1.
  float sw = r.w / sprite->pixelsPerUnit, sh = r.h / sprite->pixelsPerUnit;
  float x0 = -sprite->pivot.x * sw, y0 = -sprite->pivot.y * sh;
  Affine inv = toWorld.Inverse();
  // A transform that flattens the sprite has no inverse to sample through, so inv is not used and
  // out stays transparent.
  if (std::fabs(toWorld.a * toWorld.d - toWorld.b * toWorld.c) < 1e-20f) return;

  // Texel coordinates are affine in the pixel position: t = base + px * dX + py * dY.
  auto texelAt = [&](float px, float py, float& tx, float& ty) {
    float wx = grid.centerX + (px - 0.5f * W) / grid.pixelsPerUnit;
    // Rows run down while world y runs up, hence the reversed sign: with H = 100 and 10 pixels per
    // unit, py = 0 lies 5 units above the centre. The texel's y is flipped back below for the same
    // reason.
    float wy = grid.centerY + (0.5f * H - py) / grid.pixelsPerUnit;
    Vector3 l = inv.Apply({wx, wy, 0});
    tx = r.x + (l.x - x0) / sw * r.w;
    ty = r.y + (1.0f - (l.y - y0) / sh) * r.h;
  };
  float bx, by, ax, ay, cx, cy;
  // Three pixel centres are enough to get the base and both steps; the loop then only adds, with
  // no transform per pixel.
  texelAt(0.5f, 0.5f, bx, by);
  texelAt(1.5f, 0.5f, ax, ay);
  texelAt(0.5f, 1.5f, cx, cy);
  float dXx = ax - bx, dXy = ay - by, dYx = cx - bx, dYy = cy - by;

  float rx0 = r.x, ry0 = r.y, rx1 = r.x + r.w, ry1 = r.y + r.h;
  // The last texel is the one holding the rectangle's far edge: x = 10.5 and w = 4 give minX = 10
  // and maxX = ceil(14.5) - 1 = 14. Clamping to this range keeps bilinear sampling from picking up
  // neighbours in a shared texture.
  int minX = static_cast<int>(std::max(0.0f, std::floor(rx0))),
      maxX = static_cast<int>(std::min(static_cast<float>(img.width) - 1, std::ceil(rx1) - 1));
  int minY = static_cast<int>(std::max(0.0f, std::floor(ry0))),
      maxY = static_cast<int>(std::min(static_cast<float>(img.height) - 1, std::ceil(ry1) - 1));
  if (maxX < minX || maxY < minY) return;
  const uint8_t* src = img.rgba.data();
  auto texel = [&](int x, int y) {
    return src +
           (static_cast<size_t>(y) * static_cast<size_t>(img.width) + static_cast<size_t>(x)) * 4;
  };
  for (int py = 0; py < H; ++py) {
    // Each row starts again from the base, so rounding errors from the repeated additions do not
    // build up from row to row.
    float tx = bx + dYx * static_cast<float>(py), ty = by + dYy * static_cast<float>(py);
    uint8_t* dst = &out.rgba[static_cast<size_t>(py) * static_cast<size_t>(W) * 4];
    for (int px = 0; px < W; ++px, tx += dXx, ty += dXy, dst += 4) {
      if (tx < rx0 || tx >= rx1 || ty < ry0 || ty >= ry1) continue;  // outside the sprite
      float c[4];
      if (nearest) {
        const uint8_t* p = texel(std::clamp(static_cast<int>(tx), minX, maxX),
                                 std::clamp(static_cast<int>(ty), minY, maxY));
        for (int k = 0; k < 4; ++k) c[k] = p[k];
      } else {
        // tx and ty lie in the sprite's rectangle, so fx and fy exceed -1: truncation after
        // adding 1 is the floor (and much cheaper than std::floor's call).
        float fx = tx - 0.5f, fy = ty - 0.5f;
        // For tx = 0.2, fx is -0.3, ix is -1 and wx is 0.7; the clamp below then makes both
        // neighbours texel 0, so the edge texel is repeated.
        int ix = static_cast<int>(fx + 1.0f) - 1, iy = static_cast<int>(fy + 1.0f) - 1;
        float wx = fx - static_cast<float>(ix), wy = fy - static_cast<float>(iy);
        int x0i = std::clamp(ix, minX, maxX), x1i = std::clamp(ix + 1, minX, maxX);
        int y0i = std::clamp(iy, minY, maxY), y1i = std::clamp(iy + 1, minY, maxY);
        const uint8_t *p00 = texel(x0i, y0i), *p10 = texel(x1i, y0i), *p01 = texel(x0i, y1i),
                      *p11 = texel(x1i, y1i);
        // Colour is filtered without being multiplied by alpha. TintBackgroundImage does that
        // multiplication, so doing it here too would darken soft edges twice.
        for (int k = 0; k < 4; ++k) {
          float top = p00[k] + (p10[k] - p00[k]) * wx;
          float bottom = p01[k] + (p11[k] - p01[k]) * wx;
          c[k] = top + (bottom - top) * wy;
        }
      }
      // Rounded by adding a half: the values are never negative.
      for (int k = 0; k < 4; ++k) dst[k] = static_cast<uint8_t>(std::min(255.0f, c[k]) + 0.5f);
    }
  }
}

}  // namespace plimsy::platform
