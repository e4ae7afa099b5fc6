// render/item_meshes.h: the meshes of the world's items, in world units, built on the CPU and
// kept from frame to frame (render/lines/line_mesh_cache.h for line drawables; on the
// component, render/world_items.h, for the others): a sprite's quad, a trail's quads (a chunk
// of stamps at a time), a shape's outline (a span at a time) and samples, a line renderer's
// ribbon; and what the passes ask of them: their pixels, their chunks, an eraser's stamps.
// Main thread only. No renderer: the passes hand the meshes to the frame's surface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "render/lines/line_mesh_cache.h"
#include "render/world_frame.h"

namespace plimsy::platform {

inline constexpr float kOpaqueAlpha = 0.999f;

// An item's meshes laid end to end, with its chunks (for drawing in parts).
struct Parts {
  const std::vector<const Mesh*>* pieces = nullptr;
  const Mesh* single = nullptr;
  size_t indexCount = 0;
  const std::vector<uint32_t>* chunkEnds = nullptr;
  size_t finalIndices = SIZE_MAX;  // indices that stay as they are, when more than the chunks
  SDL_Texture* texture = nullptr;
  size_t CompleteChunks() const { return chunkEnds ? chunkEnds->size() : 0; }
  // Indices laid end to end that no longer change (while the item's generation holds).
  size_t Final() const {
    size_t n = CompleteChunks();
    size_t chunked = n == 0 ? 0 : (*chunkEnds)[n - 1];
    return std::min(finalIndices != SIZE_MAX ? std::max(finalIndices, chunked) : chunked,
                    indexCount);
  }
  // Index range of round r: chunk r while complete, then the rest, then nothing.
  std::pair<size_t, size_t> Round(size_t r) const {
    size_t n = CompleteChunks();
    size_t begin = r == 0 ? 0 : (r - 1 < n ? (*chunkEnds)[r - 1] : indexCount);
    size_t end = r < n ? (*chunkEnds)[r] : indexCount;
    if (r > n) begin = end = indexCount;
    return {std::min(begin, indexCount), std::min(end, indexCount)};
  }
};

// fn(mesh, offset of the mesh, first index, end index) for the part of each of an item's
// meshes, laid end to end, that falls in indices [from, to).
template <class F>
void ForEachMeshRange(const Parts& p, size_t from, size_t to, F fn) {
  if (from >= to) return;
  if (p.single) {
    fn(*p.single, size_t{0}, from, to);
  } else if (p.pieces) {
    size_t offset = 0;
    for (const Mesh* m : *p.pieces) {
      size_t n = m->indices.size();
      if (offset + n > from && offset < to)
        fn(*m, offset, from > offset ? from - offset : 0, std::min(n, to - offset));
      offset += n;
      if (offset >= to) break;
    }
  }
}

// Queues the triangles of indices [from, to) of an item's meshes laid end to end; returns how
// many.
size_t DrawPart(WorldSurface& surface, const Parts& p, size_t from, size_t to,
                float alphaScale = 1);

SpriteMaterial MaterialOf(const Item& it);
inline bool IsEraser(const Item& it) { return MaterialOf(it) == SpriteMaterial::Eraser; }
bool IsTranslucent(const LineDrawable& d, const LineMeshCache& c);
bool IsFilledShape(const Item& it);
bool Finite(const Affine& m);

class ItemMeshes {
 public:
  explicit ItemMeshes(WorldFrame& frame) : f_(frame) {}

  LineMeshCache* LineMeshes(const Item& it) const;
  SDL_Texture* LineTexture(const Item& it) const;
  ComponentMeshes& TrailMeshes(const Item& it) const;
  ComponentMeshes& SpriteMeshes(const Item& it) const;
  ShapeData& ShapeMeshes(const Item& it) const;
  ComponentMeshes& LineRendererMeshes(const Item& it) const;
  // Frees an item's meshes once its picture is in the canvas.
  void ReleaseMeshes(const Item& it) const;
  Parts PartsOf(const Item& it) const;
  // What names a growing item's triangles while they stay as they are (ids, generations and
  // the look of the whole item; a change means it is drawn afresh).
  uint64_t IdentityOf(const Item& it) const;

  // Pixels an item covers (its meshes built as needed).
  PixelRect ItemBounds(const Item& it) const;
  PixelRect GroupBounds(size_t from, size_t to) const;
  // The screen pixels that the vertices of indices [a, z) of a mesh cover.
  PixelRect PixelsOf(const Mesh& m, size_t a, size_t z) const;
  // World points to target pixels.
  void ToPixels(const std::vector<Vector2>& world, std::vector<Vector2>& out) const;

  // Calls fn(sprite, spriteToPixels, alpha) for each stamp of an eraser item from stamp
  // `first` on.
  template <class F>
  void ForEachStamp(const Item& it, size_t first, F fn) const {
    if (it.kind == ItemKind::Sprite) {
      auto* r = static_cast<SpriteRenderer*>(it.component);
      if (first == 0 && Finite(it.toWorld))
        fn(*r->sprite(), f_.worldToPixels.Then(it.toWorld), r->color().a);
      return;
    }
    auto* r = static_cast<SpriteTrailRenderer*>(it.component);
    const auto& stamps = r->stamps();
    for (size_t i = first; i < stamps.size(); ++i) {
      Affine m = StampToPixels(it.toWorld, stamps[i].position, stamps[i].scale);
      if (Finite(m)) fn(*r->sprite(), m, r->color().a);
    }
  }
  // fn(first index, pixels) for each triangle of indices [from, to) of an item's meshes laid
  // end to end.
  template <class F>
  void ForEachTriangleRect(const Parts& p, size_t from, size_t to, F fn) const {
    ForEachMeshRange(p, from, to, [&](const Mesh& m, size_t offset, size_t a, size_t z) {
      for (size_t i = a; i + 3 <= z && i + 3 <= m.indices.size(); i += 3)
        fn(offset + i, PixelsOf(m, i, i + 3));
    });
  }

 private:
  uint64_t BuildKey(const Item& it) const;
  // A stamp's map from its sprite's own space to target pixels.
  Affine StampToPixels(const Affine& toWorld, Vector3 position, float scale) const;

  WorldFrame& f_;
};

}  // namespace plimsy::platform
