// Rounded boxes, soft shadows and icons for the picker panel (platform/gallery/soft_shapes.h).
#include "platform/gallery/soft_shapes.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/texture.h"
#include "platform/ui/ui_renderer.h"

namespace plimsy::platform {
namespace {

// Signed distance from (px, py) to a rounded rectangle [0, w] x [0, h] with corner radius r
// (negative inside).
float RoundedRectDistance(float px, float py, float w, float h, float r) {
  const float qx = std::fabs(px - w / 2) - (w / 2 - r);
  const float qy = std::fabs(py - h / 2) - (h / 2 - r);
  const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

float ClampRadius(float r, float w, float h) {
  return std::clamp(r, 0.0f, std::min(w, h) / 2);
}

uint8_t AlphaByte(float coverage) {
  return static_cast<uint8_t>(std::lround(std::clamp(coverage, 0.0f, 1.0f) * 255));
}

Image WhiteWithAlpha(int w, int h) {
  Image image(w, h, Color{1, 1, 1, 0});
  return image;
}

// Distance from p to the segment a-b.
float SegmentDistance(Vector2 p, Vector2 a, Vector2 b) {
  const Vector2 ab{b.x - a.x, b.y - a.y}, ap{p.x - a.x, p.y - a.y};
  const float len2 = ab.x * ab.x + ab.y * ab.y;
  const float t = len2 > 0 ? std::clamp((ap.x * ab.x + ap.y * ab.y) / len2, 0.0f, 1.0f) : 0;
  const float dx = ap.x - ab.x * t, dy = ap.y - ab.y * t;
  return std::sqrt(dx * dx + dy * dy);
}

bool InsidePolygon(Vector2 p, const std::vector<Vector2>& poly) {
  bool inside = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const Vector2 a = poly[i], b = poly[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
      inside = !inside;
  }
  return inside;
}

// Whether the icon covers the point (unit coordinates, y down).
bool IconCovers(SoftIconShape shape, Vector2 p, float stroke) {
  const float half = stroke / 2;
  switch (shape) {
    case SoftIconShape::Cross:
      return SegmentDistance(p, {0.27f, 0.27f}, {0.73f, 0.73f}) <= half ||
             SegmentDistance(p, {0.27f, 0.73f}, {0.73f, 0.27f}) <= half;
    case SoftIconShape::ChevronLeft:
      return SegmentDistance(p, {0.60f, 0.24f}, {0.36f, 0.5f}) <= half ||
             SegmentDistance(p, {0.36f, 0.5f}, {0.60f, 0.76f}) <= half;
    case SoftIconShape::ChevronRight:
      return SegmentDistance(p, {0.40f, 0.24f}, {0.64f, 0.5f}) <= half ||
             SegmentDistance(p, {0.64f, 0.5f}, {0.40f, 0.76f}) <= half;
    case SoftIconShape::Picture: {
      // A frame, a sun and two hills inside it.
      const float frame = RoundedRectDistance(p.x - 0.1f, p.y - 0.16f, 0.8f, 0.68f, 0.12f);
      if (std::fabs(frame + half) <= half) return true;
      if (frame > 0) return false;
      const float sx = p.x - 0.66f, sy = p.y - 0.37f;
      if (sx * sx + sy * sy <= 0.085f * 0.085f) return true;
      static const std::vector<Vector2> hills = {
          {0.14f, 0.8f}, {0.38f, 0.5f}, {0.52f, 0.64f}, {0.64f, 0.54f}, {0.86f, 0.8f}};
      return InsidePolygon(p, hills);
    }
  }
  return false;
}

// Pictures by key, newest use last; at most kCacheSize kept.
class ShapeCache {
 public:
  static ShapeCache& Instance() {
    static ShapeCache cache;
    return cache;
  }
  template <class Make>
  std::shared_ptr<Texture> Get(const std::string& key, Make make) {
    auto it = index_.find(key);
    if (it != index_.end()) {
      order_.splice(order_.end(), order_, it->second);
      return it->second->second;
    }
    order_.emplace_back(key, Texture::Create(make(), "shape " + key));
    index_[key] = std::prev(order_.end());
    while (order_.size() > kCacheSize) {
      index_.erase(order_.front().first);
      order_.pop_front();
    }
    return order_.back().second;
  }

 private:
  static constexpr size_t kCacheSize = 64;
  std::list<std::pair<std::string, std::shared_ptr<Texture>>> order_;
  std::unordered_map<std::string, decltype(order_)::iterator> index_;
};

struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;  // screen pixels, origin bottom-left
};

PixelRect Snap(const Rect& r) {
  const int x0 = static_cast<int>(std::lround(r.x)), y0 = static_cast<int>(std::lround(r.y));
  const int x1 = static_cast<int>(std::lround(r.x + r.w));
  const int y1 = static_cast<int>(std::lround(r.y + r.h));
  return {x0, y0, x1 - x0, y1 - y0};
}

Rect ToRect(const PixelRect& p) {
  return {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.w),
          static_cast<float>(p.h)};
}

}  // namespace

