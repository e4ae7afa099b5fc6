// render/shape_pass.h: sprite shapes (render/sprites.h). A shape's fill is worked out on the
// CPU from its outline's windings (render/lines/shape_fill.h) and laid on as pixels; its
// outline is a mesh (render/item_meshes.h). The newest closed shape, as it grows, is drawn
// again in the canvas only where its fill or outline changed.
// Main thread only. Draws through the frame's surface (render/world_frame.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/checkpoints.h"
#include "render/item_meshes.h"
#include "render/lines/shape_fill.h"
#include "render/screen_tiles.h"

namespace plimsy::platform {

// A growing shape: its outline's samples (pixels) and spans as last drawn.
struct ShapeGrowth {
  bool drawn = false;
  PixelRect area;  // the pixels it covered so far
  std::vector<Vector2> pixels;
  std::vector<uint32_t> spans;
};

class ShapePass {
 public:
  ShapePass(WorldFrame& frame, const ItemMeshes& meshes) : f_(frame), meshes_(meshes) {}

  // A shape whole: its fill, then its outline. Returns the outline's triangles.
  size_t DrawShape(const Item& it);
  // The newest shape (group g, alone in it) as it grows, into the canvas.
  void Advance(size_t g, ShapeGrowth& growth, Checkpoints& checkpoints);
  // Frees what the growing shape kept.
  void EndLive() {
    liveWindings.Release();
    fillPattern.Release();
  }

 private:
  void AddOutline(const ShapeData& m);
  static size_t OutlineTriangles(const ShapeData& m);
  FillLook FillLookOf(const Item& it);
  void LayFill(const Item& it, const WindingBuffer& windings, const PixelRect& rect);

  WorldFrame& f_;
  const ItemMeshes& meshes_;
  // Their fill's windings (the newest shape's kept from frame to frame).
  WindingBuffer shapeScratch, liveWindings;
  FillPattern fillPattern;
  std::vector<uint8_t> fillPixels;
  std::vector<Vector2> deltaLoop;
  ScreenTiles tiles;
  std::vector<int> runOf;
  std::vector<PixelRect> runs;
  std::vector<std::vector<uint32_t>> tileSamples;
  std::vector<Vector2> pixelScratch;
};

}  // namespace plimsy::platform
