#include <SDL.h>

#include <atomic>
#include <mutex>
#include <unordered_set>

#include "platform/log.h"
#include "platform/texture.h"

namespace plimsy::platform {
namespace {
uint64_t NextTextureId() {
  static std::atomic<uint64_t> next{1};  // unique across engines on several threads
  return next++;
}
}  // namespace

Texture::Texture(Image image, std::string name)
    : image_(std::move(image)), name_(std::move(name)), id_(NextTextureId()) {}

namespace {
// Caches of engines on several threads come and go: the set is shared, behind a lock.
std::mutex liveCachesMutex;
std::unordered_set<uint64_t>& LiveCaches() {
  static std::unordered_set<uint64_t> live;
  return live;
}
}  // namespace

TextureCache::TextureCache(SDL_Renderer* renderer) : renderer_(renderer) {
  static std::atomic<uint64_t> next{1};
  serial_ = next++;
  std::lock_guard lock(liveCachesMutex);
  LiveCaches().insert(serial_);
}

TextureCache::~TextureCache() {
  {
    std::lock_guard lock(liveCachesMutex);
    LiveCaches().erase(serial_);
  }
  for (auto& [id, e] : entries_)
    if (e.sdl) SDL_DestroyTexture(e.sdl);
}

bool TextureCache::IsAlive(uint64_t serial) {
  std::lock_guard lock(liveCachesMutex);
  return LiveCaches().count(serial) != 0;
}

SDL_Texture* TextureCache::Get(const std::shared_ptr<Texture>& texture) {
  if (!texture || !renderer_ || texture->image().Empty()) return nullptr;
  Entry& e = entries_[texture->id()];
  if (e.sdl && e.version == texture->version()) return e.sdl;
  const Image& img = texture->image();
  if (e.sdl && (e.width != img.width || e.height != img.height)) {
    SDL_DestroyTexture(e.sdl);
    e.sdl = nullptr;
  }
  if (!e.sdl) {
    // ABGR8888 is R, G, B, A in memory order on little-endian machines: our Image layout.
    e.sdl = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                              img.width, img.height);
    if (!e.sdl) {
      LogOnce(LogLevel::Error, "texture-create",
              std::string("cannot create a texture: ") + SDL_GetError());
      entries_.erase(texture->id());
      return nullptr;
    }
    SDL_SetTextureBlendMode(e.sdl, SDL_BLENDMODE_BLEND);
    e.owner = texture;
    e.width = img.width;
    e.height = img.height;
  }
  SDL_SetTextureScaleMode(
      e.sdl, texture->filter == TextureFilter::Linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
  SDL_UpdateTexture(e.sdl, nullptr, img.rgba.data(), img.width * 4);
  e.version = texture->version();
  return e.sdl;
}

void TextureCache::Collect() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->second.owner.expired()) {
      if (it->second.sdl) SDL_DestroyTexture(it->second.sdl);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace plimsy::platform
