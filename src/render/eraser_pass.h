// render/eraser_pass.h: the eraser material (render/world_renderer.h). The coverage of an
// eraser's stamps is worked out on the CPU (render/lines/eraser_mask.h) and the page is laid
// on through it, so that an erased area shows exactly the page: a run of eraser items with one
// key as one coverage; the newest eraser trail a stamp at a time as it grows, into the canvas
// over the picture before it.
// Main thread only. Draws through the frame's surface (render/world_frame.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/checkpoints.h"
#include "render/item_meshes.h"
#include "render/lines/eraser_mask.h"

namespace plimsy::platform {

class EraserPass {
 public:
  EraserPass(WorldFrame& frame, const ItemMeshes& meshes) : f_(frame), meshes_(meshes) {}

  // Lays the page on the target through the coverage of `mask` over `rect`.
  void LayPage(const CoverageMask& mask, const PixelRect& rect);
  // Eraser items [from, to) with one key: one coverage, the page laid on once. Returns the
  // stamps drawn.
  size_t DrawRun(size_t from, size_t to);

  // The newest eraser trail (group g, alone in it) as it grows: a coverage of the whole
  // screen, the stamps from `done` on added to it and the page laid on the canvas with it where
  // they touched, over the canvas before the stroke. Returns the stamps in the canvas.
  void BeginLive();
  size_t AdvanceLive(size_t g, size_t done, Checkpoints& checkpoints);
  void EndLive() { liveMask_.Release(); }
  size_t LiveBytes() const { return liveMask_.Bytes(); }

 private:
  WorldFrame& f_;
  const ItemMeshes& meshes_;
  CoverageMask liveMask_, runMask_;
  std::vector<uint8_t> pixels_;
};

}  // namespace plimsy::platform
