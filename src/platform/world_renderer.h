// platform/world_renderer.h: draws the world in step 6 (platform/engine.h): the page
// background, then every world item (submitted line drawables, active sprite renderers, sprite
// shapes and line renderers) by one sort key, then submission order.
// Main thread only. Backends: [x] sdl (SDL_RenderGeometryRaw)  [x] headless (software renderer,
// or nothing when the engine has no renderer)
//
// Sort key: a line drawable's render order; a sprite's depth layer (-z * 10 rounded, the
// stroke's layer); a sprite shape's render queue - 3500. The page background is below all of
// it and the UI above. Items with the same texture and blend mode that follow each other are
// drawn in one call. The picture of the longest run of items unchanged since the last frame is
// kept in a canvas texture (with checkpoints), so a frame costs the changed items only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine.h"
#include "platform/lines.h"

namespace plimsy::platform {

class WorldRenderer {
 public:
  explicit WorldRenderer(Engine& engine);
  ~WorldRenderer();
  WorldRenderer(const WorldRenderer&) = delete;
  WorldRenderer& operator=(const WorldRenderer&) = delete;

  // The world renderer of an engine (created on first use).
  static WorldRenderer& Of(Engine& engine) { return engine.Service<WorldRenderer>(); }

  // Queues a drawable for the next render (LineDrawable::Submit calls this).
  void Submit(std::shared_ptr<LineDrawable> drawable);
  // What has been submitted since the last render.
  const std::vector<std::shared_ptr<LineDrawable>>& Pending() const { return pending_; }
  // What the last render drew, in submission order.
  const std::vector<std::shared_ptr<LineDrawable>>& LastFrame() const { return lastFrame_; }

  // Draws the world into the context's renderer (the engine's world pass calls this).
  void Render(const RenderContext& context);

 private:
  Engine& engine_;
  uint64_t passId_ = 0;
  std::vector<std::shared_ptr<LineDrawable>> pending_;
  std::vector<std::shared_ptr<LineDrawable>> lastFrame_;
};

}  // namespace plimsy::platform
