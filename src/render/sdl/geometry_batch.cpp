// Mesh submission to SDL (render/sdl/geometry_batch.h).
#include "render/sdl/geometry_batch.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/log.h"

namespace plimsy::platform {

// Gathers meshes as pixel vertices and indices and hands them to SDL in joined calls. Begin comes
// first; Add then maps and queues a mesh, turning to AddClipped when it is too large for one call
// or leaves the guard band, and AddClipped passes each straying triangle to EmitPolygon. AddRange
// copies part of a mesh into range_ and goes through Add as well. Whatever is queued last is drawn
// only by a closing Flush.
static_assert(sizeof(MeshColor) == sizeof(SDL_Color), "MeshColor must match SDL_Color");

// Drops anything still queued without drawing it, so flush before beginning again.
void GeometryBatch::Begin(SDL_Renderer* renderer, const ScreenMapping& mapping) {
  renderer_ = renderer;
  mapping_ = mapping;
  hasCurrent_ = false;
  vertices_.clear();
  indices_.clear();
  bounds_ = {};
  triangles_ = 0;
}

GeometryBatch::Vertex GeometryBatch::Map(const MeshVertex& v, const MeshDrawOptions& o) const {
  Vertex r;
  r.x = mapping_.ToScreenX(v.x);
  r.y = mapping_.ToScreenY(v.y);
  r.color = {v.color.r, v.color.g, v.color.b, v.color.a};
  if (o.alphaScale != 1.0f) {
    float a = static_cast<float>(v.color.a) * o.alphaScale;
    // Clamped before the cast, which could not hold larger values: 200 scaled by 1.5 gives 255,
    // not 300. A NaN ends up as 0.
    r.color.a = static_cast<Uint8>(a >= 255.0f ? 255.0f : (a > 0 ? std::lround(a) : 0));
  }
  if (o.uv == UvSource::Screen) {
    // At least 1, so an empty target does not divide by zero.
    float w = static_cast<float>(std::max(mapping_.width, 1));
    float h = static_cast<float>(std::max(mapping_.height, 1));
    // The software renderer samples the texel a truncated coordinate names: aim at the centre
    // of the pixel the vertex snaps to.
    float sx = mapping_.software ? std::floor(r.x) + 0.5f : r.x;
    float sy = mapping_.software ? std::floor(r.y) + 0.5f : r.y;
    r.u = std::clamp(sx / w, 0.0f, 1.0f);
    r.v = std::clamp(sy / h, 0.0f, 1.0f);
  } else {
    r.u = v.u;
    r.v = v.v;
  }
  return r;
}

bool GeometryBatch::Inside(const Vertex& v) const {
  return v.x >= -kGuardBandPixels && v.y >= -kGuardBandPixels &&
         v.x <= static_cast<float>(mapping_.width) + kGuardBandPixels &&
         v.y <= static_cast<float>(mapping_.height) + kGuardBandPixels;
}

void GeometryBatch::Add(const Mesh& mesh, const MeshDrawOptions& options) {
  if (!renderer_ || mesh.Empty()) return;
  // Only texture and blend split a batch. The uv source and alpha scale are already worked into
  // the vertices by Map, so meshes that differ in those can share a call.
  if (!hasCurrent_ || options.texture != current_.texture || options.blend != current_.blend) {
    Flush();
    hasCurrent_ = true;
  }
  // Set after the Flush above, which still has to draw with the old texture and blend mode.
  current_ = options;
  size_t n = mesh.vertices.size();
  if (n > kMaxVerticesPerCall) {
    AddClipped(mesh, options);
    return;
  }
  // A mesh's vertices must all sit in the same call as its indices, so the queue is emptied rather
  // than the mesh split.
  if (vertices_.size() + n > kMaxVerticesPerCall) Flush();
  auto base = static_cast<int32_t>(vertices_.size());
  bool inside = true;
  // Kept aside until the mesh is known to be inside; otherwise far-off vertices would stay in the
  // bounds after being taken back.
  PixelBounds b = bounds_;
  for (const MeshVertex& mv : mesh.vertices) {
    Vertex v = Map(mv, options);
    inside &= Inside(v);
    b.minX = std::min(b.minX, v.x), b.maxX = std::max(b.maxX, v.x);
    b.minY = std::min(b.minY, v.y), b.maxY = std::max(b.maxY, v.y);
    vertices_.push_back(v);
  }
  if (!inside) {  // rare: something lies far off screen
    // No indices have been queued for this mesh yet, so dropping its vertices undoes it
    // completely. AddClipped maps them again.
    vertices_.resize(static_cast<size_t>(base));
    AddClipped(mesh, options);
    return;
  }
  bounds_ = b;
  // Mesh indices count from 0, the queue's from its own start: with 40 vertices queued before,
  // index 2 becomes 42.
  for (int32_t i : mesh.indices) indices_.push_back(base + i);
}

void GeometryBatch::AddRange(const Mesh& mesh, size_t firstIndex, size_t endIndex,
                             const MeshDrawOptions& options) {
  endIndex = std::min(endIndex, mesh.indices.size());
  // Both ends are rounded down to whole triangles: [7, 11) becomes [6, 9).
  firstIndex -= firstIndex % 3;
  endIndex -= endIndex % 3;
  if (firstIndex >= endIndex) return;
  if (firstIndex == 0 && endIndex == mesh.indices.size()) {
    Add(mesh, options);
    return;
  }
  // The vertices a range uses mostly lie close together (meshes are built in order): copy that
  // run. A range that joins the end of a mesh to its start (a closed outline) takes only the
  // vertices it names.
  int32_t lo = mesh.indices[firstIndex], hi = lo;
  for (size_t i = firstIndex; i < endIndex; ++i) {
    lo = std::min(lo, mesh.indices[i]);
    hi = std::max(hi, mesh.indices[i]);
  }
  range_.indices.clear();
  // The allowed spread grows with the range: 30 indices accept vertices up to 184 apart. Beyond
  // that, copying the whole run would cost more than picking the vertices out.
  if (static_cast<size_t>(hi - lo) <= 4 * (endIndex - firstIndex) + 64) {
    range_.vertices.assign(mesh.vertices.begin() + lo, mesh.vertices.begin() + hi + 1);
    for (size_t i = firstIndex; i < endIndex; ++i) range_.indices.push_back(mesh.indices[i] - lo);
  } else {
    range_.vertices.clear();
    rangeNames_.clear();
    for (size_t i = firstIndex; i < endIndex; ++i) {
      int32_t v = mesh.indices[i];
      // A name's position in rangeNames_ is also its vertex's position in range_.vertices, so the
      // two must grow together.
      auto found = std::find(rangeNames_.begin(), rangeNames_.end(), v);
      if (found == rangeNames_.end()) {
        rangeNames_.push_back(v);
        range_.vertices.push_back(mesh.vertices[static_cast<size_t>(v)]);
        found = rangeNames_.end() - 1;
      }
      range_.indices.push_back(static_cast<int32_t>(found - rangeNames_.begin()));
    }
  }
  // Add copies what it needs into the queue, so range_ can be filled again by the next call.
  Add(range_, options);
}

void GeometryBatch::AddClipped(const Mesh& mesh, const MeshDrawOptions& options) {
  // Holds each mesh vertex's place in the current queue, or -1 if it is not there yet, so that
  // triangles sharing a vertex map it once.
  remap_.assign(mesh.vertices.size(), -1);
  auto vertexOf = [&](int32_t i) {
    auto& r = remap_[static_cast<size_t>(i)];
    if (r < 0) {
      r = static_cast<int32_t>(vertices_.size());
      vertices_.push_back(Map(mesh.vertices[static_cast<size_t>(i)], options));
    }
    return r;
  };
  for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    // One triangle adds at most 3 mapped vertices and a clipped polygon of 7 (3 corners plus one
    // for each of 4 planes), so 16 leaves room. After the Flush the places in remap_ point at
    // nothing and must be forgotten.
    if (vertices_.size() + 16 > kMaxVerticesPerCall) {
      Flush();
      hasCurrent_ = true;
      current_ = options;
      std::fill(remap_.begin(), remap_.end(), -1);
    }
    int32_t k[3];
    bool inside = true;
    for (int j = 0; j < 3; ++j) {
      k[j] = vertexOf(mesh.indices[t + static_cast<size_t>(j)]);
      inside &= Inside(vertices_[static_cast<size_t>(k[j])]);
    }
    if (inside) {
      for (int j = 0; j < 3; ++j) {
        // Bounds grow only here and in EmitPolygon, so a mapped vertex that lies outside the band
        // never stretches them.
        const Vertex& v = vertices_[static_cast<size_t>(k[j])];
        bounds_.minX = std::min(bounds_.minX, v.x), bounds_.maxX = std::max(bounds_.maxX, v.x);
        bounds_.minY = std::min(bounds_.minY, v.y), bounds_.maxY = std::max(bounds_.maxY, v.y);
        indices_.push_back(k[j]);
      }
      continue;
    }
    // Copies, not references: EmitPolygon appends to vertices_, which may move its storage, and it
    // rewrites the polygon it is given.
    clip_.assign({vertices_[static_cast<size_t>(k[0])], vertices_[static_cast<size_t>(k[1])],
                  vertices_[static_cast<size_t>(k[2])]});
    EmitPolygon(clip_);
  }
}

