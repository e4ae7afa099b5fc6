// render/layer_pass.h: translucent lines (render/world_renderer.h): drawn opaque into a layer
// that is then laid on the picture with their alpha, so a stroke crossing itself does not
// darken where it overlaps. The newest group with translucent lines is drawn item after item
// as it grows, each such line keeping a layer of its own, and each frame draws again only the
// tiles where a triangle may have changed.
// Main thread only. Draws through the frame's surface (render/world_frame.h).
#pragma once

#include <cstddef>
#include <vector>

#include "render/checkpoints.h"
#include "render/item_meshes.h"
#include "render/screen_tiles.h"

namespace plimsy::platform {

// One item of a newest group drawn item after item (GroupMode::Layered): what of it is final
// and already in the canvas (or in its layer), and where that lies.
struct LiveItem {
  size_t committed = 0;  // indices laid end to end whose triangles no longer change
  struct Box {
    size_t from, to;
    PixelRect pixels;
    size_t firstFine = 0, endFine = 0;  // its parts in `fine`
  };
  // The committed triangles, in order, with their pixels: a box per piece (a chord) or per
  // frame's part of a line, each of a few triangles' boxes in `fine`.
  std::vector<Box> boxes, fine;
  bool translucent = false;
  float alpha = 1;               // a translucent item's alpha, as its layer is laid on
  Color clear{};                 // ... and the colour its layer was cleared to
  SDL_Texture* layer = nullptr;  // its committed triangles drawn opaque (a screen target)
};

// A group drawn item after item as it grows: its items, and the pixels of their triangles that
// may still change (drawn again next frame) and of all drawn so far.
struct LayeredGrowth {
  std::vector<LiveItem> live;
  bool liveDrawn = false;
  std::vector<PixelRect> liveTail;  // each unfinished triangle's pixels
  PixelRect liveArea;
};

class LayerPass {
 public:
  LayerPass(WorldFrame& frame, const ItemMeshes& meshes) : f_(frame), meshes_(meshes) {}

  // Draws meshes opaque into the layer and lays the layer on the target with `alpha`.
  void DrawLayered(const std::vector<const Mesh*>& meshes, SDL_Texture* tex, float alpha,
                   Color clear);
  // The newest group [g, end) as it grows, into the canvas.
  void Advance(size_t g, size_t end, LayeredGrowth& growth, Checkpoints& checkpoints);

 private:
  static constexpr size_t kFineTriangles = 8;
  void AddBoxes(const Parts& p, size_t from, size_t to, LiveItem& l) const;

  WorldFrame& f_;
  const ItemMeshes& meshes_;
  ScreenTiles tiles;
  std::vector<PixelRect> runs;
  std::vector<Parts> parts;
};

}  // namespace plimsy::platform
