// render/group_drawing.h: how a group (the items of one sort key, one stroke) is drawn, the
// same way with the canvas on or off:
//   - in rounds: when every item can be drawn in parts (opaque line drawables, normal sprite
//     trails), round r draws chunk r (render/lines/line_mesh_cache.h) of each item in turn;
//   - otherwise item after item, each whole (translucent lines through a layer,
//     render/layer_pass.h; a run of eraser items with one key as one coverage,
//     render/eraser_pass.h; shapes, render/shape_pass.h).
// Main thread only. Draws through the frame's surface (render/world_frame.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/canvas_plan.h"
#include "render/eraser_pass.h"
#include "render/item_meshes.h"
#include "render/layer_pass.h"
#include "render/shape_pass.h"

namespace plimsy::platform {

inline constexpr size_t kAllRounds = SIZE_MAX;

class GroupDrawing {
 public:
  GroupDrawing(WorldFrame& frame, const ItemMeshes& meshes, EraserPass& eraser,
               ShapePass& shapes, LayerPass& layers)
      : f_(frame), meshes_(meshes), eraser_(eraser), shapes_(shapes), layers_(layers) {}

  // How the group [from, to) is drawn (GroupMode::EraserTrail and ShapeLive only tell how the
  // newest group grows; drawn whole, such a group is drawn item after item).
  GroupMode ModeOf(size_t from, size_t to);
  // A whole group, the canonical way. Returns the triangles drawn.
  size_t DrawGroup(size_t from, size_t to);
  // Items [from, to) item after item, a run of eraser items as one coverage.
  size_t DrawRange(size_t from, size_t to);

  // The parts of the items [from, to) (render/item_meshes.h), for the calls below.
  void GatherParts(size_t from, size_t to);
  const std::vector<Parts>& parts() const { return partsScratch; }
  size_t CompleteRounds() const;
  // Rounds [r0, r1) of a group in rounds mode (parts gathered); stops early, after at least
  // one round, when `budgeted` and the frame's budget is spent. Returns the rounds drawn up to.
  size_t DrawRounds(size_t r0, size_t r1, bool budgeted, size_t* triangles);

 private:
  static constexpr size_t kRoundsPerClockCheck = 16;
  size_t TotalRounds() const;
  size_t Draw(const Item& it);
  size_t DrawLine(const Item& it);
  size_t DrawLineRenderer(const Item& it);

  WorldFrame& f_;
  const ItemMeshes& meshes_;
  EraserPass& eraser_;
  ShapePass& shapes_;
  LayerPass& layers_;
  std::vector<Parts> partsScratch;
};

}  // namespace plimsy::platform