// Clips a triangle (as a polygon) to the guard band and adds it as a fan.
void GeometryBatch::EmitPolygon(std::vector<Vertex>& poly) {
  float lo = -kGuardBandPixels;
  float hiX = static_cast<float>(mapping_.width) + kGuardBandPixels;
  float hiY = static_cast<float>(mapping_.height) + kGuardBandPixels;
  auto lerp = [](const Vertex& a, const Vertex& b, float t) {
    auto mix = [t](Uint8 x, Uint8 y) {
      return static_cast<Uint8>(
          std::lround(static_cast<float>(x) + (static_cast<float>(y) - x) * t));
    };
    Vertex r;
    r.x = a.x + (b.x - a.x) * t;
    r.y = a.y + (b.y - a.y) * t;
    r.color = {mix(a.color.r, b.color.r), mix(a.color.g, b.color.g), mix(a.color.b, b.color.b),
               mix(a.color.a, b.color.a)};
    r.u = std::clamp(a.u + (b.u - a.u) * t, 0.0f, 1.0f);
    r.v = std::clamp(a.v + (b.v - a.v) * t, 0.0f, 1.0f);
    return r;
  };
  // Each plane: coordinate (0 = x, 1 = y), bound, and which side is kept.
  const struct {
    int axis;
    float bound, sign;
  } planes[4] = {{0, lo, 1}, {0, hiX, -1}, {1, lo, 1}, {1, hiY, -1}};
  // Each plane cuts what the previous one left (Sutherland-Hodgman), with poly and scratch_
  // trading places after every pass.
  for (const auto& pl : planes) {
    scratch_.clear();
    // Distance to the plane, positive on the kept side whichever way the plane faces.
    auto d = [&](const Vertex& v) { return pl.sign * ((pl.axis == 0 ? v.x : v.y) - pl.bound); };
    for (size_t i = 0; i < poly.size(); ++i) {
      const Vertex& a = poly[i];
      const Vertex& b = poly[(i + 1) % poly.size()];
      float da = d(a), db = d(b);
      if (da >= 0) scratch_.push_back(a);
      // The signs differ here, so da - db cannot be 0. With da = 30 and db = -10 the cut lies at t
      // = 0.75 from a to b.
      if ((da >= 0) != (db >= 0)) scratch_.push_back(lerp(a, b, da / (da - db)));
    }
    poly.swap(scratch_);
    // Nothing is left inside this plane, and nothing has been queued yet.
    if (poly.size() < 3) return;
  }
  auto base = static_cast<int32_t>(vertices_.size());
  for (const Vertex& v : poly) {
    vertices_.push_back(v);
    bounds_.minX = std::min(bounds_.minX, v.x), bounds_.maxX = std::max(bounds_.maxX, v.x);
    bounds_.minY = std::min(bounds_.minY, v.y), bounds_.maxY = std::max(bounds_.maxY, v.y);
  }
  // A clipped triangle stays convex, so a fan from its first vertex covers it: 5 vertices make 3
  // triangles.
  for (size_t i = 1; i + 1 < poly.size(); ++i) {
    indices_.push_back(base);
    indices_.push_back(base + static_cast<int32_t>(i));
    indices_.push_back(base + static_cast<int32_t>(i + 1));
  }
}

