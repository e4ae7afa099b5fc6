// render/world_renderer.h: draws the world in step 6 (platform/engine.h): the page
// background, then every world item (submitted line drawables, active sprite renderers, sprite
// shapes and line renderers) by one sort key, then submission order.
// Main thread only. Backends: [x] sdl (SDL_RenderGeometryRaw)  [x] headless (software renderer,
// or nothing when the engine has no renderer)
//
// Its parts, none of which calls SDL but the last: the items and their signatures
// (render/world_items.h) and meshes (render/item_meshes.h); what a frame does with the canvas
// cache, planned from plain data (render/canvas_plan.h); the kept pictures of the canvas
// (render/checkpoints.h); how a group is drawn (render/group_drawing.h), with the eraser
// (render/eraser_pass.h), translucent lines (render/layer_pass.h) and sprite shapes
// (render/shape_pass.h); all of it drawn through render/world_surface.h, whose SDL submission
// is render/sdl/world_submission.cpp.
//
// Sort key: a line drawable's render order; a sprite's depth layer (-z * 10 rounded, the
// stroke's layer); a sprite shape's render queue - 3500; a line renderer's sortingOrder. Equal
// keys keep their order: submitted drawables in submission order, then scene components in
// hierarchy order. The page background (the active sprite renderer marked isPageBackground,
// stretched as its transform says) is below all of it, the UI above. World units map to pixels
// through the main camera (orthographic, y up). Items with the same texture and blend mode
// that follow each other are drawn in one call.
//
// The eraser material draws a sprite's stamp with the page as it looks without any strokes
// (background picture and tint, or the clear colour beyond it), sampled at the same screen
// place, with the sprite's alpha as coverage. The coverage of all stamps of one key (an eraser
// stroke) is worked out together on the CPU (render/lines/eraser_mask.h), so an erased area
// shows exactly the page.
//
// Translucent line drawables (transparent, every colour alpha below 1) are drawn opaque into a
// layer that is then laid on the picture with their alpha, so a stroke crossing itself does not
// darken where it overlaps. Opaque drawables (transparent off) ignore their colours' alpha.
//
// The canvas cache: the picture of the longest run of items unchanged since they were last
// seen (same items, same order, same content, by ids and versions) is kept in a canvas texture,
// with checkpoints along the way, and a frame draws only what follows it. The newest stroke goes
// into the canvas a chunk at a time as it grows (render/lines/line_mesh_cache.h), so only its
// last few points are drawn each frame, however long it gets. Removing the newest strokes
// (undo), hiding or showing a group costs one redraw from the nearest valid checkpoint, never a
// redraw per frame. Checkpoints take at most four screens of pixels at any size. Callers see
// none of this: they still submit every live stroke every frame, and the picture is the same
// with the cache on or off. A resize, a camera change or a background change starts the canvas
// afresh. Meshes of what is in the canvas are freed and built again only if needed.
//
// The engine's work budget (Engine::SetWorkBudget, off unless set): drawing into the canvas
// stops once the frame has run that long (after at least one stroke, unless the budget went on
// other work before the world was drawn; then the next frame draws one whatever the time, so
// the picture always gets on). What does not fit (a large drawing just opened, a drawing shown
// again after a replay) goes in over the following frames; meanwhile those strokes are missing from
// the screen, the frame reports itself not whole (Engine::ReportIncompleteFrame, so a capture draws
// it whole) and PictureProgress() tells how far the picture is, for a loader shown over it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine.h"
#include "render/lines.h"

namespace plimsy::platform {

// The work budget the application gives a frame in its window (Engine::SetWorkBudget): with
// the rest of a frame's work it keeps frames well under 25 ms while a large drawing is drawn
// into the canvas.
inline constexpr double kWindowWorkBudget = 0.012;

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

  // The engine's world pass: describes the frame (gathers its items, platform/engine.h), then
  // draws it.
  void Describe(const RenderContext& context, FrameDescription& description);
  // Describes and draws the world into the context's renderer at once.
  void Render(const RenderContext& context);

  // The canvas cache is on by default. Off, every item is drawn every frame: the same picture,
  // slower (for comparisons and measurements).
  void SetCanvasCacheEnabled(bool enabled);
  bool CanvasCacheEnabled() const;
  // The share of the last frame's items its picture showed: 1 when whole, less while strokes
  // wait for the budget of later frames.
  double PictureProgress() const;

  // What the last render did.
  struct FrameStats {
    size_t items = 0;            // world items in the frame (the background not counted)
    size_t fromCanvas = 0;       // items whose picture came from the canvas
    size_t bakedItems = 0;       // items drawn into the canvas this frame
    size_t directItems = 0;      // items drawn onto the screen this frame
    size_t trianglesDrawn = 0;   // triangles handed to the renderer
    bool restored = false;       // the canvas was rebuilt from a checkpoint
    size_t restoredFrom = 0;     // ... holding this many items
    size_t checkpoints = 0;      // checkpoints kept (besides the canvas itself)
    size_t pendingItems = 0;     // settled items left for later frames by the bake budget
    size_t partialItems = 0;     // items of the newest group, in the canvas in part
    size_t checkpointBytes = 0;  // pixels of the checkpoints
    size_t targetBytes = 0;      // pixels of every texture the renderer keeps, checkpoints too
    size_t cpuBytes = 0;         // the eraser's coverage of the newest stroke
  };
  const FrameStats& LastFrameStats() const;

 private:
  struct Impl;
  Engine& engine_;
  uint64_t passId_ = 0;
  std::vector<std::shared_ptr<LineDrawable>> pending_;
  std::vector<std::shared_ptr<LineDrawable>> lastFrame_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace plimsy::platform
