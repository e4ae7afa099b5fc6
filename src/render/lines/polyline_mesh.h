// render/lines/polyline_mesh.h: tessellation of polylines into feathered ribbons.
// Plain code with no SDL in it; main thread (a builder belongs to one drawable).
// Backends: [x] any
//
// A ribbon's cross-section is an opaque core with an alpha fringe on each side that falls to 0
// at the outer edge. `feather` is the fraction of the width that fades at each edge (0 to 0.5;
// at 0.5 the whole width is fringe and only the centre line is opaque); every edge keeps at least
// one device pixel of fade, so hard lines are anti-aliased too. A line thinner than its fade
// keeps its coverage by lowering its alpha instead of growing wider.
//
// Joins share one cross-section along the averaged normal (a miter, capped) where the turn is
// mild; where it is sharp the incoming part ends and the outgoing one starts there, and a round
// wedge fills the outside of the turn. Where the line bends more tightly than its half-width,
// the inside pivots round one point instead of folding over itself. Both ends get round caps
// that share the end cross-section's vertices; a single point is a round dot. A line that ends
// where it started (within half its width, after going round at least kCloseAfterWidths widths)
// is closed: it runs into its start's cross-section with no end cap. Nothing is covered twice
// at a join, a tight bend or a closed loop's start, so no fringe adds up into a darker speck or
// a bump. A point closer to the previous one than a quarter of the width (at most four
// pixels: detail the ribbon would cover anyway) does not shape the line; only the newest such
// point still moves its end, so a live line never lags behind the finger.
//
// A texture is laid along the line: its height spans the width and one repeat is as long as the
// width times the texture's aspect ratio, shifted by `textureOffset` repeats. The strip is split
// where the texture repeats, so texture coordinates stay in [0, 1].
//
// Growing a line is O(1) per point: Add() keeps everything up to the joint before the new point
// and Finish() adds the last segment and the end cap, which the next Add() takes away again.
// Building a line at once and building it point by point give the same mesh.
//
// Smooth lines (RibbonStyle::smooth): the ribbon runs along a centripetal Catmull-Rom curve
// through every point instead of straight from point to point, so a fast, sparse stroke has no
// corners. Each span between two points is cut into pieces by how far the curve turns there
// (at most kMaxPieceTurn per piece) and how long the span is (no piece shorter than
// kMinPiecePixels): a line whose points are already dense gets no extra points and the very
// mesh it would get without smoothing. The newest span's far tangent is not known yet: it is
// drawn as if the line went on turning as it turned before, and drawn again (rolled back to the
// point before it) when the next point arrives and moves it by more than
// kRedrawTolerancePixels, so a point still costs O(1).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "render/lines/mesh.h"
#include "util/math.h"

namespace plimsy::platform {

struct RibbonStyle {
  float feather = 0;              // fraction of the width fading at each edge, 0 to 0.5
  float unitsPerPixel = 1;        // one device pixel in mesh units (the least fade)
  bool ignoreColorAlpha = false;  // opaque geometry: colour alpha counts as 1
  float textureAspect = 0;        // texture width / height; 0 means untextured (UVs stay 0)
  float textureOffset = 0;        // shifts the texture along the line, in repeats
  bool smooth = false;            // a curve through the points (see above)
};

// How finely a smooth line follows its curve (exposed for tests).
inline constexpr float kMaxPieceTurn = 0.1f;    // radians a piece of curve may turn (about 6°)
inline constexpr float kMinPiecePixels = 2.0f;  // no piece of a span shorter than this
inline constexpr int kMaxPiecesPerSpan = 32;
// The newest span is drawn again when the next point arrives only if that moves one of its
// pieces by more than this.
inline constexpr float kRedrawTolerancePixels = 0.25f;

// Widths at which a ribbon's miter is capped and its joins turn round (exposed for tests).
inline constexpr float kRibbonMiterLimit = 2.0f;
// How long (in widths) a line must be before ending at its start closes it.
inline constexpr float kCloseAfterWidths = 3.0f;

class PolylineMeshBuilder {
 public:
  // Starts a new open ribbon appended to `mesh` (which the caller owns and keeps alive).
  void Begin(const RibbonStyle& style, Mesh* mesh);
  // Appends a point; `width` in mesh units (negative counts as 0). Non-finite input is ignored
  // (callers filter it and warn). Returns false once the mesh is full.
  bool Add(Vector2 position, Color color, float width);
  // Writes the open end: the last segment and the end cap, or a dot for a single point.
  void Finish();
  // Points that shape the line so far (points merged into a neighbour are not counted).
  int PointCount() const { return count_; }
  // Indices of the mesh that no later Add() takes away again (all but the open end; for a
  // smooth line also the newest span, which the next point draws again).
  size_t CommittedIndexCount() const {
    return style_.smooth ? stable_.commitIndices : commitIndices_;
  }
  // Tests: when set, receives the points the ribbon's centre runs through (as shaped so far).
  std::vector<Vector2>* centreline = nullptr;
  const RibbonStyle& style() const { return style_; }

