// The data side of the line drawables (render/lines.h): properties, vertices, slots and dots,
// with the change tracking the mesh cache relies on.
#include <atomic>
#include <cmath>

#include "render/lines.h"
#include "render/lines/line_mesh_cache.h"
#include "platform/log.h"
#include "render/world_renderer.h"

namespace plimsy::platform {

namespace {
// Holds the properties and contents of the line drawables and records what changed since their
// meshes were built. An accepted change raises the version; one that affects every triangle also
// sets the stale flag, while content edits lower the stable count of a polyline or dot set or list
// the slot of a line set. The mesh builder reads these records and resets them, so a change that
// skips them would leave old triangles on screen.
uint64_t NextDrawableId() {
  static std::atomic<uint64_t> next{1};  // unique across engines on several threads
  return next++;
}
bool Finite(float f) {
  return std::isfinite(f);
}
}  // namespace

LineDrawable::LineDrawable() : id_(NextDrawableId()) {}
LineDrawable::~LineDrawable() = default;

LineMeshCache& LineDrawable::EnsureMeshCache() {
  if (!mesh_) mesh_ = std::make_unique<LineMeshCache>();
  return *mesh_;
}

void LineDrawable::ReleaseMeshCache() {
  // The version stays as it is: only the triangles go, and the drawable itself has not changed.
  mesh_.reset();
}

void LineDrawable::ChangedAll() {
  Changed();
  wholeMeshStale_ = true;
}

bool LineDrawable::WarnNonFinite() {
  if (!warned_) {
    warned_ = true;
    LogWarning("a line drawable was given a non-finite position or width; skipped");
  }
  return true;
}

void LineDrawable::SetFeather(float feather) {
  // NaN has to be refused, since it never equals itself: once stored, every later call would count
  // as a change.
  if (feather_ == feather || !Finite(feather)) return;
  feather_ = feather;
  ChangedAll();
}
void LineDrawable::SetTransparent(bool transparent) {
  if (transparent_ == transparent) return;
  transparent_ = transparent;
  ChangedAll();
}
void LineDrawable::SetWidthMode(LineWidthMode mode) {
  if (widthMode_ == mode) return;
  widthMode_ = mode;
  ChangedAll();
}
void LineDrawable::SetWidthMultiplier(float multiplier) {
  if (widthMultiplier_ == multiplier || !Finite(multiplier)) return;
  widthMultiplier_ = multiplier;
  ChangedAll();
}
void LineDrawable::SetRenderOrder(int order) {
  if (renderOrder_ == order) return;
  // The order does not alter any triangle, so only the version moves and the mesh is kept.
  renderOrder_ = order;
  Changed();
}
void LineDrawable::SetTexture(std::shared_ptr<Texture> texture) {
  // Compares pointers, so a texture whose size changes in place goes unnoticed here; the mesh
  // builder catches that through TextureShape.
  if (texture_ == texture) return;
  texture_ = std::move(texture);
  ChangedAll();
}
void LineDrawable::SetTextureOffset(float offset) {
  if (textureOffset_ == offset || !Finite(offset)) return;
  textureOffset_ = offset;
  ChangedAll();
}

void LineDrawable::SetOverlay(bool overlay) {
  if (overlay_ == overlay) return;
  overlay_ = overlay;
  Changed();
}

void LineDrawable::Submit() {
  if (disposed_) return;
  Engine* engine = Engine::CurrentOrNull();
  if (!engine) return;
  // shared_from_this() needs the drawable to be owned by a shared_ptr, as the Create functions
  // arrange; on a stack object it throws.
  WorldRenderer::Of(*engine).Submit(shared_from_this());
}

void LineDrawable::Dispose() {
  if (disposed_) return;
  disposed_ = true;
  mesh_.reset();
  // The version moves here too, so that a kept picture showing this drawable counts as out of
  // date.
  Changed();
}

// ---- Polyline ----

void Polyline::SetSmooth(bool smooth) {
  if (smooth_ == smooth) return;
  smooth_ = smooth;
  ChangedAll();
}

void Polyline::AddVertex(Vector3 position, Color color, float width) {
  if (IsDisposed()) return;
  if (!IsFinite(position) || !Finite(width)) {
    WarnNonFinite();
    return;
  }
  // stable_ is left alone, which is what lets the mesh be extended rather than rebuilt.
  vertices_.push_back({position, color, width < 0 ? 0.0f : width});
  Changed();
}

void Polyline::SetVertex(size_t index, const PolylineVertex& v) {
  if (IsDisposed() || index >= vertices_.size()) return;
  if (!IsFinite(v.position) || !Finite(v.width)) {
    WarnNonFinite();
    return;
  }
  vertices_[index] = {v.position, v.color, v.width < 0 ? 0.0f : v.width};
  // The changed vertex is no longer stable, so the count stops just before it. It is only ever
  // lowered here: after setting vertex 3 and then vertex 8 it stays 3, and the earlier change is
  // not lost.
  if (index < stable_) stable_ = index;
  Changed();
}

void Polyline::ClearVertices() {
  if (IsDisposed()) return;
  vertices_.clear();
  // Without this, clearing and then adding as many vertices again before the next draw would look
  // like no change to the mesh builder.
  stable_ = 0;
  Changed();
}

// ---- LineSet ----

LineSet::LineSet(int lineCount) : lineCount_(lineCount > 0 ? lineCount : 0) {}

void LineSet::SetLine(int index, Vector3 from, Vector3 to, Color color, float width) {
  if (IsDisposed() || index < 0 || index >= LineCount()) return;
  if (!IsFinite(from) || !IsFinite(to) || !Finite(width)) {
    WarnNonFinite();
    return;
  }
  // Grows just far enough: setting slot 5 of an untouched set makes six entries, with 0 to 4
  // marked unset.
  if (static_cast<size_t>(index) >= lines_.size()) lines_.resize(static_cast<size_t>(index) + 1);
  lines_[static_cast<size_t>(index)] = {from, to, color, width < 0 ? 0.0f : width, true};
  // A slot set twice between draws is listed twice. The mesh builder allows for that by building
  // from the slot's current values.
  dirty_.push_back(index);
  Changed();
}

// ---- Dots ----

int DotAtlas::WrapIndex(int index) const {
  int n = RectangleCount();
  if (n <= 0) return 0;
  // The remainder takes the sign of the index: with 4 rectangles, -1 gives -1 and becomes 3, -5
  // also becomes 3, and 9 becomes 1.
  int r = index % n;
  return r < 0 ? r + n : r;
}

Rect DotAtlas::RectangleFor(int index) const {
  if (RectangleCount() > 0) return rectangles[static_cast<size_t>(WrapIndex(index))];
  if (texture)
    return {0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())};
  return {};
}

void DotSet::SetAtlas(std::shared_ptr<DotAtlas> atlas) {
  if (atlas_ == atlas) return;
  atlas_ = std::move(atlas);
  stable_ = 0;
  ChangedAll();
}

void DotSet::SetDotCount(int count) {
  if (IsDisposed()) return;
  if (count < 0) count = 0;
  // Going from 10 dots to 4 and back to 10 leaves stable_ at 4, so the new dots 4 to 9 replace the
  // old triangles.
  if (static_cast<size_t>(count) < stable_) stable_ = static_cast<size_t>(count);
  dots_.resize(static_cast<size_t>(count));
  Changed();
}

void DotSet::SetDot(int index, const Dot& dot) {
  if (IsDisposed() || index < 0 || index >= DotCount()) return;
  if (!IsFinite(dot.position) || !Finite(dot.size)) {
    WarnNonFinite();
    return;
  }
  Dot d = dot;
  if (d.size < 0) d.size = 0;
  dots_[static_cast<size_t>(index)] = d;
  // Dots do not depend on each other, so those before this one keep their triangles.
  if (static_cast<size_t>(index) < stable_) stable_ = static_cast<size_t>(index);
  Changed();
}

}  // namespace plimsy::platform
