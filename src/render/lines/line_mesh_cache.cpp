// Mesh building for polylines, line sets and dot sets (render/lines/line_mesh_cache.h).
#include "render/lines/line_mesh_cache.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace plimsy::platform {
namespace {

// Brings a drawable's cached triangles up to date with its contents. UpdateLineMesh hands back the
// cache at once if version, parameters and texture shape all match; otherwise it calls the update
// function for the drawable's type, which keeps what still holds and builds the rest. Each of
// these also refreshes the pieces to draw, the counts and the chunk ends, and raises generation
// when triangles built earlier may have changed. The drawable's change records are cleared only
// after they have been used.
constexpr float kMinDotPixels = 0.01f;  // smaller dots have no area to draw

RibbonStyle StyleOf(const LineDrawable& d, const LineMeshParams& params) {
  RibbonStyle s;
  s.feather = d.feather();
  s.unitsPerPixel = params.unitsPerPixel;
  s.ignoreColorAlpha = !d.transparent();
  const auto& tex = d.texture();
  // 0 stands for no usable texture and also avoids dividing by a zero height.
  s.textureAspect = tex && tex->width() > 0 && tex->height() > 0
                        ? static_cast<float>(tex->width()) / static_cast<float>(tex->height())
                        : 0.0f;
  s.textureOffset = d.textureOffset();
  if (auto* line = dynamic_cast<const Polyline*>(&d)) s.smooth = line->smooth();
  return s;
}

Vector2 XY(Vector3 p) {
  return {p.x, p.y};
}

// What the mesh's texture coordinates depend on besides the drawable's version: texture sizes
// and atlas rectangles, which their owners may change in place.
uint64_t TextureShape(const LineDrawable& d) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  auto size = [&](const Texture* t) {
    // Width and height take separate halves of the value, so 2 x 3 and 3 x 2 differ; a missing
    // texture counts as 0.
    mix(t ? static_cast<uint64_t>(t->width()) << 32 | static_cast<uint32_t>(t->height()) : 0);
  };
  size(d.texture().get());
  // This runs on every UpdateLineMesh call, even when nothing changed, so its cost grows with the
  // number of atlas rectangles.
  if (auto* dots = dynamic_cast<const DotSet*>(&d); dots && dots->atlas()) {
    size(dots->atlas()->texture.get());
    for (const Rect& r : dots->atlas()->rectangles)
      for (float f : {r.x, r.y, r.w, r.h}) mix(std::bit_cast<uint32_t>(f));
  }
  return h;
}

// Chunk c is complete once the drawable has more than (c + 1) K elements.
size_t CompleteChunks(size_t elements) {
  // Exactly K elements complete no chunk, since (K - 1) / K is 0; element K + 1 completes the
  // first and 2K + 1 the second.
  return elements == 0 ? 0 : (elements - 1) / kChunkElements;
}

void UpdatePolyline(Polyline& line, LineMeshCache& c, const LineMeshParams& params, bool all) {
  const auto& verts = line.Vertices();
  // A ribbon can only be extended at its end. If 10 vertices were consumed and vertex 3 was set
  // again, the stable count is 3 and the whole line starts over.
  if (all || line.StableVertexCount() < c.consumedVertices || verts.size() < c.consumedVertices) {
    c.mesh.Clear();
    // The style is passed to the builder only here, so a change of feather, texture or smoothing
    // has no effect unless it arrives through all.
    c.builder.Begin(StyleOf(line, params), &c.mesh);
    c.consumedVertices = 0;
    c.maxColorAlpha = 0;
    c.chunkEnds.clear();
    ++c.generation;
  }
  float scale = WorldWidthScale(line, params.unitsPerPixel);
  for (size_t i = c.consumedVertices; i < verts.size(); ++i) {
    const PolylineVertex& v = verts[i];
    c.builder.Add(XY(v.position), v.color, v.width * scale);
    c.maxColorAlpha = std::max(c.maxColorAlpha, v.color.a);
    // Vertex (c + 1) K arrived: what is committed now ends chunk c.
    if (i > 0 && i % kChunkElements == 0)
      c.chunkEnds.push_back(static_cast<uint32_t>(c.builder.CommittedIndexCount()));
  }
  c.consumedVertices = verts.size();
  // Read before Finish(), so it counts only what was committed by then; indexCount below is read
  // afterwards and covers the whole mesh.
  c.finalIndexCount = c.builder.CommittedIndexCount();
  c.builder.Finish();
  c.firstColor = verts.empty() ? Color::White() : verts.front().color;
  // Sets the stable count equal to consumedVertices, so that plain appending passes the test at
  // the top next time.
  line.MarkMeshBuilt();
  c.pieces.assign(1, &c.mesh);
  c.triangleCount = c.mesh.TriangleCount();
  c.indexCount = c.mesh.indices.size();
}

