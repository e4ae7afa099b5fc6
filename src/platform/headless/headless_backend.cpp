// The headless backend: no window and no event source (tests push input through Input), an
// optional SDL software renderer drawing into a surface of the requested size.
#include <SDL.h>

#include <chrono>
#include <memory>
#include <thread>

#include "platform/engine.h"
#include "platform/images.h"
#include "platform/log.h"
#include "platform/texture.h"

namespace plimsy::platform {
namespace {

class HeadlessBackend : public EngineBackend {
 public:
  HeadlessBackend(int width, int height, bool withRenderer)
      : width_(width), height_(height), withRenderer_(withRenderer) {
    if (withRenderer_) CreateRenderer();
  }
  ~HeadlessBackend() override { DestroyRenderer(); }

  void PumpEvents(Engine&) override {}

  void Render(Engine& engine) override { Draw(engine, false); }

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  SDL_Renderer* Renderer() const override { return renderer_; }

  double NowSeconds() const override {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
  }
  void SleepSeconds(double s) override {
    std::this_thread::sleep_for(std::chrono::duration<double>(s));
  }

  bool ReadPixels(Engine& engine, Image& out) override {
    if (!renderer_) return false;
    // The surface holds the last frame (frames left undrawn showed the same); one the world
    // renderer had not finished is drawn again whole, over it, so the next frame is drawn.
    if (!engine.LastFrameComplete()) {
      Draw(engine, true);
      engine.RequestRedraw();
    }
    out.Resize(width_, height_);
    SDL_RenderFlush(renderer_);
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, out.rgba.data(),
                             width_ * 4) != 0)
      return false;
    // The screen is opaque; blending leaves the surface's alpha just short of full.
    for (size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
    return true;
  }

  void Resize(int width, int height) {
    width_ = width;
    height_ = height;
    if (withRenderer_) {
      DestroyRenderer();
      CreateRenderer();
    }
  }

 private:
  void Draw(Engine& engine, bool capture) {
    RenderContext ctx;
    ctx.engine = &engine;
    ctx.width = width_;
    ctx.height = height_;
    ctx.capture = capture;
    if (renderer_) {
      ctx.renderer = renderer_;
      ctx.textures = textures_.get();
    }
    // A frame the same as the one on the surface is not drawn: the surface keeps it.
    if (!capture && !engine.DescribeFrame(ctx)) return;
    if (renderer_) {
      SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
      SDL_RenderClear(renderer_);
    }
    engine.RunRenderPasses(ctx);
    if (renderer_) {
      SDL_RenderFlush(renderer_);
      if (!capture) textures_->Collect();
    }
  }

  void CreateRenderer() {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface_) {
      LogError(std::string("cannot create the headless surface: ") + SDL_GetError());
      return;
    }
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (!renderer_) {
      LogError(std::string("cannot create the software renderer: ") + SDL_GetError());
      return;
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    textures_ = std::make_unique<TextureCache>(renderer_);
  }
  void DestroyRenderer() {
    textures_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
    renderer_ = nullptr;
    surface_ = nullptr;
  }

  int width_, height_;
  bool withRenderer_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<TextureCache> textures_;
};

}  // namespace

HeadlessEngine::HeadlessEngine(int width, int height, bool withRenderer)
    : Engine(std::make_unique<HeadlessBackend>(width, height, withRenderer)) {}

void HeadlessEngine::Resize(int width, int height) {
  static_cast<HeadlessBackend&>(backend()).Resize(width, height);
  RequestRedraw();  // a new surface holds no picture yet
}

}  // namespace plimsy::platform
