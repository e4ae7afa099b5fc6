// platform/texture.h: pictures the renderer can draw (an image plus its GPU copy).
// Main thread only. Backends: [x] sdl (SDL_Texture per renderer, uploaded lazily)
//                              [x] headless (the image alone; no upload without a renderer)
//
// A Texture owns its Image. Callers that change the pixels call Apply(), which bumps the
// version; the renderer re-uploads a texture whose version changed. GPU copies live in a
// TextureCache that belongs to one SDL_Renderer, so destroying a renderer never leaves a
// texture pointing at freed GPU memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/images.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace plimsy::platform {

enum class TextureFilter { Linear, Nearest };

class Texture {
 public:
  explicit Texture(Image image, std::string name = {});
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  static std::shared_ptr<Texture> Create(Image image, std::string name = {}) {
    return std::make_shared<Texture>(std::move(image), std::move(name));
  }

  const std::string& name() const { return name_; }
  int width() const { return image_.width; }
  int height() const { return image_.height; }
  const Image& image() const { return image_; }
  // For changing pixels in place; call Apply() afterwards.
  Image& MutableImage() { return image_; }
  void Apply() { ++version_; }

  uint64_t id() const { return id_; }
  uint64_t version() const { return version_; }
  TextureFilter filter = TextureFilter::Linear;

 private:
  Image image_;
  std::string name_;
  uint64_t id_;
  uint64_t version_ = 1;
};

// ScaleTo (platform/images.h) of the texture's image, marked for re-upload.
inline Texture& ScaleTo(Texture& texture, int32_t width, int32_t height) {
  ScaleTo(texture.MutableImage(), width, height);
  texture.Apply();
  return texture;
}

// The GPU copies of textures for one renderer. Entries of textures that no longer exist are
// released by Collect(), which the render passes call once per frame.
class TextureCache {
 public:
  explicit TextureCache(SDL_Renderer* renderer);
  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  // The SDL texture of `texture`, created or re-uploaded as needed; null on failure (logged once).
  SDL_Texture* Get(const std::shared_ptr<Texture>& texture);
  void Collect();
  SDL_Renderer* renderer() const { return renderer_; }
  size_t Size() const { return entries_.size(); }
  // A number naming this cache (and so its renderer) for the life of the process. Textures that
  // others create on the renderer die with it; IsAlive tells whether that has happened.
  uint64_t serial() const { return serial_; }
  static bool IsAlive(uint64_t serial);

 private:
  struct Entry {
    std::weak_ptr<Texture> owner;
    SDL_Texture* sdl = nullptr;
    uint64_t version = 0;
    int width = 0, height = 0;
  };
  SDL_Renderer* renderer_;
  uint64_t serial_;
  std::unordered_map<uint64_t, Entry> entries_;
};

}  // namespace plimsy::platform
