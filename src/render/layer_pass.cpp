// Translucent lines through layers (render/layer_pass.h).
#include "render/layer_pass.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace plimsy::platform {

// Draws meshes opaque into the layer and lays the layer on the target with `alpha`.
void LayerPass::DrawLayered(const std::vector<const Mesh*>& meshes, SDL_Texture* tex, float alpha,
                 Color clear) {
  if (!f_.layer && f_.targetsSupported) f_.layer = f_.MakeScreenTarget();
  if (!f_.layer) {  // no layer: draw directly
    for (const Mesh* m : meshes) f_.surface->AddMesh(*m, tex);
    return;
  }
  PixelBounds b;
  for (const Mesh* m : meshes)
    for (const MeshVertex& v : m->vertices) f_.Include(b, v.x, v.y);
  PixelRect rect = b.Clipped(f_.width, f_.height);
  if (rect.Empty()) return;
  SDL_Texture* back = f_.surface->Target();
  f_.SetTarget(f_.layer);
  f_.surface->Clear(&rect, ToMeshColor(clear, 0));
  for (const Mesh* m : meshes)
    f_.surface->AddMesh(*m, tex, 1.0f / alpha);
  f_.SetTarget(back);
  f_.surface->LayOn(f_.layer, std::span<const PixelRect>(&rect, 1), static_cast<uint8_t>(std::lround(Clamp01(alpha) * 255)));
}