Image SoftBoxPicture(int width, int height, float radius) {
  Image image = WhiteWithAlpha(width, height);
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  const float r = ClampRadius(radius, w, h);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const float d = RoundedRectDistance(x + 0.5f, y + 0.5f, w, h, r);
      image.rgba[(static_cast<size_t>(y) * width + x) * 4 + 3] = AlphaByte(0.5f - d);
    }
  return image;
}

Image SoftShadowPicture(int width, int height, float radius, float blur) {
  // A Gaussian falloff of the box's edge (sigma = blur / 2), on a picture grown by the blur.
  const int pad = static_cast<int>(std::ceil(blur * 1.25f));
  const int W = width + 2 * pad, H = height + 2 * pad;
  Image image = WhiteWithAlpha(W, H);
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  const float r = ClampRadius(radius, w, h);
  const float sigma = std::max(blur / 2, 0.5f);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const float d = RoundedRectDistance(x + 0.5f - pad, y + 0.5f - pad, w, h, r);
      const float a = 0.5f * std::erfc(d / (sigma * std::sqrt(2.0f)));
      image.rgba[(static_cast<size_t>(y) * W + x) * 4 + 3] = AlphaByte(a);
    }
  return image;
}

Image SoftIconPicture(SoftIconShape shape, int size, float strokeWidth) {
  Image image = WhiteWithAlpha(size, size);
  constexpr int kSamples = 4;  // 4 x 4 samples a pixel
  const float step = 1.0f / (kSamples * size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      int hits = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
          Vector2 p{(x * kSamples + sx + 0.5f) * step, (y * kSamples + sy + 0.5f) * step};
          hits += IconCovers(shape, p, strokeWidth) ? 1 : 0;
        }
      image.rgba[(static_cast<size_t>(y) * size + x) * 4 + 3] =
          AlphaByte(static_cast<float>(hits) / (kSamples * kSamples));
    }
  return image;
}

bool SoftBox::HitTest(Vector2 screen, const ui::UiPlacement& placement) const {
  const Rect b = placement.ScreenBounds();
  if (!placement.Contains(screen)) return false;
  const float r = ClampRadius(cornerRadius * placement.PixelScale(), b.w, b.h);
  return RoundedRectDistance(screen.x - b.x, screen.y - b.y, b.w, b.h, r) <= 0;
}

void SoftBox::Draw(const ui::UiDrawContext& context, const ui::UiPlacement& placement) const {
  if (!context.renderer || !context.render) return;
  const PixelRect box = Snap(placement.ScreenBounds());
  if (box.w <= 0 || box.h <= 0) return;
  const float scale = placement.PixelScale();
  const int radius = static_cast<int>(std::lround(
      ClampRadius(cornerRadius * scale, static_cast<float>(box.w), static_cast<float>(box.h))));
  const Color c = DrawColor();
  ShapeCache& cache = ShapeCache::Instance();
  const int blur = static_cast<int>(std::lround(shadowBlur * scale));
  if (blur > 0 && shadowColor.a > 0) {
    const std::string key = "shadow/" + std::to_string(box.w) + "x" + std::to_string(box.h) + "/" +
                            std::to_string(radius) + "/" + std::to_string(blur);
    auto shadow = cache.Get(key, [&] {
      return SoftShadowPicture(box.w, box.h, static_cast<float>(radius), static_cast<float>(blur));
    });
    const int pad = (shadow->width() - box.w) / 2;
    PixelRect at{box.x - pad + static_cast<int>(std::lround(shadowOffset.x * scale)),
                 box.y - pad + static_cast<int>(std::lround(shadowOffset.y * scale)),
                 shadow->width(), shadow->height()};
    Color sc = shadowColor;
    sc.a *= c.a;
    context.renderer->DrawRect(*context.render, shadow, ToRect(at), {0, 0, 1, 1}, sc);
  }
  if (c.a <= 0) return;
  const std::string key =
      "box/" + std::to_string(box.w) + "x" + std::to_string(box.h) + "/" + std::to_string(radius);
  auto picture =
      cache.Get(key, [&] { return SoftBoxPicture(box.w, box.h, static_cast<float>(radius)); });
  context.renderer->DrawRect(*context.render, picture, ToRect(box), {0, 0, 1, 1}, c);
}

void SoftIcon::Draw(const ui::UiDrawContext& context, const ui::UiPlacement& placement) const {
  if (!context.renderer || !context.render) return;
  const Color c = DrawColor();
  if (c.a <= 0) return;
  const Rect b = placement.ScreenBounds();
  const float side = std::min(b.w, b.h);
  const PixelRect box = Snap({b.x + (b.w - side) / 2, b.y + (b.h - side) / 2, side, side});
  const int size = std::min(box.w, box.h);
  if (size <= 0) return;
  const std::string key = "icon/" + std::to_string(static_cast<int>(shape)) + "/" +
                          std::to_string(size) + "/" + std::to_string(strokeWidth);
  auto picture =
      ShapeCache::Instance().Get(key, [&] { return SoftIconPicture(shape, size, strokeWidth); });
  context.renderer->DrawRect(*context.render, picture, ToRect({box.x, box.y, size, size}),
                             {0, 0, 1, 1}, c);
}

}  // namespace plimsy::platform