void UpdateLineSet(LineSet& set, LineMeshCache& c, const LineMeshParams& params, bool all) {
  RibbonStyle style = StyleOf(set, params);
  float scale = WorldWidthScale(set, params.unitsPerPixel);
  auto used = static_cast<size_t>(set.UsedLineCount());
  if (all) c.slotMeshes.clear();
  // Any slot set again, or set below the highest one, may change what was already drawn.
  size_t before = c.slotMeshes.size();
  // With 6 slot meshes built, setting slot 7 only adds to the end, but setting slot 2 changes the
  // middle of the drawing order, even if slot 2 was unset until now. The old size must therefore
  // be read before the resize below.
  bool appended = !all;
  for (int slot : set.DirtySlots())
    if (slot >= 0 && static_cast<size_t>(slot) < before) appended = false;
  if (c.slotMeshes.size() < used) c.slotMeshes.resize(used);
  // Each slot is built in one scratch mesh and copied at its exact size, so a chord costs two
  // allocations instead of the growth steps of its vectors.
  static thread_local Mesh scratch;
  auto build = [&](int slot) {
    const LineSetLine& l = set.Line(slot);
    Mesh& m = c.slotMeshes[static_cast<size_t>(slot)];
    m.Clear();
    if (!l.set) return;
    scratch.Clear();
    // A fresh builder for each slot keeps the lines separate instead of joining them into one
    // ribbon.
    PolylineMeshBuilder b;
    b.Begin(style, &scratch);
    b.Add(XY(l.from), l.color, l.width * scale);
    b.Add(XY(l.to), l.color, l.width * scale);
    b.Finish();
    m.vertices.assign(scratch.vertices.begin(), scratch.vertices.end());
    m.indices.assign(scratch.indices.begin(), scratch.indices.end());
  };
  if (all) {
    c.setSlots.clear();
    for (size_t i = 0; i < used; ++i) {
      build(static_cast<int>(i));
      if (set.Line(static_cast<int>(i)).set) c.setSlots.push_back(static_cast<int>(i));
    }
  } else {
    for (int slot : set.DirtySlots()) {
      if (slot < 0 || static_cast<size_t>(slot) >= used) continue;
      build(slot);
      // setSlots stays sorted and without duplicates, because the pieces are drawn in its order:
      // with 2 and 5 present, 3 goes in between, and 5 set again finds itself and adds nothing.
      auto it = std::lower_bound(c.setSlots.begin(), c.setSlots.end(), slot);
      if (set.Line(slot).set && (it == c.setSlots.end() || *it != slot))
        c.setSlots.insert(it, slot);
    }
  }
  // Empties the dirty list, so it has to come after both loops that read it.
  set.MarkMeshBuilt();
  if (!appended) {
    ++c.generation;
    c.chunkEnds.clear();
  }
  // The pieces point into slotMeshes, which may have been cleared or resized above, so they are
  // collected afresh on every update.
  c.pieces.clear();
  c.triangleCount = 0;
  c.maxColorAlpha = 0;
  c.indexCount = 0;
  // Chunk ends: the indices of the set slots below each chunk's end.
  size_t complete = CompleteChunks(used);
  // Ends known from earlier updates are kept when slots were only appended; the index count still
  // runs from zero, so new ends are measured from the start of the set.
  size_t chunk = c.chunkEnds.size();
  for (int slot : c.setSlots) {
    // A loop, because a gap can span several chunks. If kChunkElements were 4 and only slots 0 and
    // 12 were set, reaching slot 12 would record three ends, all equal to slot 0's index count.
    while (chunk < complete && static_cast<size_t>(slot) >= (chunk + 1) * kChunkElements) {
      c.chunkEnds.push_back(static_cast<uint32_t>(c.indexCount));
      ++chunk;
    }
    const Mesh& m = c.slotMeshes[static_cast<size_t>(slot)];
    c.pieces.push_back(&m);
    c.triangleCount += m.TriangleCount();
    c.indexCount += m.indices.size();
    c.maxColorAlpha = std::max(c.maxColorAlpha, set.Line(slot).color.a);
  }
  while (chunk < complete) {  // complete chunks past the last set slot
    c.chunkEnds.push_back(static_cast<uint32_t>(c.indexCount));
    ++chunk;
  }
  c.firstColor = c.setSlots.empty() ? Color::White() : set.Line(c.setSlots.front()).color;
  c.finalIndexCount = c.indexCount;  // a slot set again bumps the generation
}

