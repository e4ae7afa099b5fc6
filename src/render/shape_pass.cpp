// Sprite shapes (render/shape_pass.h).
#include "render/shape_pass.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "render/lines/polyline_mesh.h"

namespace plimsy::platform {

// A shape's outline, whole.
void ShapePass::AddOutline(const ShapeData& m) {
  if (m.spans.empty()) {
    if (!m.mesh.Empty()) f_.surface->AddMesh(m.mesh, nullptr);
    return;
  }
  for (const ShapeSpan& span : m.spans)
    if (!span.outline.Empty()) f_.surface->AddMesh(span.outline, nullptr);
}
size_t ShapePass::OutlineTriangles(const ShapeData& m) {
  size_t t = m.mesh.TriangleCount();
  for (const ShapeSpan& span : m.spans) t += span.outline.TriangleCount();
  return t;
}

FillLook ShapePass::FillLookOf(const Item& it) {
  auto* r = static_cast<SpriteShapeRenderer*>(it.component);
  FillLook look;
  look.texture = r->fillTexture ? &r->fillTexture->image() : nullptr;
  look.tile = r->fillTexture ? r->fillTextureScale : 0;
  look.pixelsToWorld = f_.worldToPixels.Inverse();
  return look;
}

// A shape's fill over `rect` from its windings.
void ShapePass::LayFill(const Item& it, const WindingBuffer& windings, const PixelRect& rect) {
  fillPattern.Prepare(FillLookOf(it), f_.width, f_.height);
  ComposeFill(windings, fillPattern, static_cast<SpriteShapeRenderer*>(it.component)->color(),
              rect, fillPixels);
  f_.surface->LayPixels(fillPixels, rect);
}

size_t ShapePass::DrawShape(const Item& it) {
  ShapeData& m = meshes_.ShapeMeshes(it);
  if (IsFilledShape(it) && m.samples.size() >= 3) {
    meshes_.ToPixels(m.samples, pixelScratch);
    PixelRect area;
    for (Vector2 p : pixelScratch)
      area.Include({static_cast<int>(std::floor(std::max(p.x, -1e7f))),
                    static_cast<int>(std::floor(std::max(p.y, -1e7f))),
                    static_cast<int>(std::ceil(std::min(p.x, 1e7f))) + 1,
                    static_cast<int>(std::ceil(std::min(p.y, 1e7f))) + 1});
    area = area.Intersect(f_.Screen());
    if (!area.Empty()) {
      shapeScratch.Reset(area);
      shapeScratch.AddLoop(pixelScratch, 1);
      LayFill(it, shapeScratch, area);
      shapeScratch.Release();
    }
  }
  AddOutline(m);
  return OutlineTriangles(m);
}

// The newest shape as it grows: only the pixels where its fill or outline changed are drawn
// again (its windings change by those of the loop between its old and new outline, which
// differ only around the last point added, render/lines/shape_fill.h; its outline is made
// again only for the spans around that point).
void ShapePass::Advance(size_t g, ShapeGrowth& partial, Checkpoints& checkpoints) {
  const Item& it = f_.items()[g];
  ShapeData& m = meshes_.ShapeMeshes(it);
  bool filled = IsFilledShape(it);
  std::vector<Vector2> now;
  meshes_.ToPixels(m.samples, now);
  size_t n = now.size();
  const std::vector<Vector2>& was = partial.pixels;
  const std::vector<uint32_t>& wasSpans = partial.spans;
  size_t i0 = 0, j0 = 0, common = 0;
  bool partly =
      partial.drawn && !m.spans.empty() && wasSpans.size() >= 4 && m.spanStarts.size() >= 4;
  if (partly) {
    i0 = wasSpans[1];
    j0 = m.spanStarts[1];
    while (i0 + common < was.size() && j0 + common < n && was[i0 + common] == now[j0 + common])
      ++common;
    partly = common >= 2;
  }
  if (!partly) {
    // Drawn whole, over the picture before it.
    PixelRect area = meshes_.ItemBounds(it);
    for (Vector2 p : was)
      area.Include(PixelRect{static_cast<int>(std::floor(std::clamp(p.x, -1e7f, 1e7f))) - 8,
                             static_cast<int>(std::floor(std::clamp(p.y, -1e7f, 1e7f))) - 8,
                             static_cast<int>(std::ceil(std::clamp(p.x, -1e7f, 1e7f))) + 8,
                             static_cast<int>(std::ceil(std::clamp(p.y, -1e7f, 1e7f))) + 8});
    area = area.Intersect(f_.Screen());
    if (partial.drawn) area.Include(partial.area);
    checkpoints.RestoreBefore(g, area);
    if (filled && n >= 3) {
      liveWindings.Reset(f_.Screen());
      liveWindings.AddLoop(now, 1);
      LayFill(it, liveWindings, area);
    }
    AddOutline(m);
    f_.surface->Flush();
    partial.area = meshes_.ItemBounds(it);
  } else {
    tiles.Clear(f_.width, f_.height);
    const int tilesX = tiles.TilesX();
    // Where the outline changed: along the spans made again, as they were and as they are
    // (their samples, each with the reach of the outline around it).
    auto* r = static_cast<SpriteShapeRenderer*>(it.component);
    float reach = kRibbonMiterLimit * 0.5f * std::max(r->outlineWidth, 0.0f) * f_.pixelsPerUnit + 3;
    auto box = [&](Vector2 p) {
      return PixelRect{static_cast<int>(std::floor(std::clamp(p.x - reach, -1e7f, 1e7f))),
                       static_cast<int>(std::floor(std::clamp(p.y - reach, -1e7f, 1e7f))),
                       static_cast<int>(std::ceil(std::clamp(p.x + reach, -1e7f, 1e7f))) + 1,
                       static_cast<int>(std::ceil(std::clamp(p.y + reach, -1e7f, 1e7f))) + 1};
    };
    auto samplesOf = [](const std::vector<Vector2>& pts, const std::vector<uint32_t>& starts,
                        size_t span) {
      size_t a = starts[span], b = span + 1 < starts.size() ? starts[span + 1] : pts.size();
      return std::span<const Vector2>(pts.data() + a, b - a);
    };
    for (size_t sp : m.changedSpans) {
      // A span and the first sample of the next, then and now.
      if (sp < wasSpans.size()) {
        for (Vector2 p : samplesOf(was, wasSpans, sp)) tiles.Mark(box(p));
        tiles.Mark(box(was[sp + 1 < wasSpans.size() ? wasSpans[sp + 1] : 0]));
      }
      for (Vector2 p : samplesOf(now, m.spanStarts, sp)) {
        tiles.Mark(box(p));
        partial.area.Include(box(p));
      }
      tiles.Mark(box(now[sp + 1 < m.spanStarts.size() ? m.spanStarts[sp + 1] : 0]));
    }
    if (filled) {
      // The loop between the new outline (from the shared middle's last sample round to its
      // first) and the old one back again.
      size_t lastOld = i0 + common - 1, lastNew = j0 + common - 1, m0 = was.size();
      deltaLoop.clear();
      for (size_t k = lastNew;; k = (k + 1) % n) {
        deltaLoop.push_back(now[k]);
        if (k == j0) break;
      }
      for (size_t k = (i0 + m0 - 1) % m0; k != lastOld; k = (k + m0 - 1) % m0)
        deltaLoop.push_back(was[k]);
      liveWindings.AddLoop(deltaLoop, 1, [&](int y, int x0, int x1) {
        tiles.Mark({x0, y, x1, y + 1});
      });
    }
    // The marked tiles, a run of neighbours in a row at a time: the picture before the shape,
    // its fill, and the parts of the outline that reach them, in order.
    tiles.Runs(runs, &runOf);
    tileSamples.resize(runs.size());
    for (auto& list : tileSamples) list.clear();
    // The parts that reach each run: by the samples along them (a long span's outline
    // crosses few of the tiles of its bounds).
    for (size_t sp = 0; sp < m.spans.size(); ++sp) {
      if (m.spans[sp].outline.Empty()) continue;
      std::span<const Vector2> along = samplesOf(now, m.spanStarts, sp);
      Vector2 end = now[sp + 1 < m.spanStarts.size() ? m.spanStarts[sp + 1] : 0];
      float w = static_cast<float>(f_.width), h = static_cast<float>(f_.height);
      for (size_t k = 0; k <= along.size(); ++k) {
        Vector2 p = k < along.size() ? along[k] : end;
        if (!(p.x + reach >= 0 && p.y + reach >= 0 && p.x - reach < w && p.y - reach < h))
          continue;
        int tx0 = static_cast<int>(std::max(p.x - reach, 0.0f)) / ScreenTiles::kTilePixels;
        int ty0 = static_cast<int>(std::max(p.y - reach, 0.0f)) / ScreenTiles::kTilePixels;
        int tx1 = static_cast<int>(std::min(p.x + reach, w - 1)) / ScreenTiles::kTilePixels;
        int ty1 = static_cast<int>(std::min(p.y + reach, h - 1)) / ScreenTiles::kTilePixels;
        for (int ty = ty0; ty <= ty1; ++ty)
          for (int tx = tx0; tx <= tx1; ++tx) {
            int run = runOf[static_cast<size_t>(ty) * tilesX + tx];
            if (run < 0) continue;
            auto& list = tileSamples[static_cast<size_t>(run)];
            if (list.empty() || list.back() != sp) list.push_back(static_cast<uint32_t>(sp));
          }
      }
    }
    for (size_t i = 0; i < runs.size(); ++i) {
      const PixelRect& tile = runs[i];
      checkpoints.RestoreBefore(g, tile);
      if (filled) LayFill(it, liveWindings, tile);
      const auto& list = tileSamples[i];
      if (list.empty()) continue;
      f_.surface->Clip(&tile);
      for (uint32_t sp : list) f_.surface->AddMesh(m.spans[sp].outline, nullptr);
      f_.surface->Flush();
      f_.surface->Clip(nullptr);
    }
  }
  partial.pixels = std::move(now);
  partial.spans = m.spanStarts;
  partial.drawn = true;
}

}  // namespace plimsy::platform
