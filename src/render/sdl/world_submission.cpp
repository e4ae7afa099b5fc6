// The world pass's surface on an SDL_Renderer (render/world_surface.h): the only part of the
// world renderer that calls SDL. Meshes go through render/sdl/geometry_batch.h.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/log.h"
#include "render/sdl/geometry_batch.h"
#include "render/world_surface.h"

namespace plimsy::platform {
namespace {

// Carries out the world pass's drawing on an SDL_Renderer. BeginFrame takes the renderer and notes
// its target, and BeginMeshes must follow before meshes are added. Meshes wait in the batch while
// copies, fills and clip changes go to SDL at once, so order matters: SetTarget and LayPixels
// flush the batch themselves, but before Copy, LayOn, Clear or Clip the caller must call Flush if
// queued meshes are to come first.
SDL_Rect ToSdl(const PixelRect& r) {
  return {r.x0, r.y0, r.Width(), r.Height()};
}

class SdlWorldSurface final : public WorldSurface {
 public:
  void BeginFrame(SDL_Renderer* renderer) override {
    renderer_ = renderer;
    // The target in force at the start of the frame counts as the screen, whether it is the window
    // (null) or a texture, so SetTarget(Screen()) leads back to it.
    screen_ = target_ = SDL_GetRenderTarget(renderer);
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  }
  SDL_Texture* Screen() const override { return screen_; }
  bool Software() const override { return software_; }
  bool TargetsSupported() override { return SDL_RenderTargetSupported(renderer_) == SDL_TRUE; }
  void BeginMeshes(const ScreenMapping& mapping) override { batch_.Begin(renderer_, mapping); }

  SDL_Texture* MakeTarget(int w, int h) override {
    SDL_Texture* t =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!t) {
      LogOnce(LogLevel::Error, "world-render-target",
              std::string("cannot create a render target: ") + SDL_GetError());
      return nullptr;
    }
    // A new target's pixels are undefined until it is cleared or drawn over.
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
    return t;
  }
  void Destroy(SDL_Texture* texture) override { SDL_DestroyTexture(texture); }
  void SetTarget(SDL_Texture* t) override {
    // Relies on target_ matching SDL's own state, so targets must be changed only through here
    // while a frame is drawn.
    if (t == target_) return;
    // Queued meshes belong to the old target and would otherwise land on the new one.
    batch_.Flush();
    SDL_SetRenderTarget(renderer_, t);
    target_ = t;
  }
  SDL_Texture* Target() const override { return target_; }

  void Copy(SDL_Texture* texture, const PixelRect* from, const PixelRect* to) override {
    // A null from means the whole texture, a null to the whole target.
    SDL_Rect src = from ? ToSdl(*from) : SDL_Rect{}, dst = to ? ToSdl(*to) : SDL_Rect{};
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    SDL_RenderCopy(renderer_, texture, from ? &src : nullptr, to ? &dst : nullptr);
  }
  void LayOn(SDL_Texture* texture, std::span<const PixelRect> rects, uint8_t alpha) override {
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureAlphaMod(texture, alpha);
    for (const PixelRect& rect : rects) {
      SDL_Rect r = ToSdl(rect);
      // Source and destination are the same rectangle, so the texture has to line up with the
      // target pixel for pixel.
      SDL_RenderCopy(renderer_, texture, &r, &r);
    }
    // The alpha stays with the texture, so leaving it would carry over into later copies.
    SDL_SetTextureAlphaMod(texture, 255);
  }
  void Clear(const PixelRect* rect, MeshColor c) override {
    SDL_Rect r = rect ? ToSdl(*rect) : SDL_Rect{};
    // Without blending the fill replaces what is there, alpha included; blended, a colour of alpha
    // 0 would change nothing. The alpha of c is not used.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, 0);
    SDL_RenderFillRect(renderer_, rect ? &r : nullptr);
  }
  void LayPixels(const std::vector<uint8_t>& rgba, const PixelRect& rect) override {
    if (rect.Empty()) return;
    int w = rect.Width(), h = rect.Height();
    // The texture is kept between calls and only grows, in steps of 256: a width of 300 makes 512.
    // The maximum keeps the other side, so 512 x 256 asked for 100 x 300 becomes 512 x 512.
    if (!pixels_ || pixelsW_ < w || pixelsH_ < h) {
      if (pixels_) SDL_DestroyTexture(pixels_);
      pixelsW_ = std::max(pixelsW_, (w + 255) / 256 * 256);
      pixelsH_ = std::max(pixelsH_, (h + 255) / 256 * 256);
      pixels_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING,
                                  pixelsW_, pixelsH_);
      if (!pixels_) {
        LogOnce(LogLevel::Error, "pixels-texture",
                std::string("cannot create a streaming texture: ") + SDL_GetError());
        // Zero sizes keep PixelsBytes honest, and the next call tries to create the texture again.
        pixelsW_ = pixelsH_ = 0;
        return;
      }
      SDL_SetTextureBlendMode(pixels_, SDL_BLENDMODE_BLEND);
    }
    SDL_Rect src{0, 0, w, h}, dst = ToSdl(rect);
    // Meshes queued earlier must lie under these pixels, so they are drawn first.
    batch_.Flush();
    // The rows are packed with no gaps, so rgba must hold at least w * h * 4 bytes.
    SDL_UpdateTexture(pixels_, &src, rgba.data(), w * 4);
    SDL_RenderCopy(renderer_, pixels_, &src, &dst);
  }
  size_t PixelsBytes() const override {
    return 4 * static_cast<size_t>(pixelsW_) * static_cast<size_t>(pixelsH_);
  }
  void ReleasePixels(bool alive) override {
    // SDL destroys a renderer's textures along with it, so when alive is false the pointer is only
    // forgotten.
    if (pixels_ && alive) SDL_DestroyTexture(pixels_);
    pixels_ = nullptr;
    pixelsW_ = pixelsH_ = 0;
  }
  void Clip(const PixelRect* rect) override {
    // A null rect turns clipping off. Queued meshes are clipped by whatever is set when they are
    // flushed, not when they were added.
    SDL_Rect r = rect ? ToSdl(*rect) : SDL_Rect{};
    SDL_RenderSetClipRect(renderer_, rect ? &r : nullptr);
  }

  void AddMesh(const Mesh& mesh, SDL_Texture* texture, float alphaScale) override {
    batch_.Add(mesh, {texture, SDL_BLENDMODE_BLEND, UvSource::Mesh, alphaScale});
  }
  void AddMeshRange(const Mesh& mesh, size_t firstIndex, size_t endIndex, SDL_Texture* texture,
                    float alphaScale) override {
    batch_.AddRange(mesh, firstIndex, endIndex,
                    {texture, SDL_BLENDMODE_BLEND, UvSource::Mesh, alphaScale});
  }
  void Flush() override { batch_.Flush(); }
  size_t TrianglesDrawn() const override { return batch_.trianglesDrawn(); }

 private:
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* screen_ = nullptr;
  SDL_Texture* target_ = nullptr;
  bool software_ = false;
  GeometryBatch batch_;
  SDL_Texture* pixels_ = nullptr;  // streaming, for laid-on pixels
  int pixelsW_ = 0, pixelsH_ = 0;
};

}  // namespace

// The surface has no renderer until BeginFrame, which has to come before any drawing.
std::unique_ptr<WorldSurface> MakeSdlWorldSurface() {
  return std::make_unique<SdlWorldSurface>();
}

}  // namespace plimsy::platform
