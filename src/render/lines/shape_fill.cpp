// The fill of a sprite shape on the CPU (render/lines/shape_fill.h).
#include "render/lines/shape_fill.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace plimsy::platform {

// Sizes the grid to `area` with all counts at 0, so loops added earlier are gone. An empty area
// becomes the default rectangle, which makes AddLoop return at once. The crossing lists in rows_
// are left alone; AddLoop resizes them when the height differs.
void WindingBuffer::Reset(PixelRect area) {
  area_ = area.Empty() ? PixelRect{} : area;
  windings_.assign(static_cast<size_t>(area_.Width()) * static_cast<size_t>(area_.Height()), 0);
}

void WindingBuffer::Release() {
  area_ = {};
  std::vector<int16_t>().swap(windings_);
  rows_.clear();
}

// Adds `sign` times the loop's winding number to the pixels it surrounds; the last point joins the
// first. Counts accumulate over calls, so adding the same points again with the opposite sign over
// the same area takes the loop out exactly, without rebuilding the others.
void WindingBuffer::AddLoop(std::span<const Vector2> loop, int sign,
                            const std::function<void(int, int, int)>& changed) {
  size_t n = loop.size();
  if (n < 2 || area_.Empty()) return;
  int height = area_.Height();
  if (rows_.size() != static_cast<size_t>(height)) rows_.assign(static_cast<size_t>(height), {});
  int firstRow = height, lastRow = -1;
  for (size_t i = 0; i < n; ++i) {
    Vector2 p = loop[i], q = loop[(i + 1) % n];
    if (p.y == q.y || !IsFinite(p) || !IsFinite(q)) continue;
    // The same arithmetic whichever way the edge runs: from its upper end (smaller y) down.
    int dir = q.y > p.y ? sign : -sign;
    // Ordering the ends by y makes an edge shared by two loops cross each row at the identical x
    // in both, so rounding opens no gap or overlap between them.
    Vector2 a = p.y < q.y ? p : q, b = p.y < q.y ? q : p;
    // Rows whose centre y + 0.5 lies in [a.y, b.y).
    float r0 = std::ceil(std::max(a.y - 0.5f, static_cast<float>(area_.y0) - 1.0f));
    // Limiting y before the cast keeps far-off points within int range. The half-open range counts
    // a vertex between two edges once: an edge from y 0.5 to 2.5 gives rows 0 and 1, and one going
    // on from 2.5 starts at row 2.
    float r1 = std::ceil(std::min(b.y - 0.5f, static_cast<float>(area_.y1) + 1.0f));
    int y0 = std::max(static_cast<int>(r0), area_.y0),
        y1 = std::min(static_cast<int>(r1), area_.y1);
    if (y0 >= y1) continue;
    float slope = (b.x - a.x) / (b.y - a.y);
    for (int y = y0; y < y1; ++y) {
      float x = a.x + (static_cast<float>(y) + 0.5f - a.y) * slope;
      rows_[static_cast<size_t>(y - area_.y0)].push_back({x, dir});
    }
    firstRow = std::min(firstRow, y0 - area_.y0);
    lastRow = std::max(lastRow, y1 - 1 - area_.y0);
  }
  for (int r = firstRow; r <= lastRow; ++r) {
    auto& crossings = rows_[static_cast<size_t>(r)];
    if (crossings.empty()) continue;
    std::sort(crossings.begin(), crossings.end(),
              [](const auto& u, const auto& v) { return u.first < v.first; });
    // A pixel's winding counts the crossings to the right of its centre: between two crossings
    // (sorted from the right) every pixel gets the running sum.
    int16_t* row = windings_.data() + static_cast<size_t>(r) * area_.Width();
    int run = 0;
    for (size_t k = crossings.size(); k-- > 0;) {
      run += crossings[k].second;
      // A zero sum changes nothing, and nothing lies left of the leftmost crossing. With crossings
      // at x 1.2 and 3.7, the sum at 3.7 goes to pixels 1 to 3.
      if (run == 0 || k == 0) continue;
      // Pixels with centre in [crossings[k - 1].x, crossings[k].x).
      auto first = [&](float x) {
        return std::clamp(static_cast<int>(std::ceil(std::max(x - 0.5f, -1e8f))), area_.x0,
                          area_.x1);
      };
      int x0 = first(crossings[k - 1].first), x1 = first(crossings[k].first);
      if (x0 >= x1) continue;
      for (int x = x0; x < x1; ++x)
        row[x - area_.x0] = static_cast<int16_t>(row[x - area_.x0] + run);
      if (changed) changed(area_.y0 + r, x0, x1);
    }
    // Emptied but kept allocated, since the next AddLoop expects empty lists.
    crossings.clear();
  }
}

namespace {
// The untinted texture of a look at pixel (x, y) (white without a texture).
void TextureAt(const FillLook& look, float u, float v, float c[4]) {
  const Image* tex = look.texture;
  int tw = tex->width, th = tex->height;
  // Wraps to one repeat, then shifts by half a texel so that whole numbers fall on texel centres.
  float tx = (u - std::floor(u)) * static_cast<float>(tw) - 0.5f,
        ty = (v - std::floor(v)) * static_cast<float>(th) - 0.5f;
  // The cast truncates towards zero, so 1 is added first to get a floor for values down to -0.5.
  // At u = 0 and width 4, tx is -0.5 and ix is -1: the last and first columns blend half and half
  // across the seam.
  int ix = static_cast<int>(tx + 1.0f) - 1, iy = static_cast<int>(ty + 1.0f) - 1;
  float ax = tx - static_cast<float>(ix), ay = ty - static_cast<float>(iy);
  int x0 = ix < 0 ? tw - 1 : ix, x1 = ix + 1 >= tw ? 0 : ix + 1;
  int y0 = iy < 0 ? th - 1 : iy, y1 = iy + 1 >= th ? 0 : iy + 1;
  const uint8_t* base = tex->rgba.data();
  auto at = [&](int px, int py) {
    return base + (static_cast<size_t>(py) * static_cast<size_t>(tw) + px) * 4;
  };
  const uint8_t *p00 = at(x0, y0), *p10 = at(x1, y0), *p01 = at(x0, y1), *p11 = at(x1, y1);
  for (int k = 0; k < 4; ++k) {
    float top = p00[k] + (p10[k] - p00[k]) * ax;
    float bottom = p01[k] + (p11[k] - p01[k]) * ax;
    c[k] = top + (bottom - top) * ay;
  }
}

bool Textured(const FillLook& look) {
  return look.texture && !look.texture->Empty() && look.tile > 0 && std::isfinite(look.tile);
}
}  // namespace