void UpdateDotSet(DotSet& dots, LineMeshCache& c, const LineMeshParams& params, bool all) {
  // Dots before this one are kept. Unlike a ribbon, a dot set can be cut at any element and
  // continued from there.
  size_t from = all ? 0 : std::min(dots.StableDotCount(), c.dotStarts.size());
  if (from < c.dotStarts.size()) {
    // dotStarts holds the mesh's size just before each dot was added, so cutting back to that
    // entry removes this dot and all later ones.
    c.mesh.Truncate(c.dotStarts[from].vertex, c.dotStarts[from].index);
    c.dotStarts.resize(from);
  }
  if (from == 0) c.mesh.Clear();
  // A change below a complete chunk's end changes triangles that may have been drawn.
  if (all || (from / kChunkElements) < c.chunkEnds.size()) {
    ++c.generation;
    // If kChunkElements were 4, a change at dot 9 would keep the ends at dots 4 and 8 and drop the
    // one at 12. Had only two ends been recorded, the change would lie in the unfinished tail and
    // the generation would stay.
    c.chunkEnds.resize(std::min(c.chunkEnds.size(), from / kChunkElements));
  }
  float scale = WorldWidthScale(dots, params.unitsPerPixel);
  const DotAtlas* atlas = dots.atlas().get();
  const Texture* tex = atlas ? atlas->texture.get() : nullptr;
  float tw = tex ? static_cast<float>(tex->width()) : 0,
        th = tex ? static_cast<float>(tex->height()) : 0;
  bool textured = tw > 0 && th > 0;
  bool opaque = !dots.transparent();
  for (int i = static_cast<int>(from); i < dots.DotCount(); ++i) {
    const Dot& d = dots.GetDot(i);
    // Recorded before the skips below, so that even a dot without triangles has an entry and
    // positions in dotStarts match dot numbers.
    c.dotStarts.push_back({static_cast<uint32_t>(c.mesh.vertices.size()),
                           static_cast<uint32_t>(c.mesh.indices.size())});
    float s = d.size * scale;
    // The limit is in pixels and is converted to world units here; the negated test drops a NaN
    // size too.
    if (!(s >= kMinDotPixels * params.unitsPerPixel)) continue;
    if (c.mesh.vertices.size() + 4 > kMaxMeshVertices) continue;
    float u0 = 0, u1 = 0, vTop = 0, vBottom = 0;
    if (textured) {
      Rect r = atlas->RectangleFor(d.rectangleIndex);
      // A rectangle at x = 64 and 64 wide in a texture 256 wide spans u from 0.25 to 0.5.
      u0 = Clamp01(r.x / tw);
      u1 = Clamp01((r.x + r.w) / tw);
      vTop = Clamp01(r.y / th);
      vBottom = Clamp01((r.y + r.h) / th);
    }
    MeshColor col = ToMeshColor(d.color, opaque ? 1.0f : d.color.a);
    float h = 0.5f * s;
    Vector2 p = XY(d.position);
    // World y points up and texture rows run down, so the two lower corners take vBottom. The two
    // triangles share the diagonal from a to a + 2.
    int32_t a = c.mesh.AddVertex({p.x - h, p.y - h}, col, u0, vBottom);
    c.mesh.AddVertex({p.x + h, p.y - h}, col, u1, vBottom);
    c.mesh.AddVertex({p.x + h, p.y + h}, col, u1, vTop);
    c.mesh.AddVertex({p.x - h, p.y + h}, col, u0, vTop);
    c.mesh.AddTriangle(a, a + 1, a + 2);
    c.mesh.AddTriangle(a, a + 2, a + 3);
  }
  size_t complete = CompleteChunks(static_cast<size_t>(dots.DotCount()));
  // A chunk ends where the first dot of the next one starts. That dot exists, because
  // CompleteChunks only counts chunks with an element after them.
  while (c.chunkEnds.size() < complete)
    c.chunkEnds.push_back(c.dotStarts[(c.chunkEnds.size() + 1) * kChunkElements].index);
  dots.MarkMeshBuilt();
  c.maxColorAlpha = 0;
  // Gone through in full each time, since the dot with the highest alpha may have been changed or
  // removed.
  for (int i = 0; i < dots.DotCount(); ++i)
    c.maxColorAlpha = std::max(c.maxColorAlpha, dots.GetDot(i).color.a);
  c.firstColor = dots.DotCount() > 0 ? dots.GetDot(0).color : Color::White();
  c.pieces.assign(1, &c.mesh);
  c.triangleCount = c.mesh.TriangleCount();
  c.indexCount = c.mesh.indices.size();
  // Only complete chunks count as final: a dot in the tail can still change without raising the
  // generation.
  c.finalIndexCount = c.chunkEnds.empty() ? 0 : c.chunkEnds.back();
}

}  // namespace

