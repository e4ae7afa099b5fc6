// The picker panel's icons (ui/photo_picker/picker_icons.h).
#include "ui/photo_picker/picker_icons.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/texture.h"
#include "ui/ui_draw_list.h"

namespace plimsy::platform {
namespace {

// Signed distance from (px, py) to a rounded rectangle [0, w] x [0, h] with corner radius r
// (negative inside).
float RoundedRectDistance(float px, float py, float w, float h, float r) {
  // qx and qy measure from the inner rectangle, shrunk by r on each side. With w 0.8, h 0.68, r
  // 0.12, the point (0.8, 0.34) gives qx 0.12, qy -0.22 and a distance of 0: on the edge.
  const float qx = std::fabs(px - w / 2) - (w / 2 - r);
  const float qy = std::fabs(py - h / 2) - (h / 2 - r);
  const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

uint8_t AlphaByte(float coverage) {
  // Clamping comes first so the cast cannot wrap; 8 of 16 samples give 127.5, which rounds to 128.
  return static_cast<uint8_t>(std::lround(std::clamp(coverage, 0.0f, 1.0f) * 255));
}

Image WhiteWithAlpha(int w, int h) {
  // Colour is white even at zero alpha, so the renderer later writes alpha bytes alone.
  Image image(w, h, Color{1, 1, 1, 0});
  return image;
}

// Distance from p to the segment a-b.
float SegmentDistance(Vector2 p, Vector2 a, Vector2 b) {
  const Vector2 ab{b.x - a.x, b.y - a.y}, ap{p.x - a.x, p.y - a.y};
  const float len2 = ab.x * ab.x + ab.y * ab.y;
  // Clamping t gives strokes round ends; a zero-length segment uses t = 0, the distance to a.
  const float t = len2 > 0 ? std::clamp((ap.x * ab.x + ap.y * ab.y) / len2, 0.0f, 1.0f) : 0;
  const float dx = ap.x - ab.x * t, dy = ap.y - ab.y * t;
  return std::sqrt(dx * dx + dy * dy);
}

bool InsidePolygon(Vector2 p, const std::vector<Vector2>& poly) {
  bool inside = false;
  // j starts at the last vertex, so the closing edge is tested too. An empty polygon never enters
  // the loop.
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const Vector2 a = poly[i], b = poly[j];
    // Each edge crossed to the right of p flips the result. Horizontal edges fail the first test,
    // so the division never sees a zero height.
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
      inside = !inside;
  }
  return inside;
}

// Whether the icon covers the point (unit coordinates, y down).
bool IconCovers(PickerIconShape shape, Vector2 p, float stroke) {
  const float half = stroke / 2;
  switch (shape) {
    case PickerIconShape::Cross:
      return SegmentDistance(p, {0.27f, 0.27f}, {0.73f, 0.73f}) <= half ||
             SegmentDistance(p, {0.27f, 0.73f}, {0.73f, 0.27f}) <= half;
    case PickerIconShape::ChevronLeft:
      return SegmentDistance(p, {0.60f, 0.24f}, {0.36f, 0.5f}) <= half ||
             SegmentDistance(p, {0.36f, 0.5f}, {0.60f, 0.76f}) <= half;
    case PickerIconShape::ChevronRight:
      return SegmentDistance(p, {0.40f, 0.24f}, {0.64f, 0.5f}) <= half ||
             SegmentDistance(p, {0.64f, 0.5f}, {0.40f, 0.76f}) <= half;
    case PickerIconShape::Picture: {
      // A frame, a sun and two hills inside it.
      const float frame = RoundedRectDistance(p.x - 0.1f, p.y - 0.16f, 0.8f, 0.68f, 0.12f);
      // True for distances from -stroke to 0, so the whole line lies inside the outer edge.
      if (std::fabs(frame + half) <= half) return true;
      if (frame > 0) return false;
      const float sx = p.x - 0.66f, sy = p.y - 0.37f;
      if (sx * sx + sy * sy <= 0.085f * 0.085f) return true;
      // Static, so the list is built once and not for every sample; the closing edge forms the
      // flat base.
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
      // Splicing relinks the node without invalidating iterators, so the one held in index_ stays
      // good.
      order_.splice(order_.end(), order_, it->second);
      return it->second->second;
    }
    order_.emplace_back(key, Texture::Create(make(), "shape " + key));
    index_[key] = std::prev(order_.end());
    // The index entry goes first because its key is read from the node about to be popped. The
    // newest entry sits at the back and survives.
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

// Rounds edges, not sizes, so rectangles sharing an edge still meet: x 10.4, w 20.3 becomes 10 to
// 31, width 21.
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

Image PickerIconPicture(PickerIconShape shape, int size, float strokeWidth) {
  Image image = WhiteWithAlpha(size, size);
  constexpr int kSamples = 4;  // 4 x 4 samples a pixel
  const float step = 1.0f / (kSamples * size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      int hits = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
          // Samples sit at sub-cell centres: for size 2 they run from 0.0625 to 0.9375.
          Vector2 p{(x * kSamples + sx + 0.5f) * step, (y * kSamples + sy + 0.5f) * step};
          hits += IconCovers(shape, p, strokeWidth) ? 1 : 0;
        }
      image.rgba[(static_cast<size_t>(y) * size + x) * 4 + 3] =
          AlphaByte(static_cast<float>(hits) / (kSamples * kSamples));
    }
  return image;
}

void PickerIcon::Draw(const ui::UiDrawContext& context, const ui::UiPlacement& placement) const {
  if (!context.list) return;
  const Color c = DrawColor();
  if (c.a <= 0) return;
  const Rect b = placement.ScreenBounds();
  const float side = std::min(b.w, b.h);
  const PixelRect box = Snap({b.x + (b.w - side) / 2, b.y + (b.h - side) / 2, side, side});
  // Snapping can make the sides differ by a pixel; the smaller keeps texture and target square and
  // equal in size.
  const int size = std::min(box.w, box.h);
  if (size <= 0) return;
  // Colour is left out of the key because tinting happens at draw time, so differently coloured
  // icons share a texture.
  const std::string key = "icon/" + std::to_string(static_cast<int>(shape)) + "/" +
                          std::to_string(size) + "/" + std::to_string(strokeWidth);
  auto picture =
      ShapeCache::Instance().Get(key, [&] { return PickerIconPicture(shape, size, strokeWidth); });
  context.list->DrawRect(picture, ToRect({box.x, box.y, size, size}), {0, 0, 1, 1}, c);
}

}  // namespace plimsy::platform
