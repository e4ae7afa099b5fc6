// render/lines.h: line drawables: polylines, line sets and dot sets, with feather,
// transparency, width mode, width multiplier, render order, texture and texture offset.
// Main thread only. Backends: [x] sdl (meshes drawn with SDL_RenderGeometryRaw)
//                              [x] headless (meshes are plain code; drawn when a renderer exists)
//
// Immediate mode: a drawable appears only in the frames in which Submit() is called for it
// (between step 6 of one frame and step 6 of the next; platform/engine.h). Later render orders
// cover earlier ones; equal orders draw in submission order. Each drawable keeps its tessellated
// mesh and extends it when a vertex is appended, so drawing one more point costs O(1); changing
// anything that came before rebuilds the mesh on the next draw.
//
// Widths: in WorldXY mode widths are world units in the drawing plane; in Pixels mode they are
// screen pixels; both are multiplied by widthMultiplier. feather is the fraction of the width
// that fades out at each edge (0 to 0.5); every edge keeps at least one device pixel of fade.
// Non-finite positions or widths are skipped (one warning per drawable); negative widths count
// as 0. Tessellation: render/lines/polyline_mesh.h; the mesh cache: line_mesh_cache.h.
//
// transparent on: colours' alpha is used, and a translucent drawable (every alpha below 1) is
// drawn opaque into a layer that is laid on the picture with its alpha, so it does not darken
// where it overlaps itself. transparent off (opaque geometry): colours' alpha counts as 1; the
// edges still fade.
//
// A texture is laid along each polyline (and each line of a set): its height spans the width,
// one repeat is the width times the texture's aspect ratio long, and textureOffset shifts it
// along the line by that many repeats. Dots show their atlas rectangle on a square quad.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "util/math.h"
#include "platform/texture.h"

namespace plimsy::platform {

enum class LineWidthMode { WorldXY, Pixels };

struct LineMeshCache;  // the tessellated mesh of a drawable (render/lines/)

// What every line drawable shares. Any change bumps version(), which the renderer uses to know
// whether its cached picture of the drawable is still valid.
class LineDrawable : public std::enable_shared_from_this<LineDrawable> {
 public:
  LineDrawable();
  virtual ~LineDrawable();
  LineDrawable(const LineDrawable&) = delete;
  LineDrawable& operator=(const LineDrawable&) = delete;

  float feather() const { return feather_; }
  void SetFeather(float feather);
  bool transparent() const { return transparent_; }
  void SetTransparent(bool transparent);
  LineWidthMode widthMode() const { return widthMode_; }
  void SetWidthMode(LineWidthMode mode);
  float widthMultiplier() const { return widthMultiplier_; }
  void SetWidthMultiplier(float multiplier);
  int renderOrder() const { return renderOrder_; }
  void SetRenderOrder(int order);
  const std::shared_ptr<Texture>& texture() const { return texture_; }
  void SetTexture(std::shared_ptr<Texture> texture);
  float textureOffset() const { return textureOffset_; }
  void SetTextureOffset(float offset);
  // An overlay (a pointer's ring, a guide) is drawn above the whole world after every other
  // item, by render order among overlays, and is no part of the picture the renderer keeps:
  // showing, moving or dropping it never redraws what lies under it.
  bool overlay() const { return overlay_; }
  void SetOverlay(bool overlay);

  // Draw this drawable in the current frame.
  void Submit();
  // Releases the mesh for good; a disposed drawable draws nothing and ignores changes.
  void Dispose();
  bool IsDisposed() const { return disposed_; }

  uint64_t id() const { return id_; }
  uint64_t version() const { return version_; }

  // The renderer's cache of this drawable's mesh (owned here, built by render/lines/).
  LineMeshCache* meshCache() const { return mesh_.get(); }
  LineMeshCache& EnsureMeshCache();
  // Frees the mesh (the renderer does so once the drawable's picture is in its canvas); the
  // next draw that needs it builds it again.
  void ReleaseMeshCache();
  // The renderer's memory of this drawable: its signature when it was last drawn (kept when
  // the mesh is released).
  uint64_t* SeenSignature() { return &seenSignature_; }
  // True after a change of a property that affects the whole mesh (feather, width mode, ...),
  // until the mesh builder clears it.
  bool WholeMeshStale() const { return wholeMeshStale_; }
  void ClearWholeMeshStale() { wholeMeshStale_ = false; }

 protected:
  void Changed() { ++version_; }
  // A change that invalidates the whole mesh, not just its tail.
  void ChangedAll();
  bool WarnNonFinite();  // logs once per drawable; returns true