// The newest group drawn item after item (translucent lines through their layers) as it
// grows. Each translucent line keeps a layer of its own holding its final triangles, drawn
// opaque as the canonical layer is; the canvas holds the whole group as last drawn. A frame
// draws again only the tiles where a triangle may have changed (those of the last frame's
// unfinished part and of everything past the part then final): the canvas before the group
// there, then each item in order, a translucent one as its layer plus its unfinished part laid
// on with its alpha, an opaque one as its triangles that reach those tiles. So a pixel is laid
// on exactly as a drawing of the whole group lays it on, and no alpha twice.
void LayerPass::Advance(size_t g, size_t end, LayeredGrowth& partial, Checkpoints& checkpoints) {
  parts.clear();
  for (size_t j = g; j < end; ++j) parts.push_back(meshes_.PartsOf(f_.items()[j]));
  size_t n = end - g;
  auto committedOf = [](const Parts& p) { return p.Final(); };
  bool fresh = !partial.liveDrawn || partial.live.size() != n;
  for (size_t j = 0; j < n && !fresh; ++j) {
    const LiveItem& l = partial.live[j];
    const Parts& p = parts[j];
    if (committedOf(p) < l.committed) fresh = true;
    const Item& it = f_.items()[g + j];
    if (it.kind != ItemKind::Line) continue;
    LineMeshCache* c = meshes_.LineMeshes(it);
    bool translucent = c && IsTranslucent(*it.line, *c);
    if (translucent != l.translucent ||
        (translucent && (c->maxColorAlpha != l.alpha || !(c->firstColor == l.clear))))
      fresh = true;
  }
  tiles.Clear(f_.width, f_.height);
  if (fresh) {
    // From the start: every item's layer cleared, nothing final yet.
    tiles.Mark(partial.liveArea);
    for (LiveItem& l : partial.live)
      if (l.layer) f_.spare.push_back(l.layer);
    partial.live.assign(n, LiveItem{});
    for (size_t j = 0; j < n; ++j) {
      const Item& it = f_.items()[g + j];
      LiveItem& l = partial.live[j];
      if (it.kind != ItemKind::Line) continue;
      LineMeshCache* c = meshes_.LineMeshes(it);
      if (!c || !IsTranslucent(*it.line, *c)) continue;
      l.translucent = true;
      l.alpha = c->maxColorAlpha;
      l.clear = c->firstColor;
      l.layer = f_.MakeScreenTarget();
      if (!l.layer) continue;
      f_.SetTarget(l.layer);
      f_.surface->Clear(nullptr, ToMeshColor(l.clear, 0));
    }
    partial.liveTail.clear();
    partial.liveDrawn = true;
  }
  for (const PixelRect& r : partial.liveTail) tiles.Mark(r);
  partial.liveTail.clear();
  // What changed (a tile per triangle's pixels), and what of it is final now: into the layers.
  for (size_t j = 0; j < n; ++j) {
    LiveItem& l = partial.live[j];
    const Parts& p = parts[j];
    size_t committed = committedOf(p);
    meshes_.ForEachTriangleRect(p, l.committed, p.indexCount, [&](size_t from, const PixelRect& r) {
      tiles.Mark(r);
      if (from >= committed) partial.liveTail.push_back(r);
    });
    // What became final, with its pixels (a box per chord, or per frame's part of a line).
    if (!l.layer) AddBoxes(p, l.committed, committed, l);  // a layer needs none
    if (l.layer && committed > l.committed) {
      f_.SetTarget(l.layer);
      DrawPart(*f_.surface, p, l.committed, committed, 1.0f / l.alpha);
    }
    l.committed = committed;
  }
  // The marked tiles, a run of neighbours in a row at a time.
  tiles.Runs(runs, nullptr);
  if (runs.empty()) return;
  for (const PixelRect& r : runs) {
    partial.liveArea.Include(r);
    checkpoints.RestoreBefore(g, r);
  }
  // Those tiles again: each item in order over the canvas before the group.
  for (size_t j = 0; j < n; ++j) {
    LiveItem& l = partial.live[j];
    const Parts& p = parts[j];
    if (l.translucent && l.layer) {
      if (!f_.layer) f_.layer = f_.MakeScreenTarget();
      if (!f_.layer) continue;
      f_.SetTarget(f_.layer);
      for (const PixelRect& run : runs) f_.surface->Copy(l.layer, &run, &run);
      DrawPart(*f_.surface, p, l.committed, p.indexCount, 1.0f / l.alpha);
      f_.SetTarget(f_.canvas);
      f_.surface->Flush();
      f_.surface->LayOn(f_.layer, runs,
                        static_cast<uint8_t>(std::lround(Clamp01(l.alpha) * 255)));
      continue;
    }
    f_.SetTarget(f_.canvas);
    for (const PixelRect& run : runs) {
      f_.surface->Flush();
      f_.surface->Clip(&run);
      for (const LiveItem::Box& b : l.boxes) {
        if (b.pixels.Intersect(run).Empty()) continue;
        for (size_t k = b.firstFine; k < b.endFine; ++k)
          if (!l.fine[k].pixels.Intersect(run).Empty()) DrawPart(*f_.surface, p, l.fine[k].from, l.fine[k].to);
      }
      DrawPart(*f_.surface, p, l.committed, p.indexCount);
      f_.surface->Flush();
      f_.surface->Clip(nullptr);
    }
  }
  f_.SetTarget(f_.canvas);
}

// Boxes of indices [from, to) of an item: one per piece (a line set's slot) or one for all
// of a single mesh, each split into boxes of kFineTriangles triangles.
void LayerPass::AddBoxes(const Parts& p, size_t from, size_t to, LiveItem& l) const {
  ForEachMeshRange(p, from, to, [&](const Mesh& m, size_t offset, size_t a, size_t z) {
    z = std::min(z, m.indices.size());
    LiveItem::Box coarse{offset + a, offset + z, {}, l.fine.size(), l.fine.size()};
    for (size_t f = a; f < z; f += 3 * kFineTriangles) {
      size_t fz = std::min(z, f + 3 * kFineTriangles);
      PixelRect r = meshes_.PixelsOf(m, f, fz);
      if (r.Empty()) continue;
      l.fine.push_back({offset + f, offset + fz, r});
      coarse.pixels.Include(r);
    }
    coarse.endFine = l.fine.size();
    if (coarse.endFine > coarse.firstFine) l.boxes.push_back(coarse);
  });
}

}  // namespace plimsy::platform
