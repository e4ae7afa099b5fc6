// render/world_frame.h: the frame the world pass is drawing, shared by its passes: the surface
// it draws with (render/world_surface.h), how world units map to its pixels, the frame's items
// (render/world_items.h), the page as the screen shows it, and the screen-sized render targets
// (the canvas, the layer, and spare ones to use again).
// Main thread only. No SDL: the surface does the drawing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/images.h"
#include "platform/texture.h"
#include "render/lines/line_mesh_cache.h"
#include "render/world_items.h"
#include "render/world_surface.h"

namespace plimsy::platform {

// The page as the screen shows it: resampled on the CPU (render/lines/background_image.h),
// again only when its picture or place changed; a new page colour only tints it anew.
class PagePicture {
 public:
  // Makes the picture again for this background and screen.
  void Rebuild(const SpriteRenderer* background, const Affine& backgroundToWorld, float centerX,
               float centerY, float pixelsPerUnit, int width, int height);
  // The picture's texture on the frame's renderer (null before the first Rebuild).
  SDL_Texture* Texture(TextureCache& textures);
  // Its pixels, as large as the screen (null before the first Rebuild).
  const Image* Pixels() const { return picture_ ? &picture_->image() : nullptr; }

 private:
  void Make();
  std::shared_ptr<platform::Texture> picture_;  // the page as the screen shows it
  Image resampled_;                             // ... before its tint
  uint64_t resampledSignature_ = 0;
};

struct WorldFrame {
  Engine* engine = nullptr;
  WorldSurface* surface = nullptr;
  TextureCache* textures = nullptr;
  WorldItems* world = nullptr;
  PagePicture* page = nullptr;
  ScreenMapping mapping;
  LineMeshParams params;
  Affine worldToPixels;  // world units to target pixels (x right, y down)
  bool timed = false;    // the engine's work budget holds this frame

  // Render targets, all the size of the screen, on the renderer of `serial`.
  uint64_t serial = 0;
  int width = 0, height = 0;
  float centerX = 0, centerY = 0, pixelsPerUnit = 0;
  bool targetsSupported = false;
  SDL_Texture* canvas = nullptr;
  SDL_Texture* layer = nullptr;
  std::vector<SDL_Texture*> spare;  // screen-sized targets to use again

  std::vector<Item>& items() const { return world->items; }
  // The frame has spent its work budget (never when no budget holds it).
  bool OutOfTime() const { return timed && engine->OverWorkBudget(); }
  PixelRect Screen() const { return {0, 0, width, height}; }
  SDL_Texture* MakeTarget(int w, int h) const { return surface->MakeTarget(w, h); }
  SDL_Texture* MakeScreenTarget() {
    if (!spare.empty()) {
      SDL_Texture* t = spare.back();
      spare.pop_back();
      return t;
    }
    return MakeTarget(width, height);
  }
  // Frees a target made on the frame's renderer (SDL freed it already if that renderer died).
  void Destroy(SDL_Texture* t) const {
    if (t && TextureCache::IsAlive(serial)) surface->Destroy(t);
  }
  void SetTarget(SDL_Texture* t) const { surface->SetTarget(t); }
  // All of `from` onto all of `to`.
  void Copy(SDL_Texture* from, SDL_Texture* to) const {
    surface->SetTarget(to);
    surface->Copy(from, nullptr, nullptr);
  }
  SDL_Texture* Sdl(const std::shared_ptr<platform::Texture>& t) const {
    return t ? textures->Get(t) : nullptr;
  }
  SDL_Texture* Page() const { return page->Texture(*textures); }
  // Grows `b` by the screen pixel of a world point.
  void Include(PixelBounds& b, float x, float y) const {
    b.Add(mapping.ToScreenX(x), mapping.ToScreenY(y));
  }
};

}  // namespace plimsy::platform