 private:
  float feather_ = 0;
  bool transparent_ = true;
  LineWidthMode widthMode_ = LineWidthMode::WorldXY;
  float widthMultiplier_ = 1;
  int renderOrder_ = 0;
  std::shared_ptr<Texture> texture_;
  float textureOffset_ = 0;
  bool overlay_ = false;
  bool disposed_ = false;
  bool warned_ = false;
  bool wholeMeshStale_ = true;
  uint64_t id_;
  uint64_t version_ = 1;
  uint64_t seenSignature_ = 0;
  std::unique_ptr<LineMeshCache> mesh_;
};

struct PolylineVertex {
  Vector3 position{};
  Color color{1, 1, 1, 1};
  float width = 0;
};

// A ribbon through its vertices, each with its own colour and width.
class Polyline : public LineDrawable {
 public:
  static std::shared_ptr<Polyline> Create() { return std::make_shared<Polyline>(); }

  // Drawn along a smooth curve through the vertices instead of straight from one to the next
  // (render/lines/polyline_mesh.h): a fast, sparse stroke has no corners.
  bool smooth() const { return smooth_; }
  void SetSmooth(bool smooth);

  // Appends a vertex (O(1): extends the cached mesh). Non-finite input is skipped.
  void AddVertex(Vector3 position, Color color, float width);
  void AddVertex(const PolylineVertex& v) { AddVertex(v.position, v.color, v.width); }
  void SetVertex(size_t index, const PolylineVertex& v);
  void ClearVertices();
  size_t VertexCount() const { return vertices_.size(); }
  const PolylineVertex& Vertex(size_t i) const { return vertices_[i]; }
  const std::vector<PolylineVertex>& Vertices() const { return vertices_; }
  // How many leading vertices are unchanged since the mesh was last built (the mesh may keep
  // its triangles up to there).
  size_t StableVertexCount() const { return stable_; }
  void MarkMeshBuilt() { stable_ = vertices_.size(); }

 private:
  std::vector<PolylineVertex> vertices_;
  size_t stable_ = 0;
  bool smooth_ = false;
};

struct LineSetLine {
  Vector3 from{}, to{};
  Color color{1, 1, 1, 1};
  float width = 0;
  bool set = false;  // unset slots draw nothing
};

// A fixed number of independent straight lines ("slots"). Memory is taken as slots are set:
// up to the highest slot set so far, so a set of a thousand slots that holds a few costs a few.
class LineSet : public LineDrawable {
 public:
  explicit LineSet(int lineCount);
  static std::shared_ptr<LineSet> Create(int lineCount) {
    return std::make_shared<LineSet>(lineCount);
  }

  int LineCount() const { return lineCount_; }
  // Sets one slot; only that slot's part of the mesh is rebuilt. Out-of-range slots are ignored.
  void SetLine(int index, Vector3 from, Vector3 to, Color color, float width);
  const LineSetLine& Line(int index) const {
    static const LineSetLine unset{};
    return static_cast<size_t>(index) < lines_.size() ? lines_[static_cast<size_t>(index)] : unset;
  }
  // One more than the highest slot ever set (slots from there on are unset).
  int UsedLineCount() const { return static_cast<int>(lines_.size()); }
  // Slots changed since the mesh was last built.
  const std::vector<int>& DirtySlots() const { return dirty_; }
  void MarkMeshBuilt() { dirty_.clear(); }

 private:
  int lineCount_;
  std::vector<LineSetLine> lines_;
  std::vector<int> dirty_;
};

// A texture divided into numbered rectangles (pixel rectangles of the texture, top-left origin).
struct DotAtlas {
  std::shared_ptr<Texture> texture;
  std::vector<Rect> rectangles;

  int RectangleCount() const { return static_cast<int>(rectangles.size()); }
  // Wraps any index into the atlas with a non-negative remainder (-1 is the last rectangle);
  // 0 for an atlas without rectangles.
  int WrapIndex(int index) const;
  // The rectangle shown for an index: the wrapped rectangle, or the whole texture when the atlas
  // has none.
  Rect RectangleFor(int index) const;
};

struct Dot {
  Vector3 position{};
  float size = 0;  // edge length of the square dot (world units or pixels, by width mode)
  int rectangleIndex = 0;
  Color color{1, 1, 1, 1};
};

// Square textured dots cut from a dot atlas.
class DotSet : public LineDrawable {
 public:
  static std::shared_ptr<DotSet> Create() { return std::make_shared<DotSet>(); }

  const std::shared_ptr<DotAtlas>& atlas() const { return atlas_; }
  void SetAtlas(std::shared_ptr<DotAtlas> atlas);
  int DotCount() const { return static_cast<int>(dots_.size()); }
  // Raising the count adds default dots at the end; lowering it drops the last ones.
  void SetDotCount(int count);
  void SetDot(int index, const Dot& dot);
  const Dot& GetDot(int index) const { return dots_[static_cast<size_t>(index)]; }
  size_t StableDotCount() const { return stable_; }
  void MarkMeshBuilt() { stable_ = dots_.size(); }

 private:
  std::shared_ptr<DotAtlas> atlas_;
  std::vector<Dot> dots_;
  size_t stable_ = 0;
};

}  // namespace plimsy::platform
