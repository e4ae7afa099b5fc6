// The eraser's coverage on the CPU (render/lines/eraser_mask.h).
#include "render/lines/eraser_mask.h"

#include <algorithm>
#include <cmath>

namespace plimsy::platform {

// Accumulates how much of each pixel a run of stamps leaves uncovered. Reset sets the area and
// marks it all uncovered; each AddStamp finds the sprite's bounds in pixels, clips them to the
// area and multiplies what is left of each pixel by one minus the stamp's alpha there. Coverage
// and Compose turn that remainder into an alpha from 0 to 255. Reset has to come before the first
// stamp, since with an empty area every stamp is clipped away.
void PixelRect::Include(const PixelRect& r) {
  if (r.Empty()) return;
  if (Empty()) {
    *this = r;
    return;
  }
  x0 = std::min(x0, r.x0), y0 = std::min(y0, r.y0);
  x1 = std::max(x1, r.x1), y1 = std::max(y1, r.y1);
}

PixelRect PixelRect::Intersect(const PixelRect& r) const {
  PixelRect o{std::max(x0, r.x0), std::max(y0, r.y0), std::min(x1, r.x1), std::min(y1, r.y1)};
  // Rectangles that do not meet give reversed edges, such as x0 = 6 and x1 = 4 for [0, 4) and [6,
  // 9). Returning the zero rectangle keeps a negative width out of the size and offset sums.
  return o.Empty() ? PixelRect{} : o;
}

bool SpriteLocalCorners(const Sprite& sprite, Vector2 corners[4]) {
  if (!(sprite.pixelsPerUnit > 0) || !(sprite.rect.w > 0) || !(sprite.rect.h > 0)) return false;
  float w = sprite.rect.w / sprite.pixelsPerUnit, h = sprite.rect.h / sprite.pixelsPerUnit;
  float x0 = -sprite.pivot.x * w, y0 = -sprite.pivot.y * h;
  corners[0] = {x0, y0};
  corners[1] = {x0 + w, y0};
  corners[2] = {x0 + w, y0 + h};
  corners[3] = {x0, y0 + h};
  // A huge rectangle over a tiny pixelsPerUnit can overflow to infinity. The corners are already
  // written by then, so use them only when this returns true.
  return std::isfinite(w) && std::isfinite(h);
}

void CoverageMask::Reset(PixelRect area) {
  // An area with reversed edges becomes zero by zero; its negative width would otherwise turn into
  // an enormous size_t in the assign below.
  area_ = area.Empty() ? PixelRect{} : area;
  uncovered_.assign(static_cast<size_t>(area_.Width()) * static_cast<size_t>(area_.Height()),
                    65535);
}

void CoverageMask::Release() {
  area_ = {};
  // Swapping with an empty vector gives the memory back; clear() would keep the capacity, which
  // Bytes() counts.
  std::vector<uint16_t>().swap(uncovered_);
}

PixelRect CoverageMask::AddStamp(const Sprite& sprite, const Affine& toPixels, float alpha) {
  const Texture* tex = sprite.texture.get();
  Vector2 local[4];
  if (!tex || tex->image().Empty() || !SpriteLocalCorners(sprite, local) || !(alpha > 0)) return {};
  float det = toPixels.a * toPixels.d - toPixels.b * toPixels.c;
  if (!std::isfinite(det) || std::fabs(det) < 1e-12f) return {};
  // The quad's pixels.
  float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
  // All four corners are needed, since under rotation or mirroring any of them may be the
  // outermost.
  for (Vector2 p : local) {
    Vector3 q = toPixels.Apply({p.x, p.y, 0});
    minX = std::min(minX, q.x), maxX = std::max(maxX, q.x);
    minY = std::min(minY, q.y), maxY = std::max(maxY, q.y);
  }
  // One test for all four bounds: an infinite or NaN term makes the whole sum non-finite.
  if (!std::isfinite(minX + maxX + minY + maxY)) return {};
  // Limited before the cast because converting a float outside int's range is undefined.
  auto clampInt = [](float v) { return static_cast<int>(std::clamp(v, -1e8f, 1e8f)); };
  PixelRect r{clampInt(std::floor(minX)), clampInt(std::floor(minY)), clampInt(std::ceil(maxX)),
              clampInt(std::ceil(maxY))};
  r = r.Intersect(area_);
  if (r.Empty()) return {};

  // Pixel centre -> the sprite's own space -> the fraction across its rectangle (fy up).
  Affine inv = toPixels.Inverse();
  float w = local[1].x - local[0].x, h = local[3].y - local[0].y;
  const Image& img = tex->image();
  float rx = sprite.rect.x, ry = sprite.rect.y, rw = sprite.rect.w, rh = sprite.rect.h;
  int iw = img.width, ih = img.height;
  const uint8_t* px = img.rgba.data();
  auto alphaAt = [&](int x, int y) {
    x = std::clamp(x, 0, iw - 1);
    y = std::clamp(y, 0, ih - 1);
    return static_cast<float>(
        px[(static_cast<size_t>(y) * static_cast<size_t>(iw) + static_cast<size_t>(x)) * 4 + 3]);
  };
  // Takes a texel alpha of 0 to 255 straight to the mask's 16-bit scale: 255 at alpha 1 becomes
  // 65535.
  float scale = Clamp01(alpha) * 65535.0f / 255.0f;
  // Per pixel step of the fractions along x.
  float dfx = inv.a / w, dfy = inv.b / h;
  for (int y = r.y0; y < r.y1; ++y) {
    Vector3 start = inv.Apply({static_cast<float>(r.x0) + 0.5f, static_cast<float>(y) + 0.5f, 0});
    float fx = (start.x - local[0].x) / w, fy = (start.y - local[0].y) / h;
    uint16_t* row =
        uncovered_.data() + static_cast<size_t>(y - area_.y0) * area_.Width() + (r.x0 - area_.x0);
    for (int x = r.x0; x < r.x1; ++x, fx += dfx, fy += dfy, ++row) {
      if (fx < 0 || fx >= 1 || fy < 0 || fy >= 1) continue;
      // Texel coordinates with texel centres at .5, the picture's rows top down.
      float tx = rx + fx * rw - 0.5f, ty = ry + (1 - fy) * rh - 0.5f;
      // A true floor is needed because tx can be negative at the picture's edge: -0.5 must give
      // texel -1 with ax = 0.5, where a plain cast would give 0.
      float x0f = std::floor(tx), y0f = std::floor(ty);
      int ix = static_cast<int>(x0f), iy = static_cast<int>(y0f);
      float ax = tx - x0f, ay = ty - y0f;
      float top = alphaAt(ix, iy) + (alphaAt(ix + 1, iy) - alphaAt(ix, iy)) * ax;
      float bottom = alphaAt(ix, iy + 1) + (alphaAt(ix + 1, iy + 1) - alphaAt(ix, iy + 1)) * ax;
      float a = (top + (bottom - top) * ay) * scale;
      if (a <= 0.5f) continue;
      // Two half-alpha stamps on a fresh pixel: a = 32767.5, so keep = 32767 and the pixel goes
      // from 65535 to 32767, then to 16383, which Coverage reports as 191. At full alpha keep is 0
      // and the pixel drops to exactly 0. The largest product plus the rounding term still fits in
      // 32 bits.
      uint32_t keep = 65535u - static_cast<uint32_t>(std::min(a, 65535.0f) + 0.5f);
      *row = static_cast<uint16_t>((static_cast<uint32_t>(*row) * keep + 32767u) / 65535u);
    }
  }
  // This is the clipped bounding box, so for a rotated stamp it also holds pixels that were left
  // alone.
  return r;
}

uint8_t CoverageMask::Coverage(int x, int y) const {
  if (x < area_.x0 || x >= area_.x1 || y < area_.y0 || y >= area_.y1) return 0;
  uint32_t u = uncovered_[static_cast<size_t>(y - area_.y0) * area_.Width() + (x - area_.x0)];
  return static_cast<uint8_t>((255u * (65535u - u) + 32767u) / 65535u);
}

void CoverageMask::Compose(const Image& page, const PixelRect& rect,
                           std::vector<uint8_t>& rgba) const {
  PixelRect r = rect.Intersect(area_);
  // Sized by rect, not by its overlap with the area, so the rows keep the caller's layout and
  // pixels outside the area stay fully transparent.
  rgba.assign(static_cast<size_t>(rect.Width()) * static_cast<size_t>(rect.Height()) * 4, 0);
  if (r.Empty()) return;
  for (int y = r.y0; y < r.y1; ++y) {
    uint8_t* out =
        rgba.data() +
        (static_cast<size_t>(y - rect.y0) * rect.Width() + static_cast<size_t>(r.x0 - rect.x0)) * 4;
    const uint16_t* u =
        uncovered_.data() + static_cast<size_t>(y - area_.y0) * area_.Width() + (r.x0 - area_.x0);
    // Past the page's edge the colour stays black, but the coverage is still written as alpha.
    bool onPage = y < page.height;
    for (int x = r.x0; x < r.x1; ++x, out += 4, ++u) {
      if (onPage && x < page.width) {
        const uint8_t* p =
            page.rgba.data() + (static_cast<size_t>(y) * static_cast<size_t>(page.width) + x) * 4;
        out[0] = p[0], out[1] = p[1], out[2] = p[2];
      }
      out[3] = static_cast<uint8_t>((255u * (65535u - *u) + 32767u) / 65535u);
    }
  }
}

}  // namespace plimsy::platform