void GeometryBatch::Flush() {
  // Vertices can be queued without indices, when the triangles they belong to were clipped away
  // entirely.
  if (!renderer_ || indices_.empty()) {
    vertices_.clear();
    indices_.clear();
    return;
  }
  // SDL takes the blend mode from the texture when there is one, and from the renderer's draw
  // state otherwise.
  SDL_Texture* tex = current_.texture;
  if (tex)
    SDL_SetTextureBlendMode(tex, current_.blend);
  else
    SDL_SetRenderDrawBlendMode(renderer_, current_.blend);
  const Vertex* v = vertices_.data();
  // Position, colour and texture coordinates are read from the same interleaved array, hence the
  // same stride three times.
  int rc = SDL_RenderGeometryRaw(renderer_, tex, &v->x, sizeof(Vertex), &v->color, sizeof(Vertex),
                                 tex ? &v->u : nullptr, sizeof(Vertex),
                                 static_cast<int>(vertices_.size()), indices_.data(),
                                 static_cast<int>(indices_.size()), sizeof(int32_t));
  if (rc != 0)
    LogOnce(LogLevel::Error, "render-geometry",
            std::string("drawing a mesh failed: ") + SDL_GetError());
  triangles_ += indices_.size() / 3;
  vertices_.clear();
  indices_.clear();
}

}  // namespace plimsy::platform
