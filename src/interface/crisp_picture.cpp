#include "interface/crisp_picture.h"

#include <cmath>
#include <deque>
#include <map>
#include <tuple>

#include "platform/images.h"

namespace plimsy {

using platform::Sprite;
using platform::Texture;
namespace ui = platform::ui;

namespace {

constexpr size_t kMaxCopies = 256;
constexpr int kMaxSide = 2048;

// (texture id, texture version, source rectangle, width, height)
using CopyKey = std::tuple<uint64_t, uint64_t, float, float, float, float, int, int>;

struct CopyCache {
  std::map<CopyKey, std::shared_ptr<Sprite>> copies;
  std::deque<CopyKey> order;  // oldest first
};

CopyCache& Cache() {
  static CopyCache* cache = new CopyCache();  // kept until exit, like the textures it holds
  return *cache;
}

std::shared_ptr<Sprite> CopyAt(const Sprite& source, int width, int height) {
  const Texture& texture = *source.texture;
  const Rect r = source.rect;
  CopyKey key{texture.id(), texture.version(), r.x, r.y, r.w, r.h, width, height};
  CopyCache& cache = Cache();
  if (auto it = cache.copies.find(key); it != cache.copies.end()) return it->second;
  // The sprite's part of its texture, then resampled to the size shown.
  const platform::Image& whole = texture.image();
  const int x0 = static_cast<int>(r.x), y0 = static_cast<int>(r.y);
  const int w = static_cast<int>(r.w), h = static_cast<int>(r.h);
  if (w <= 0 || h <= 0 || x0 < 0 || y0 < 0 || x0 + w > whole.width || y0 + h > whole.height)
    return nullptr;
  platform::Image part(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) part.SetPixel(x, y, whole.GetPixel(x0 + x, y0 + y));
  auto copy = Sprite::Create(Texture::Create(platform::ResampleImage(part, width, height),
                                             texture.name() + "@" + std::to_string(width)),
                             source.pixelsPerUnit * static_cast<float>(width) / r.w, source.pivot);
  cache.copies[key] = copy;
  cache.order.push_back(key);
  while (cache.order.size() > kMaxCopies) {
    cache.copies.erase(cache.order.front());
    cache.order.pop_front();
  }
  return copy;
}

const ui::Canvas* RootCanvasOf(const platform::GameObject& o) {
  const ui::Canvas* found = nullptr;
  for (const platform::GameObject* p = &o; p; p = p->parent())
    if (const auto* c = p->GetComponent<ui::Canvas>()) found = c;
  return found;
}

}  // namespace

size_t CrispPicture::CachedCopies() {
  return Cache().copies.size();
}

void CrispPicture::Refresh() {
  auto* image = gameObject().GetComponent<ui::Image>();
  auto* rt = gameObject().GetComponent<ui::RectTransform>();
  if (!image || !rt) return;
  if (image->sprite != shown_) {  // a picture given from outside: the new source
    source_ = image->sprite;
    shown_ = source_;
    screenWidth_ = -1;
  }
  platform::Engine& engine = platform::Engine::Current();
  if (engine.ScreenWidth() == screenWidth_ && engine.ScreenHeight() == screenHeight_ &&
      rt->sizeDelta.x == sizeW_ && rt->sizeDelta.y == sizeH_)
    return;
  screenWidth_ = engine.ScreenWidth();
  screenHeight_ = engine.ScreenHeight();
  sizeW_ = rt->sizeDelta.x;
  sizeH_ = rt->sizeDelta.y;
  if (!source_ || !source_->texture) return;
  const ui::Canvas* canvas = RootCanvasOf(gameObject());
  const float scale = canvas ? canvas->ScaleFactorFor(screenWidth_, screenHeight_) : 1;
  // The rectangle without the local scales on the way (animations), and the part the picture
  // covers in it.
  const Rect rect = rt->rect();
  const Rect drawn = image->DrawRect(rect, rt->pivot);
  const float w = drawn.w * scale, h = drawn.h * scale;
  if (!(w >= 1 && h >= 1) || w > kMaxSide || h > kMaxSide) return;
  const int width = static_cast<int>(std::lround(w)), height = static_cast<int>(std::lround(h));
  std::shared_ptr<Sprite> copy = source_;
  if (width != static_cast<int>(source_->rect.w) || height != static_cast<int>(source_->rect.h))
    if (std::shared_ptr<Sprite> made = CopyAt(*source_, width, height)) copy = made;
  shown_ = copy;
  image->sprite = copy;
}

}  // namespace plimsy