float WorldWidthScale(const LineDrawable& drawable, float unitsPerPixel) {
  float m = drawable.widthMultiplier();
  if (!std::isfinite(m) || m < 0) m = 0;
  // A width of 3 in Pixels mode with multiplier 2 and 0.01 units per pixel comes out as 0.06 world
  // units. A negative multiplier counts as 0, so the line has no width instead of being turned
  // inside out.
  return drawable.widthMode() == LineWidthMode::Pixels ? m * unitsPerPixel : m;
}

LineMeshCache* UpdateLineMesh(LineDrawable& drawable, const LineMeshParams& params) {
  if (drawable.IsDisposed()) return nullptr;
  LineMeshCache& c = drawable.EnsureMeshCache();
  uint64_t shape = TextureShape(drawable);
  if (c.valid && c.params == params && c.builtVersion == drawable.version() &&
      c.textureShape == shape)
    return &c;
  // A new version alone is not enough for a full rebuild; the update functions then work from the
  // stable counts or dirty slots.
  bool all =
      !c.valid || !(c.params == params) || drawable.WholeMeshStale() || c.textureShape != shape;
  if (auto* line = dynamic_cast<Polyline*>(&drawable)) {
    UpdatePolyline(*line, c, params, all);
  } else if (auto* set = dynamic_cast<LineSet*>(&drawable)) {
    UpdateLineSet(*set, c, params, all);
  } else if (auto* dots = dynamic_cast<DotSet*>(&drawable)) {
    UpdateDotSet(*dots, c, params, all);
  } else {
    c.pieces.clear();
    c.triangleCount = 0;
    c.indexCount = 0;
  }
  drawable.ClearWholeMeshStale();
  c.valid = true;
  c.params = params;
  c.textureShape = shape;
  // Clearing the change records does not raise the version, so the next call with nothing changed
  // returns early.
  c.builtVersion = drawable.version();
  return &c;
}

}  // namespace plimsy::platform
