// The meshes of the world's items (render/item_meshes.h).
#include "render/item_meshes.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/log.h"
#include "render/lines/polyline_mesh.h"
#include "render/lines/shape_mesh.h"
#include "render/lines/sprite_mesh.h"

namespace plimsy::platform {
namespace {

// Spacing between a shape's outline samples, in pixels. ShapeMeshes multiplies it by
// unitsPerPixel, so at 0.01 units per pixel the samples are asked for 0.03 world units apart.
constexpr float kShapeSamplePixels = 3;

Color Multiply(Color a, Color b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

}  // namespace

// The range counts indices across all pieces as if they were one array. With pieces of 6 and 9
// indices, [3, 12) queues [3, 6) of the first and [0, 6) of the second, and returns 3.
size_t DrawPart(WorldSurface& surface, const Parts& p, size_t from, size_t to, float alphaScale) {
  if (from >= to) return 0;
  if (p.single) {
    surface.AddMeshRange(*p.single, from, to, p.texture, alphaScale);
    return (to - from) / 3;
  }
  if (!p.pieces) return 0;
  size_t offset = 0;
  for (const Mesh* m : *p.pieces) {
    size_t n = m->indices.size();
    if (offset + n > from && offset < to)
      surface.AddMeshRange(*m, from > offset ? from - offset : 0, std::min(n, to - offset),
                           p.texture, alphaScale);
    offset += n;
    if (offset >= to) break;
  }
  return (to - from) / 3;
}

// The casts are unchecked, so the kind must match the component. Kinds other than Sprite and Trail
// report Normal, and ItemMeshes::ForEachStamp relies on that: it takes an eraser that is not a
// sprite to be a trail.
SpriteMaterial MaterialOf(const Item& it) {
  if (it.kind == ItemKind::Sprite) return static_cast<SpriteRenderer*>(it.component)->material();
  if (it.kind == ItemKind::Trail)
    return static_cast<SpriteTrailRenderer*>(it.component)->material();
  return SpriteMaterial::Normal;
}

// Both ends are excluded. LayerPass divides by this alpha to draw opaque into a layer, so zero
// must not count as translucent.
bool IsTranslucent(const LineDrawable& d, const LineMeshCache& c) {
  return d.transparent() && c.maxColorAlpha < kOpaqueAlpha && c.maxColorAlpha > 0;
}

// Only for Shape items: the component is cast and the controller read without a test.
bool IsFilledShape(const Item& it) {
  auto* r = static_cast<SpriteShapeRenderer*>(it.component);
  return r->drawFill && !it.controller->spline.isOpenEnded;
}

// The determinant stands in for testing a, b, c and d one by one, since an infinity or NaN in one
// of them carries through to it. Finite values whose products overflow are rejected too; a
// determinant of zero passes.
bool Finite(const Affine& m) {
  return IsFinite(Vector3{m.tx, m.ty, m.tz}) && std::isfinite(m.a * m.d - m.b * m.c);
}

// Zoom is part of the key because ribbons and sample spacing are worked out from unitsPerPixel.
// Trails make their own key in TrailMeshes.
uint64_t ItemMeshes::BuildKey(const Item& it) const {
  Signature s(it.signature);
  s.Mix(f_.params.unitsPerPixel);
  return s.Value();
}

// Callers test the result for null and then treat the line as having no triangles.
LineMeshCache* ItemMeshes::LineMeshes(const Item& it) const { return UpdateLineMesh(*it.line, f_.params); }

SDL_Texture* ItemMeshes::LineTexture(const Item& it) const {
  std::shared_ptr<Texture> tex = it.line->texture();
  // A dot set is drawn with its atlas's texture, and with none while it has no atlas, never with
  // the line's own.
  if (auto* dots = dynamic_cast<DotSet*>(it.line))
    tex = dots->atlas() ? dots->atlas()->texture : nullptr;
  return f_.Sdl(tex);
}

// A stamp's map from its sprite's own space to target pixels.
Affine ItemMeshes::StampToPixels(const Affine& toWorld, Vector3 position, float scale) const {
  Affine local;
  local.a = local.d = scale;
  local.sz = scale;
  local.tx = position.x;
  local.ty = position.y;
  local.tz = position.z;
  // As used here, Then applies its argument first: a sprite's point goes through local, then
  // toWorld, then worldToPixels.
  return f_.worldToPixels.Then(toWorld.Then(local));
}

// The quads of a normal trail, extended by the stamps added since; chunks of stamps.
ComponentMeshes& ItemMeshes::TrailMeshes(const Item& it) const {
  auto* r = static_cast<SpriteTrailRenderer*>(it.component);
  ComponentMeshes& m = f_.world->MeshesOf(it);
  // The number of stamps is left out of this key on purpose: a trail that only grows keeps its
  // quads, and the loop below adds the new ones.
  Signature shape(static_cast<uint64_t>(ItemKind::Trail));
  shape.Mix(r->generation());
  shape.Mix(*r->sprite());
  shape.Mix(it.toWorld);
  shape.Mix(f_.params.unitsPerPixel);
  // The loop resumes at builtStamps, so a full rebuild depends on Release setting that back to
  // zero.
  if (m.builtFor != shape.Value()) {
    m.Release();
    m.builtFor = shape.Value();
  }
  const auto& stamps = r->stamps();
  Color tint = r->color();
  for (size_t i = m.builtStamps; i < stamps.size(); ++i) {
    // Runs before stamp i is added, so the recorded end covers stamps 0 to i - 1. A chunk is
    // therefore closed only when the first stamp after it arrives. Skipped stamps count too, so a
    // chunk may hold fewer quads than kChunkElements.
    if (i > 0 && i % kChunkElements == 0)
      m.chunkEnds.push_back(static_cast<uint32_t>(m.mesh.indices.size()));
    Affine local;
    local.a = local.d = local.sz = stamps[i].scale;
    local.tx = stamps[i].position.x;
    local.ty = stamps[i].position.y;
    local.tz = stamps[i].position.z;
    Affine toWorld = it.toWorld.Then(local);
    if (!Finite(toWorld)) {
      LogOnce(LogLevel::Warning, "trail-non-finite",
              "a sprite trail has a non-finite stamp; skipped");
      continue;
    }
    BuildSpriteQuad(*r->sprite(), toWorld, tint, m.mesh);
  }
  // Includes the skipped stamps, so they are not tried again on the next call.
  m.builtStamps = stamps.size();
  return m;
}

ComponentMeshes& ItemMeshes::SpriteMeshes(const Item& it) const {
  auto* r = static_cast<SpriteRenderer*>(it.component);
  ComponentMeshes& m = f_.world->MeshesOf(it);
  uint64_t key = BuildKey(it);
  if (m.builtFor == key) return m;
  // Set before the finite test, so a sprite that fails it keeps an empty mesh and is not tried
  // again until its key changes.
  m.builtFor = key;
  m.mesh.Clear();
  if (!Finite(it.toWorld)) {
    LogOnce(LogLevel::Warning, "sprite-non-finite",
            "a sprite has a non-finite position or scale; skipped");
    return m;
  }
  BuildSpriteQuad(*r->sprite(), it.toWorld, r->color(), m.mesh);
  return m;
}

// A shape's outline: its samples and its ribbon (its fill is worked out on the CPU when it
// is drawn, render/lines/shape_fill.h). A closed one is made a span at a time; spans whose
// points did not change are kept.
ShapeData& ItemMeshes::ShapeMeshes(const Item& it) const {
  // There are two paths. An open spline, or one with fewer than three points, is sampled and its
  // ribbon built whole into m.mesh. Any other closed one leaves m.mesh empty and keeps an outline
  // in each span. Both fill samples and spanStarts.
  auto* r = static_cast<SpriteShapeRenderer*>(it.component);
  ComponentMeshes& cm = f_.world->MeshesOf(it);
  if (!cm.shape) cm.shape = std::make_unique<ShapeData>();
  ShapeData& m = *cm.shape;
  uint64_t key = BuildKey(it);
  if (cm.builtFor == key) return m;
  cm.builtFor = key;
  m.mesh.Clear();
  m.changedSpans.clear();
  m.changedWere.clear();
  std::vector<Vector2> world, pts;
  for (Vector3 p : it.controller->spline.Points()) {
    Vector3 w = it.toWorld.Apply(p);
    if (!IsFinite(w)) {
      LogOnce(LogLevel::Warning, "sprite-shape-non-finite",
              "a sprite shape has a non-finite point; skipped");
      continue;
    }
    world.push_back({w.x, w.y});
  }
  bool closed = !it.controller->spline.isOpenEnded;
  float upp = f_.params.unitsPerPixel, spacing = kShapeSamplePixels * upp;
  Color c = Multiply(r->color(), r->outlineTint);
  RibbonStyle style;
  style.unitsPerPixel = upp;
  SplinePoints(world, closed, pts);
  if (!closed || pts.size() < 3) {
    // Without spans, a later closed shape cannot take the appended shortcut below and builds every
    // span.
    m.spans.clear();
    SampleCatmullRom(world, closed, spacing, m.samples, &m.spanStarts);
    // A tap or a tiny dab has no area of its own: a round dab of the dot radius instead.
    if (closed && pts.size() < 3 && r->dotRadius > 0) {
      RoundDabOutline(pts, r->dotRadius, spacing, m.samples);
      // The dab is one outline, so it has a single span starting at sample 0.
      m.spanStarts.assign(1, 0);
    }
    if (r->drawOutline && !m.samples.empty()) {
      if (closed) {
        PolylineMeshBuilder::BuildClosed(style, m.samples, c, r->outlineWidth, m.mesh);
      } else {
        PolylineMeshBuilder b;
        b.Begin(style, &m.mesh);
        for (Vector2 p : m.samples) b.Add(p, c, r->outlineWidth);
        b.Finish();
      }
    }
    return m;
  }
  long n = static_cast<long>(pts.size());
  // The remainder of a negative number is negative in C++, hence the second step: with n = 5, i =
  // -1 gives -1, then 4, the last point.
  auto at = [&](long i) { return pts[static_cast<size_t>(((i % n) + n) % n)]; };
  // What every span's outline depends on besides its points; a change drops all spans.
  Signature look(3);
  look.Mix(c);
  look.Mix(r->outlineWidth, upp);
  look.Mix(static_cast<uint64_t>(r->drawOutline));
  if (look.Value() != m.spansStyle) {
    m.spans.clear();
    m.spansStyle = look.Value();
  }
  auto keyOf = [&](long from, long to, uint64_t seed) {
    Signature k(seed);
    for (long i = from; i <= to; ++i) k.Mix(at(i).x, at(i).y);
    return k.Value();
  };
  // Only points added at the end since the last time: only the spans around the end and the
  // start can have changed.
  Signature from(9);
  from.Mix(it.controller->spline.generation());
  from.Mix(it.toWorld);
  from.Mix(m.spansStyle);
  // Six is the fewest spans for which the shortcut saves work: 0, 1 and the last three are checked
  // again, leaving span 2. Growing from 10 points to 12 checks 0, 1 and 7 to 11. Span 6 reads
  // points 4 to 9, all old, while span 7 reads point 10, which used to wrap round to point 0.
  bool appended = from.Value() == m.spansFrom && static_cast<size_t>(n) >= m.spans.size() &&
                  m.spans.size() >= 6;
  // Must be read before the resize below, as mayHaveChanged counts back from the old end.
  long oldCount = static_cast<long>(m.spans.size());
  m.spansFrom = from.Value();
  auto mayHaveChanged = [&](long sp) { return !appended || sp < 2 || sp >= oldCount - 3; };
  m.spans.resize(static_cast<size_t>(n));
  // Samples are finished for all spans before any outline is built, because the second loop reads
  // those of neighbouring spans.
  for (long sp = 0; sp < n; ++sp) {
    if (!mayHaveChanged(sp)) continue;
    ShapeSpan& span = m.spans[static_cast<size_t>(sp)];
    // A span's curve depends on these four points and on the spacing, which goes in as the seed so
    // that a zoom samples it again.
    uint64_t k = keyOf(sp - 1, sp + 2, spacing > 0 ? std::bit_cast<uint32_t>(spacing) : 1);
    if (k == span.samplesKey) continue;
    span.samplesKey = k;
    // The outline was made from the old samples, so its key is dropped to have the next loop build
    // it again.
    span.partKey = 0;
    span.samples.clear();
    Vector2 q[4] = {at(sp - 1), at(sp), at(sp + 1), at(sp + 2)};
    SampleSpan(q, spacing, span.samples);
  }
  auto spanAt = [&](long i) -> ShapeSpan& {
    return m.spans[static_cast<size_t>(((i % n) + n) % n)];
  };
  std::vector<Vector2> context;
  for (long sp = 0; sp < n; ++sp) {
    if (!mayHaveChanged(sp)) continue;
    ShapeSpan& span = m.spans[static_cast<size_t>(sp)];
    // One point wider on each side than the samples' key, because the outline also uses samples of
    // the spans before and after.
    uint64_t k = keyOf(sp - 2, sp + 3, 5);
    if (k == span.partKey) continue;
    m.changedSpans.push_back(static_cast<size_t>(sp));
    // Taken before span.bounds is overwritten below. It pairs with the entry just added to
    // changedSpans and tells which pixels the span covered until now.
    m.changedWere.push_back(span.bounds);
    span.partKey = k;
    span.outline.Clear();
    // The span's samples, the next span's first, and a sample of context each side.
    const ShapeSpan &before = spanAt(sp - 1), &next = spanAt(sp + 1);
    // Needs at least one sample in every span, since back() and front() on an empty vector are
    // undefined.
    context.assign(1, before.samples.back());
    context.insert(context.end(), span.samples.begin(), span.samples.end());
    context.push_back(next.samples.front());
    context.push_back(next.samples.size() > 1 ? next.samples[1] : spanAt(sp + 2).samples.front());
    if (r->drawOutline)
      PolylineMeshBuilder::BuildOutlinePart(style, context, c, r->outlineWidth, span.outline);
    PixelBounds b;
    auto add = [&](float x, float y) {
      float px = f_.mapping.ToScreenX(x), py = f_.mapping.ToScreenY(y);
      b.minX = std::min(b.minX, px), b.maxX = std::max(b.maxX, px);
      b.minY = std::min(b.minY, py), b.maxY = std::max(b.maxY, py);
    };
    for (const MeshVertex& v : span.outline.vertices) add(v.x, v.y);
    // The samples count as well, so the bounds hold when no outline is drawn. The next span's
    // first sample closes the gap between the two.
    for (Vector2 p : span.samples) add(p.x, p.y);
    add(next.samples.front().x, next.samples.front().y);
    span.bounds = b.Clipped(f_.width, f_.height);
  }
  // Joined afresh from all spans, kept or rebuilt. Spans of 4, 3 and 5 samples start at 0, 4 and
  // 7.
  m.samples.clear();
  m.spanStarts.clear();
  for (const ShapeSpan& span : m.spans) {
    m.spanStarts.push_back(static_cast<uint32_t>(m.samples.size()));
    m.samples.insert(m.samples.end(), span.samples.begin(), span.samples.end());
  }
  return m;
}

ComponentMeshes& ItemMeshes::LineRendererMeshes(const Item& it) const {
  auto* r = static_cast<LineRenderer*>(it.component);
  ComponentMeshes& m = f_.world->MeshesOf(it);
  uint64_t key = BuildKey(it);
  if (m.builtFor == key) return m;
  m.builtFor = key;
  m.mesh.Clear();
  RibbonStyle style;
  style.unitsPerPixel = f_.params.unitsPerPixel;
  PolylineMeshBuilder b;
  b.Begin(style, &m.mesh);
  // Positions are taken as world points, without it.toWorld, and their z is dropped. A skipped one
  // leaves no break: its neighbours go to the builder one after the other.
  for (Vector3 p : r->positions()) {
    if (!IsFinite(p)) {
      LogOnce(LogLevel::Warning, "line-renderer-non-finite",
              "a line renderer was given a non-finite position; skipped");
      continue;
    }
    b.Add({p.x, p.y}, r->color(), r->width());
  }
  b.Finish();
  return m;
}

// Frees an item's meshes once its picture is in the canvas.
void ItemMeshes::ReleaseMeshes(const Item& it) const {
  // A line's meshes are kept by the drawable itself, those of other kinds by the world's component
  // meshes.
  if (it.kind == ItemKind::Line)
    it.line->ReleaseMeshCache();
  else
    f_.world->MeshesOf(it).Release();
}

// Pixels an item covers (its meshes built as needed).
PixelRect ItemMeshes::ItemBounds(const Item& it) const {
  PixelBounds b;
  auto add = [&](const Mesh& mesh) {
    for (const MeshVertex& v : mesh.vertices) {
      float x = f_.mapping.ToScreenX(v.x), y = f_.mapping.ToScreenY(v.y);
      b.minX = std::min(b.minX, x), b.maxX = std::max(b.maxX, x);
      b.minY = std::min(b.minY, y), b.maxY = std::max(b.maxY, y);
    }
  };
  // An eraser's bounds come straight from its stamps' corners, so no quads are built for it.
  if (IsEraser(it)) {
    PixelRect r;
    ForEachStamp(it, 0, [&](const Sprite& sp, const Affine& m, float) {
      Vector2 c[4];
      if (!SpriteLocalCorners(sp, c)) return;
      float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
      for (Vector2 p : c) {
        Vector3 q = m.Apply({p.x, p.y, 0});
        x0 = std::min(x0, q.x), x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
      }
      // One sum tests all four: an infinity or NaN among them makes it non-finite. If every corner
      // was NaN, the starting infinities remain and fail here too.
      if (!std::isfinite(x0 + x1 + y0 + y1)) return;
      r.Include({static_cast<int>(std::floor(std::max(x0, -1e7f))),
                 static_cast<int>(std::floor(std::max(y0, -1e7f))),
                 static_cast<int>(std::ceil(std::min(x1, 1e7f))),
                 static_cast<int>(std::ceil(std::min(y1, 1e7f)))});
    });
    return r.Intersect(f_.Screen());
  }
  switch (it.kind) {
    case ItemKind::Line:
      if (LineMeshCache* c = LineMeshes(it))
        for (const Mesh* m : c->pieces) add(*m);
      break;
    case ItemKind::Sprite:
      add(SpriteMeshes(it).mesh);
      break;
    case ItemKind::Trail:
      add(TrailMeshes(it).mesh);
      break;
    case ItemKind::Shape: {
      ShapeData& m = ShapeMeshes(it);
      // Holds the ribbon of an open or tiny shape; the outlines of other closed shapes are in the
      // spans added next.
      add(m.mesh);
      for (const ShapeSpan& span : m.spans) add(span.outline);
      for (Vector2 p : m.samples) {  // the fill, without an outline
        float x = f_.mapping.ToScreenX(p.x), y = f_.mapping.ToScreenY(p.y);
        b.minX = std::min(b.minX, x), b.maxX = std::max(b.maxX, x);
        b.minY = std::min(b.minY, y), b.maxY = std::max(b.maxY, y);
      }
      break;
    }
    case ItemKind::LineRenderer:
      add(LineRendererMeshes(it).mesh);
      break;
  }
  return b.Clipped(f_.width, f_.height);
}

PixelRect ItemMeshes::GroupBounds(size_t from, size_t to) const {
  PixelRect r;
  // Each item's bounds are already clipped to the screen, and asking for them may build its
  // meshes.
  for (size_t j = from; j < to; ++j) r.Include(ItemBounds(f_.items()[j]));
  return r;
}

Parts ItemMeshes::PartsOf(const Item& it) const {
  // Only lines and trails have parts; other kinds get an empty Parts with no indices. The pointers
  // lead into the item's cached meshes, so they must not be used after those are released.
  Parts p;
  if (it.kind == ItemKind::Line) {
    if (LineMeshCache* c = LineMeshes(it)) {
      p.pieces = &c->pieces;
      p.indexCount = c->indexCount;
      p.chunkEnds = &c->chunkEnds;
      // Trails leave this at SIZE_MAX, so Parts::Final goes by their complete chunks alone.
      p.finalIndices = c->finalIndexCount;
      p.texture = LineTexture(it);
    }
  } else if (it.kind == ItemKind::Trail) {
    ComponentMeshes& m = TrailMeshes(it);
    p.single = &m.mesh;
    p.indexCount = m.mesh.indices.size();
    p.chunkEnds = &m.chunkEnds;
    p.texture = f_.Sdl(static_cast<SpriteTrailRenderer*>(it.component)->sprite()->texture);
  }
  return p;
}

// The screen pixels that the vertices of indices [a, z) of a mesh cover.
PixelRect ItemMeshes::PixelsOf(const Mesh& m, size_t a, size_t z) const {
  PixelBounds b;
  // The range is not checked here: z must not exceed the number of indices, and callers clamp it
  // first.
  for (size_t i = a; i < z; ++i) {
    const MeshVertex& v = m.vertices[static_cast<size_t>(m.indices[i])];
    float x = f_.mapping.ToScreenX(v.x), y = f_.mapping.ToScreenY(v.y);
    b.minX = std::min(b.minX, x), b.maxX = std::max(b.maxX, x);
    b.minY = std::min(b.minY, y), b.maxY = std::max(b.maxY, y);
  }
  return b.Clipped(f_.width, f_.height);
}

uint64_t ItemMeshes::IdentityOf(const Item& it) const {
  Signature s(static_cast<uint64_t>(it.kind));
  s.Mix(static_cast<uint64_t>(static_cast<uint32_t>(it.key)));
  if (it.kind == ItemKind::Line) {
    // Brings the cache up to date first, so the generation mixed in below is the current one.
    LineMeshCache* c = LineMeshes(it);
    s.Mix(it.line->id());
    s.Mix(c ? c->generation : 0);
    s.Mix(it.line->texture().get());
    if (auto* dots = dynamic_cast<DotSet*>(it.line); dots && dots->atlas())
      s.Mix(dots->atlas()->texture.get());
  } else if (it.kind == ItemKind::Trail) {
    auto* r = static_cast<SpriteTrailRenderer*>(it.component);
    s.Mix(it.component);
    // The number of stamps is not mixed in here, as adding stamps should leave the identity of
    // those already drawn alone.
    s.Mix(r->generation());
    s.Mix(*r->sprite());
    s.Mix(it.toWorld);
  } else if (it.kind == ItemKind::Shape) {
    auto* r = static_cast<SpriteShapeRenderer*>(it.component);
    const Spline& spline = it.controller->spline;
    s.Mix(it.component);
    s.Mix(it.controller);
    s.Mix(r->version());
    s.Mix(spline.generation());
    s.Mix(static_cast<uint64_t>(spline.isOpenEnded));
    s.Mix(it.toWorld);
    s.Mix(r->fillTexture.get());
    s.Mix(r->fillTextureScale, r->outlineWidth);
    // Packs both flags into one number: outline only is 1, fill only is 2, both is 3.
    s.Mix(static_cast<uint64_t>(r->drawFill) << 1 | static_cast<uint64_t>(r->drawOutline));
    s.Mix(r->outlineTint);
  } else {
    s.Mix(it.signature);
  }
  return s.Value();
}

void ItemMeshes::ToPixels(const std::vector<Vector2>& world, std::vector<Vector2>& out) const {
  // Point i of out matches point i of world; whatever out held before is overwritten.
  out.resize(world.size());
  for (size_t i = 0; i < world.size(); ++i) {
    Vector3 p = f_.worldToPixels.Apply({world[i].x, world[i].y, 0});
    out[i] = {p.x, p.y};
  }
}


}  // namespace plimsy::platform