  // A closed loop through `points` (an outline), one colour and width, no caps.
  static void BuildClosed(const RibbonStyle& style, std::span<const Vector2> points, Color color,
                          float width, Mesh& mesh);

  // A part of a closed outline: the sections of points[1 .. n - 2] (n at least 3), each mitered
  // with its neighbours (points[0] and points[n - 1] only give directions), joined by
  // segments. Parts over runs of the loop that share their end points (with one more point of
  // context each side) make the loop together, as BuildClosed makes it at once; where the loop
  // turns sharply at a shared point, the part before it ends flat and the part after starts
  // with the round wedge on the turn's outside.
  static void BuildOutlinePart(const RibbonStyle& style, std::span<const Vector2> points,
                               Color color, float width, Mesh& mesh);

  // The cross-section of a ribbon of this width: radii of the core and of the outer edge, and
  // the alpha of the core (below 1 only for lines thinner than their fade).
  struct Profile {
    float core = 0, outer = 0, alpha = 1;
  };
  static Profile ComputeProfile(float width, const RibbonStyle& style);

  // Public for the implementation's helpers (not part of the interface).
  struct Point {
    Vector2 p;
    Color color;
    float width = 0;
    Profile profile;
  };
  struct Section {
    int32_t first = -1;  // its vertices are first .. first + columns - 1, left to right
    float phase = 0;     // texture coordinate along the line at this section
    Vector2 normal;      // left normal used for the section (texture v is measured along it)
  };

 private:
  Point MakePoint(Vector2 p, Color c, float width) const;
  void Truncate();
  void Accept(const Point& pt);
  // The straight ribbon's Add; the smooth one's feeds it the points along the curve.
  bool AddStraight(Vector2 position, Color color, float width);
  bool AddSmooth(Vector2 position, Color color, float width);

  // What the ribbon has shaped so far, to go back to.
  struct State {
    int count = 0;
    Point prev, last, tail;
    bool hasTail = false;
    Vector2 dir;
    Section out;
    float length = 0;
    size_t commitVertices = 0, commitIndices = 0;
    size_t centrelineSize = 0;
  };
  State Save() const;
  void Restore(const State& s);

  // Smooth lines: the newest points given (at most three before the newest are needed), the
  // state after the last span that is final and after the newest (provisional) one, and where
  // the newest span's pieces ended.
  struct Control {
    Vector2 p;
    Color color;
    float width = 0;
  };
  Control controls_[3];
  int controlCount_ = 0;  // points given so far (only the last three are kept)
  State stable_, provisionalEnd_;
  Vector2 provisional_[kMaxPiecesPerSpan];
  int provisionalPieces_ = 0;

  RibbonStyle style_;
  Mesh* mesh_ = nullptr;
  int columns_ = 4;
  int count_ = 0;
  Point prev_, last_;
  Point tail_;  // the newest point when it lies too close to the last accepted one
  bool hasTail_ = false;
  Vector2 dir_;
  Section out_;
  // The line's start (its first point and section) and how long it is, for closing it.
  Point first_;
  Section firstOut_;
  float length_ = 0;
  size_t commitVertices_ = 0, commitIndices_ = 0;
  bool finished_ = false;
  bool full_ = false;
};

}  // namespace plimsy::platform