// Keeps the tiles already drawn when the key is unchanged. The key takes the texture by address
// and byte count, not by its texels. The texture must stay alive while Pixel is in use, because
// tiles are drawn from it on demand.
void FillPattern::Prepare(const FillLook& look, int width, int height) {
  uint64_t key = 1469598103934665603ull;
  auto mix = [&key](uint64_t v) { key = (key ^ v) * 1099511628211ull; };
  mix(reinterpret_cast<uintptr_t>(look.texture));
  mix(look.texture ? look.texture->rgba.size() : 0);
  for (float f : {look.tile, look.pixelsToWorld.a, look.pixelsToWorld.b, look.pixelsToWorld.c,
                  look.pixelsToWorld.d, look.pixelsToWorld.tx, look.pixelsToWorld.ty})
    mix(std::bit_cast<uint32_t>(f));
  mix(static_cast<uint64_t>(width) << 32 | static_cast<uint32_t>(height));
  if (key == key_ && !rgba_.empty()) return;
  key_ = key;
  look_ = look;
  width_ = width;
  height_ = height;
  tilesX_ = (width + kTile - 1) / kTile;
  int tilesY = (height + kTile - 1) / kTile;
  // Starts as opaque white, which is already the finished result for a look without a texture.
  rgba_.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 255);
  done_.assign(static_cast<size_t>(tilesX_) * static_cast<size_t>(tilesY), 0);
}

void FillPattern::Release() {
  std::vector<uint8_t>().swap(rgba_);
  std::vector<uint8_t>().swap(done_);
  // The emptied rgba_ is what forces the next Prepare to rebuild, whatever its key.
  key_ = 0;
}

void FillPattern::Fill(int tx, int ty) {
  done_[static_cast<size_t>(ty) * tilesX_ + tx] = 1;
  if (!Textured(look_)) return;  // white
  float inv = 1.0f / look_.tile;
  const Affine& m = look_.pixelsToWorld;
  int x0 = tx * kTile, x1 = std::min(width_, x0 + kTile);
  for (int y = ty * kTile; y < std::min(height_, (ty + 1) * kTile); ++y) {
    Vector3 w = m.Apply({static_cast<float>(x0) + 0.5f, static_cast<float>(y) + 0.5f, 0});
    // The mapping is affine, so one pixel to the right adds a constant step: with a = 0.5 and tile
    // = 64, u grows by 1/128. Starting afresh on each tile row keeps rounding from building up
    // across the image.
    float u = w.x * inv, v = -w.y * inv, du = m.a * inv, dv = -m.b * inv;
    uint8_t* out = rgba_.data() + (static_cast<size_t>(y) * width_ + x0) * 4;
    for (int x = x0; x < x1; ++x, u += du, v += dv, out += 4) {
      float c[4];
      TextureAt(look_, u, v, c);
      for (int k = 0; k < 4; ++k) out[k] = static_cast<uint8_t>(std::min(255.0f, c[k]) + 0.5f);
    }
  }
}

// Draws the tile on first use. There is no bounds check: Prepare must have run, and x and y must
// lie inside its width and height.
const uint8_t* FillPattern::Pixel(int x, int y) {
  int tx = x / kTile, ty = y / kTile;
  if (!done_[static_cast<size_t>(ty) * tilesX_ + tx]) Fill(tx, ty);
  return rgba_.data() + (static_cast<size_t>(y) * width_ + x) * 4;
}

// `rgba` covers `rect`, with its first pixel at (rect.x0, rect.y0), and stays transparent outside
// the winding area. Windings and pattern are read at the same coordinates, so the overlap must lie
// within the pattern.
void ComposeFill(const WindingBuffer& windings, FillPattern& pattern, Color tint,
                 const PixelRect& rect, std::vector<uint8_t>& rgba) {
  rgba.assign(static_cast<size_t>(rect.Width()) * static_cast<size_t>(rect.Height()) * 4, 0);
  PixelRect r = rect.Intersect(windings.area());
  if (r.Empty()) return;
  float t[4] = {Clamp01(tint.r), Clamp01(tint.g), Clamp01(tint.b), Clamp01(tint.a)};
  for (int y = r.y0; y < r.y1; ++y) {
    uint8_t* out =
        rgba.data() +
        (static_cast<size_t>(y - rect.y0) * rect.Width() + static_cast<size_t>(r.x0 - rect.x0)) * 4;
    for (int x = r.x0; x < r.x1; ++x, out += 4) {
      // Skipping before Pixel means tiles with no filled pixel are not drawn.
      if (!windings.Filled(x, y)) continue;
      const uint8_t* p = pattern.Pixel(x, y);
      for (int k = 0; k < 4; ++k)
        out[k] = static_cast<uint8_t>(std::min(255.0f, static_cast<float>(p[k]) * t[k]) + 0.5f);
    }
  }
}

}  // namespace plimsy::platform
