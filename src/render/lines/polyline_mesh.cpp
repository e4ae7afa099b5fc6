// Ribbon tessellation (render/lines/polyline_mesh.h).
//
// Vertex layout of a cross-section ("section"), left to right across the direction of travel:
//   four columns  outer-left (alpha 0), core-left, core-right, outer-right (alpha 0)
//   three columns outer-left (alpha 0), centre, outer-right (alpha 0)   when feather is 0.5
// Round fans ("pies": caps and dots) are an outer ring around the point and, with four columns,
// a core ring; a sharp join ends the incoming part flat, starts the outgoing part there and
// fills the outside of the turn with a round wedge (a part of a pie). No vertex lies on another triangle's edge: the software renderer snaps such
// T-junctions apart into cracks. The triangle orders below are fixed so that two consecutive
// triangles never share two indices, within a piece and across the boundary to the next piece
// (see render/lines/mesh.h).
#include "render/lines/polyline_mesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "platform/log.h"

namespace plimsy::platform {
namespace {

using Point = PolylineMeshBuilder::Point;
using Section = PolylineMeshBuilder::Section;

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kMergePixels = 0.1f;           // closer points are merged
constexpr float kSpacingOfWidth = 0.25f;       // closer points only move the line's end ...
constexpr float kMaxSpacingPixels = 4.0f;      // ... up to this, so wide curves keep round edges
constexpr float kCoreEpsilonPixels = 0.05f;    // half-width of a core that has collapsed
constexpr float kMinFadePixels = 1.0f;         // every edge fades over at least this
constexpr float kArcTolerancePixels = 0.3f;    // largest gap between an arc and its chords
constexpr float kMiterDeviationPixels = 0.5f;  // a miter sticking out more than this turns round
constexpr float kMaxRepeatsPerSegment = 64;    // texture repeats per segment (more are squeezed)
constexpr int kMaxArcSteps = 64;
constexpr float kUnfoldHairPixels = 0.05f;  // how far ahead a held vertex is put

Vector2 Perp(Vector2 d) {
  return {-d.y, d.x};
}
float Dot(Vector2 a, Vector2 b) {
  return a.x * b.x + a.y * b.y;
}
Vector2 Normalized(Vector2 v) {
  float m = std::sqrt(v.x * v.x + v.y * v.y);
  return m > 0 ? Vector2{v.x / m, v.y / m} : Vector2{1, 0};
}
float Clamp01f(float v) {
  return v < 0 ? 0 : (v > 1 ? 1 : v);
}
// t folded back and forth into [0, 1] (0.2 -> 0.2, 1.3 -> 0.7, -0.2 -> 0.2).
float Reflect01(float t) {
  float f = std::fmod(std::fabs(t), 2.0f);
  return f > 1.0f ? 2.0f - f : f;
}
Color LerpColor(Color a, Color b, float t) {
  return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}

void WarnFull() {
  LogOnce(LogLevel::Warning, "ribbon-mesh-full",
          "a line's mesh reached its vertex limit; the rest of the line is not drawn");
}

struct RingIds {
  int32_t in = -1, out = -1;
};

// Writes the pieces of one ribbon into a mesh.
class Emitter {
 public:
  Emitter(Mesh& mesh, const RibbonStyle& style, int columns)
      : m_(mesh), st_(style), columns_(columns), textured_(style.textureAspect > 0) {}

  MeshColor CoreColor(const Point& pt) const {
    float a = pt.profile.alpha * (st_.ignoreColorAlpha ? 1.0f : Clamp01f(pt.color.a));
    return ToMeshColor(pt.color, a);
  }
  static MeshColor Fringe(MeshColor c) {
    c.a = 0;
    return c;
  }
  float U(float phase) const { return textured_ ? Clamp01f(phase) : 0.0f; }
  float V(float v) const { return textured_ ? Clamp01f(v) : 0.0f; }

  // A cross-section at pt along the left normal n, its offsets stretched by `scale` (miters).
  Section EmitSection(const Point& pt, Vector2 n, float scale, float phase) {
    Section s;
    s.first = static_cast<int32_t>(m_.vertices.size());
    s.phase = phase;
    s.normal = n;
    MeshColor core = CoreColor(pt), fringe = Fringe(core);
    float ro = pt.profile.outer * scale, rc = pt.profile.core * scale;
    float u = U(phase);
    Vector2 no = n * ro;
    if (columns_ == 4) {
      Vector2 nc = n * rc;
      float vc = pt.profile.outer > 0 ? 0.5f * pt.profile.core / pt.profile.outer : 0.0f;
      m_.AddVertex(pt.p + no, fringe, u, V(0));
      m_.AddVertex(pt.p + nc, core, u, V(0.5f - vc));
      m_.AddVertex(pt.p - nc, core, u, V(0.5f + vc));
      m_.AddVertex(pt.p - no, fringe, u, V(1));
    } else {
      m_.AddVertex(pt.p + no, fringe, u, V(0));
      m_.AddVertex(pt.p, core, u, V(0.5f));
      m_.AddVertex(pt.p - no, fringe, u, V(1));
    }
    return s;
  }

  // The same vertices again with another texture coordinate (where the texture repeats).
  Section Duplicate(const Section& s, float phase) {
    Section d = s;
    d.first = static_cast<int32_t>(m_.vertices.size());
    d.phase = phase;
    for (int c = 0; c < columns_; ++c) {
      MeshVertex v = m_.vertices[static_cast<size_t>(s.first + c)];
      v.u = U(phase);
      m_.vertices.push_back(v);
    }
    return d;
  }

  // The quads between two sections, in an order where neighbours share at most one index.
  void Strip(const Section& a, const Section& b) {
    int32_t A = a.first, B = b.first;
    if (columns_ == 4) {
      for (int k = 0; k < 3; ++k) m_.AddTriangle(A + k, B + k, B + k + 1);
      for (int k = 0; k < 3; ++k) m_.AddTriangle(A + k, B + k + 1, A + k + 1);
    } else {
      m_.AddTriangle(A, B + 1, A + 1);
      m_.AddTriangle(A + 1, B + 2, A + 2);
      m_.AddTriangle(A, B, B + 1);
      m_.AddTriangle(A + 1, B + 1, B + 2);
    }
  }

  // Where the line bends more tightly than its half-width (a hairpin, the tip of a fast
  // zigzag's curve), the offsets on the inside of the bend run backwards: each strip would
  // fold over the one before it and their fringes would stack up into a dark speck. A vertex
  // of b that lies behind a's vertex of the same column along the way from a to b is held at
  // a's (a hair ahead, so no triangle has no area): the inside pivots round one point, as the
  // inside of a round bend does.
  void Unfold(const Section& a, const Section& b, Vector2 way) {
    float len = std::sqrt(Dot(way, way));
    if (!(len > 0)) return;
    Vector2 d = way * (1.0f / len);
    float hair = kUnfoldHairPixels * st_.unitsPerPixel;
    for (int c = 0; c < columns_; ++c) {
      const MeshVertex& va = m_.vertices[static_cast<size_t>(a.first + c)];
      MeshVertex& vb = m_.vertices[static_cast<size_t>(b.first + c)];
      Vector2 step{vb.x - va.x, vb.y - va.y};
      if (Dot(step, d) >= hair) continue;
      vb.x = va.x + d.x * hair;
      vb.y = va.y + d.y * hair;
    }
  }

  // The segment from section a (at pa) to a new section at pb along nb stretched by scaleB,
  // split where a texture repeats. Returns the end section.
  Section SegmentTo(Section a, const Point& pa, const Point& pb, Vector2 nb, float scaleB) {
    float phaseB = 0;
    if (textured_) {
      if (a.phase >= 1.0f) a = Duplicate(a, 0.0f);
      Vector2 delta = pb.p - pa.p;
      float len = std::sqrt(Dot(delta, delta));
      float repeat = st_.textureAspect * std::max(0.5f * (pa.width + pb.width), st_.unitsPerPixel);
      float du = std::min(len / repeat, kMaxRepeatsPerSegment);
      float minT = len > 0 ? kMergePixels * st_.unitsPerPixel / len : 1.0f;
      float u0 = a.phase;  // in [0, 1)
      float uEnd = u0 + du;
      float phase = uEnd;
      if (du > 0) {
        Vector2 segNormal = Perp(Normalized(delta));
        float tStart = 0;  // where the current piece starts, as a fraction of the segment
        for (float k = 1; k < uEnd; k += 1) {
          float t = (k - u0) / du;
          if (1.0f - t < minT) {  // repeats right at the end: end there with a full repeat
            phase = 1.0f;
            break;
          }
          if (t - tStart < minT) {  // repeats right at the start: only the coordinate changes
            a = Duplicate(a, 0.0f);
          } else {
            Point px = LerpPoint(pa, pb, t);
            Section x1 = EmitSection(px, segNormal, 1, 1.0f);
            Unfold(a, x1, px.p - pa.p);
            Strip(a, x1);
            a = Duplicate(x1, 0.0f);
          }
          tStart = t;
          phase = uEnd - k;
        }
      }
      phaseB = std::min(phase, 1.0f);
    }
    Section b = EmitSection(pb, nb, scaleB, phaseB);
    Unfold(a, b, pb.p - pa.p);
    Strip(a, b);
    return b;
  }

  Point LerpPoint(const Point& a, const Point& b, float t) const {
    Point p;
    p.p = {Lerp(a.p.x, b.p.x, t), Lerp(a.p.y, b.p.y, t)};
    p.color = LerpColor(a.color, b.color, t);
    p.width = Lerp(a.width, b.width, t);
    p.profile = PolylineMeshBuilder::ComputeProfile(p.width, st_);
    return p;
  }

  int ArcSteps(float radius, float sweep, int minSteps) const {
    // The chord of an arc of radius r over an angle a strays r (1 - cos(a / 2)) from it, about
    // r a^2 / 8: steps of 2 sqrt(2 tolerance / r) keep that within the tolerance.
    float rpx = radius / st_.unitsPerPixel;
    float step = kPi / 4;
    if (rpx > kArcTolerancePixels)
      step = std::clamp(2.0f * std::sqrt(2.0f * kArcTolerancePixels / rpx), kPi / 32, kPi / 4);
    int k = static_cast<int>(std::ceil(std::fabs(sweep) / step));
    return std::clamp(k, minSteps, kMaxArcSteps);
  }

  // A round fan around pt from direction s0 sweeping `sweep` radians (counter-clockwise when
  // positive): a cap, or a whole dot when `section` is null. A cap's first and last ring
  // positions are the section's own left and right vertices, and its core is a fan from the
  // section's left core vertex (or centre), so no vertex lies on another triangle's edge: the
  // software renderer snaps such T-junctions apart into cracks.
  //
  // Four columns: core fan q_k = (in_0, in_k, in_k+1), fringe g_k = (in_k, out_k, out_k+1) and
  // h_k = (in_k, out_k+1, in_k+1), drawn as odd q, all g, even q, all h. Three columns: fan
  // p_k = (centre, out_k, out_k+1), drawn as even then odd p. Both orders keep consecutive
  // triangles to one shared index, also across the section's neighbouring strips.
  void Pie(const Point& pt, Vector2 s0, float sweep, const Section* section, float phase,
           Vector2 vNormal) {
    bool closed = section == nullptr;
    bool hasCore = columns_ == 4;
    int minSteps = closed ? 6 : (hasCore ? 3 : 5);
    int K = ArcSteps(pt.profile.outer, sweep, minSteps);
    MeshColor core = CoreColor(pt), fringe = Fringe(core);
    float ro = pt.profile.outer, ri = pt.profile.core;
    // The texture runs on round the cap along the line (across a dot from left to right), as
    // far as the cap reaches, reflected back at its ends so its coordinates stay in [0, 1].
    Vector2 along = closed ? Vector2{1, 0} : Vector2{vNormal.y, -vNormal.x};
    float repeat = st_.textureAspect * std::max(pt.width, st_.unitsPerPixel);
    float base = closed ? phase + ro / repeat : phase;  // a dot starts at its left edge
    auto uAt = [&](Vector2 offset) {
      return textured_ ? Reflect01(base + Dot(offset, along) / repeat) : 0.0f;
    };
    auto vAt = [&](Vector2 offset) {
      return V(ro > 0 ? 0.5f - Dot(offset, vNormal) / (2.0f * ro) : 0.5f);
    };
    int32_t centre = -1;
    if (!hasCore)
      centre = closed ? m_.AddVertex(pt.p, core, uAt({0, 0}), V(0.5f)) : section->first + 1;

    std::array<int32_t, kMaxArcSteps + 1> in, out;  // every used entry is set below
    float cs = std::cos(sweep / static_cast<float>(K)),
          sn = std::sin(sweep / static_cast<float>(K));
    Vector2 dir = s0;
    for (int k = 0; k <= K; ++k) {
      auto i = static_cast<size_t>(k);
      if (k > 0) dir = {dir.x * cs - dir.y * sn, dir.x * sn + dir.y * cs};
      if (closed && k == K) {
        in[i] = in[0];
        out[i] = out[0];
      } else if (!closed && (k == 0 || k == K)) {
        RingIds r = k == 0 ? Left(*section) : Right(*section);
        in[i] = r.in;
        out[i] = r.out;
      } else {
        if (hasCore) in[i] = m_.AddVertex(pt.p + dir * ri, core, uAt(dir * ri), vAt(dir * ri));
        out[i] = m_.AddVertex(pt.p + dir * ro, fringe, uAt(dir * ro), vAt(dir * ro));
      }
    }
    auto at = [](const std::array<int32_t, kMaxArcSteps + 1>& a, int k) {
      return a[static_cast<size_t>(k)];
    };
    if (hasCore) {
      int lastFan = closed ? K - 2 : K - 1;  // a closed ring has K corners, an open one K + 1
      auto q = [&](int k) { m_.AddTriangle(in[0], at(in, k), at(in, k + 1)); };
      for (int k = 1; k <= lastFan; k += 2) q(k);
      for (int k = 0; k < K; ++k) m_.AddTriangle(at(in, k), at(out, k), at(out, k + 1));
      for (int k = 2; k <= lastFan; k += 2) q(k);
      for (int k = 0; k < K; ++k) m_.AddTriangle(at(in, k), at(out, k + 1), at(in, k + 1));
    } else {
      auto p = [&](int k) { m_.AddTriangle(centre, at(out, k), at(out, k + 1)); };
      for (int k = 0; k < K; k += 2) p(k);
      for (int k = 1; k < K; k += 2) p(k);
    }
  }

  RingIds Left(const Section& s) const {
    return columns_ == 4 ? RingIds{s.first + 1, s.first} : RingIds{-1, s.first};
  }
  RingIds Right(const Section& s) const {
    return columns_ == 4 ? RingIds{s.first + 2, s.first + 3} : RingIds{-1, s.first + 2};
  }

  // Caps both start on the section's left: a start cap turns through the back of the line, an
  // end cap through its front.
  void StartCap(const Section& s, const Point& pt) {
    Pie(pt, s.normal, kPi, &s, s.phase, s.normal);
  }
  void EndCap(const Section& s, const Point& pt) { Pie(pt, s.normal, -kPi, &s, s.phase, s.normal); }
  void RoundDot(const Point& pt, float phase) { Pie(pt, {1, 0}, 2 * kPi, nullptr, phase, {0, 1}); }

  // A sharp turn at pt: the incoming part ends at section e and the outgoing one starts at a
  // section of its own there; the gap they leave on the outside of the turn is filled with a
  // round wedge (Wedge), and the inside is covered by both parts.
  Section SharpJoin(const Section& e, const Point& pt, Vector2 d1) {
    Section s = EmitSection(pt, Perp(d1), 1, e.phase);
    Wedge(e, s, pt);
    return s;
  }

  // The round wedge between sections e and s at pt on the outside of the turn from e's
  // direction to s's: its ring runs from e's outside vertices to s's, and its core is a fan
  // from e's inside core vertex (or centre), so every triangle lies within the round join and
  // nothing is covered twice on the outside. (Two caps there, one ending the incoming part and
  // one starting the outgoing part, overlapped and their fringes added up into a bump.)
  // Orders as in Pie: odd q, all g, even q, all h (three columns: p by every other one).
  void Wedge(const Section& e, const Section& s, const Point& pt) {
    Vector2 d0{e.normal.y, -e.normal.x}, d1{s.normal.y, -s.normal.x};
    float cross = d0.x * d1.y - d0.y * d1.x;
    float turn = std::atan2(cross, Dot(d0, d1));
    bool left = turn > 0;  // turning left: the outside is on the right
    RingIds from = left ? Right(e) : Left(e), to = left ? Right(s) : Left(s);
    Vector2 s0 = left ? e.normal * -1.0f : e.normal;
    bool hasCore = columns_ == 4;
    int K = ArcSteps(pt.profile.outer, turn, hasCore ? 3 : 5);
    MeshColor core = CoreColor(pt), fringe = Fringe(core);
    float ro = pt.profile.outer, ri = pt.profile.core;
    const MeshVertex& edgeIn = m_.vertices[static_cast<size_t>(hasCore ? from.in : from.out)];
    const MeshVertex& edgeOut = m_.vertices[static_cast<size_t>(from.out)];
    float u = edgeOut.u, vIn = edgeIn.v, vOut = edgeOut.v;
    int32_t pivot = hasCore ? (left ? e.first + 1 : e.first + 2) : e.first + 1;
    std::array<int32_t, kMaxArcSteps + 1> in{}, out{};
    float cs = std::cos(turn / static_cast<float>(K)), sn = std::sin(turn / static_cast<float>(K));
    Vector2 dir = s0;
    for (int k = 0; k <= K; ++k) {
      auto i = static_cast<size_t>(k);
      if (k > 0) dir = {dir.x * cs - dir.y * sn, dir.x * sn + dir.y * cs};
      if (k == 0 || k == K) {
        in[i] = k == 0 ? from.in : to.in;
        out[i] = k == 0 ? from.out : to.out;
      } else {
        if (hasCore) in[i] = m_.AddVertex(pt.p + dir * ri, core, u, vIn);
        out[i] = m_.AddVertex(pt.p + dir * ro, fringe, u, vOut);
      }
    }
    auto at = [](const std::array<int32_t, kMaxArcSteps + 1>& a, int k) {
      return a[static_cast<size_t>(k)];
    };
    if (hasCore) {
      auto q = [&](int k) { m_.AddTriangle(pivot, at(in, k), at(in, k + 1)); };
      for (int k = 1; k < K; k += 2) q(k);
      for (int k = 0; k < K; ++k) m_.AddTriangle(at(in, k), at(out, k), at(out, k + 1));
      for (int k = 0; k < K; k += 2) q(k);
      for (int k = 0; k < K; ++k) m_.AddTriangle(at(in, k), at(out, k + 1), at(in, k + 1));
    } else {
      // The strip before ends with a triangle holding e's centre and right vertex: on the
      // right, the fan starts with its odd triangles.
      auto p = [&](int k) { m_.AddTriangle(pivot, at(out, k), at(out, k + 1)); };
      int first = left ? 1 : 0;
      for (int k = first; k < K; k += 2) p(k);
      for (int k = 1 - first; k < K; k += 2) p(k);
    }
  }

  // How the ribbon turns at pt from d0 to d1: false for a round join, else the miter normal
  // and stretch.
  bool Miter(const Point& pt, Vector2 d0, Vector2 d1, Vector2& normal, float& scale) const {
    float c = Dot(d0, d1);
    if (c < 0) return false;  // more than a right angle: always round
    float cosHalf = std::sqrt(0.5f * (1.0f + c));
    if (cosHalf <= 0) return false;
    float rpx = pt.profile.outer / st_.unitsPerPixel;
    if (rpx * (1.0f / cosHalf - 1.0f) > kMiterDeviationPixels) return false;
    normal = Normalized(Perp(d0) + Perp(d1));
    scale = std::min(1.0f / cosHalf, kRibbonMiterLimit);
    return true;
  }

 private:
  Mesh& m_;
  const RibbonStyle& st_;
  int columns_;
  bool textured_;
};

RibbonStyle Sanitised(RibbonStyle s) {
  if (!std::isfinite(s.unitsPerPixel) || s.unitsPerPixel <= 0) s.unitsPerPixel = 1;
  if (!std::isfinite(s.feather)) s.feather = 0;
  s.feather = std::clamp(s.feather, 0.0f, 0.5f);
  if (!std::isfinite(s.textureAspect) || s.textureAspect < 0) s.textureAspect = 0;
  if (!std::isfinite(s.textureOffset)) s.textureOffset = 0;
  return s;
}

int ColumnsFor(const RibbonStyle& s) {
  return s.feather >= 0.4999f ? 3 : 4;
}

float StartPhase(const RibbonStyle& s) {
  float f = s.textureOffset - std::floor(s.textureOffset);
  return f >= 1.0f ? 0.0f : f;
}

}  // namespace

PolylineMeshBuilder::Profile PolylineMeshBuilder::ComputeProfile(float width,
                                                                 const RibbonStyle& style) {
  float upp = style.unitsPerPixel;
  float w = std::isfinite(width) && width > 0 ? width : 0.0f;
  float h = 0.5f * w;
  float fade = std::clamp(style.feather, 0.0f, 0.5f) * w;
  float minFade = kMinFadePixels * upp;
  Profile p;
  if (fade < minFade) {
    float mid = h - 0.5f * fade;  // keep the fade centred where it would have been
    p.core = mid - 0.5f * minFade;
    p.outer = mid + 0.5f * minFade;
  } else {
    p.core = h - fade;
    p.outer = h;
  }
  float coreMin = ColumnsFor(style) == 4 ? kCoreEpsilonPixels * upp : 0.0f;
  if (p.core < coreMin + 1e-3f * upp) {
    // Thinner than its fade: keep the covered width by lowering the alpha of the centre.
    float covered = std::max(0.0f, p.core + p.outer);  // twice the half-width's coverage
    p.outer = std::max(p.outer, minFade);
    p.core = coreMin;
    p.alpha = std::min(1.0f, covered / (p.outer + p.core));
  }
  return p;
}

PolylineMeshBuilder::Point PolylineMeshBuilder::MakePoint(Vector2 p, Color c, float width) const {
  Point pt;
  pt.p = p;
  pt.color = c;
  pt.width = std::isfinite(width) && width > 0 ? width : 0.0f;
  pt.profile = ComputeProfile(pt.width, style_);
  return pt;
}

void PolylineMeshBuilder::Begin(const RibbonStyle& style, Mesh* mesh) {
  style_ = Sanitised(style);
  mesh_ = mesh;
  columns_ = ColumnsFor(style_);
  count_ = 0;
  hasTail_ = false;
  finished_ = false;
  full_ = false;
  commitVertices_ = mesh ? mesh->vertices.size() : 0;
  commitIndices_ = mesh ? mesh->indices.size() : 0;
  if (centreline) centreline->clear();
  controlCount_ = 0;
  provisionalPieces_ = 0;
  stable_ = provisionalEnd_ = Save();
}

PolylineMeshBuilder::State PolylineMeshBuilder::Save() const {
  State s;
  s.count = count_;
  s.prev = prev_;
  s.last = last_;
  s.tail = tail_;
  s.hasTail = hasTail_;
  s.dir = dir_;
  s.out = out_;
  s.length = length_;
  s.commitVertices = commitVertices_;
  s.commitIndices = commitIndices_;
  s.centrelineSize = centreline ? centreline->size() : 0;
  return s;
}

void PolylineMeshBuilder::Restore(const State& s) {
  mesh_->Truncate(s.commitVertices, s.commitIndices);
  count_ = s.count;
  prev_ = s.prev;
  last_ = s.last;
  tail_ = s.tail;
  hasTail_ = s.hasTail;
  dir_ = s.dir;
  out_ = s.out;
  length_ = s.length;
  commitVertices_ = s.commitVertices;
  commitIndices_ = s.commitIndices;
  if (centreline && centreline->size() > s.centrelineSize) centreline->resize(s.centrelineSize);
  finished_ = false;
}

namespace {

float TurnBetween(Vector2 a, Vector2 b) {
  float cross = a.x * b.y - a.y * b.x, dot = Dot(a, b);
  if (cross == 0 && dot == 0) return 0;
  return std::fabs(std::atan2(cross, dot));
}

// Pieces of the curve over the span q[1] to q[2] (q[0] and q[3] are its neighbours): enough that
// none turns more than kMaxPieceTurn, none shorter than kMinPiecePixels.
int CurvePieces(const Vector2 q[4], float unitsPerPixel) {
  Vector2 span = q[2] - q[1];
  float length = std::sqrt(Dot(span, span));
  float shortest = kMinPiecePixels * unitsPerPixel;
  if (!(length >= 2 * shortest)) return 1;
  // The curve's tangents at the span's ends bisect the turns there: it turns about half of
  // each within the span, but not evenly, so the larger turn sets the count.
  float turn = std::max(TurnBetween(q[1] - q[0], span), TurnBetween(span, q[3] - q[2]));
  float pieces = std::min(std::ceil(turn / kMaxPieceTurn), std::floor(length / shortest));
  return std::clamp(static_cast<int>(pieces), 1, kMaxPiecesPerSpan);
}

// The centripetal Catmull-Rom curve over the span q[1] to q[2] (Barry and Goldman's pyramid,
// knots spaced by the square root of the distances: no cusps, no loops).
struct CurveSpan {
  Vector2 q[4];
  float t[4];
  explicit CurveSpan(const Vector2 (&points)[4]) {
    t[0] = 0;
    for (int k = 0; k < 4; ++k) q[k] = points[k];
    for (int k = 1; k < 4; ++k) {
      Vector2 d = q[k] - q[k - 1];
      t[k] = t[k - 1] + std::max(std::sqrt(std::sqrt(Dot(d, d))), 1e-6f);
    }
  }
  // The curve at u in [0, 1] across the span.
  Vector2 At(float u) const {
    float x = t[1] + (t[2] - t[1]) * u;
    auto mix = [x](Vector2 a, Vector2 b, float ta, float tb) {
      return a + (b - a) * ((x - ta) / (tb - ta));
    };
    Vector2 a1 = mix(q[0], q[1], t[0], t[1]), a2 = mix(q[1], q[2], t[1], t[2]),
            a3 = mix(q[2], q[3], t[2], t[3]);
    return mix(mix(a1, a2, t[0], t[2]), mix(a2, a3, t[1], t[3]), t[1], t[2]);
  }
};

// Where a line is likely to go after b, having come from a through... b: on, turning as it
// turned at a (a steady curve goes on curving), by at most a right angle.
Vector2 PredictNext(const Vector2* before, Vector2 a, Vector2 b) {
  Vector2 d = b - a;
  if (!before) return b + d;
  Vector2 e = a - *before;
  float cross = e.x * d.y - e.y * d.x, dot = Dot(e, d);
  if (cross == 0 && dot == 0) return b + d;
  float turn = std::clamp(std::atan2(cross, dot), -kPi / 2, kPi / 2);
  float c = std::cos(turn), sn = std::sin(turn);
  return b + Vector2{d.x * c - d.y * sn, d.x * sn + d.y * c};
}

}  // namespace

bool PolylineMeshBuilder::AddSmooth(Vector2 position, Color color, float width) {
  if (!mesh_ || full_) return false;
  if (!IsFinite(position) || !std::isfinite(width)) return true;
  const float upp = style_.unitsPerPixel;
  Control c{position, color, width};
  int kept = std::min(controlCount_, 3);
  if (kept > 0) {
    Vector2 d = position - controls_[kept - 1].p;
    float merge = kMergePixels * upp;
    if (Dot(d, d) < merge * merge) return true;  // the same point again
  }
  // The ends of the pieces of the span a -> b (the last is b itself).
  auto piecesOf = [&](const Vector2(&q)[4], Vector2* ends) {
    int m = CurvePieces(q, upp);
    if (m > 1) {
      CurveSpan span(q);
      for (int k = 1; k < m; ++k) ends[k - 1] = span.At(static_cast<float>(k) / m);
    }
    ends[m - 1] = q[2];
    return m;
  };
  // ... written into the ribbon, colour and width going from a's to b's.
  auto draw = [&](const Control& a, const Control& b, const Vector2* ends, int m) {
    for (int k = 1; k <= m; ++k) {
      float u = static_cast<float>(k) / static_cast<float>(m);
      AddStraight(ends[k - 1], LerpColor(a.color, b.color, u), Lerp(a.width, b.width, u));
    }
  };
  if (kept == 0) {
    AddStraight(position, color, width);
    stable_ = provisionalEnd_ = Save();
    provisionalPieces_ = 0;
  } else {
    const Control& p1 = controls_[kept - 1];  // the point before this one
    const Control* p2 = kept >= 2 ? &controls_[kept - 2] : nullptr;
    const Control* p3 = kept >= 3 ? &controls_[kept - 3] : nullptr;
    // The span before the newest is final now that its far end's neighbour is known. Drawn
    // as it was when it was the newest unless it moved by more than a fraction of a pixel.
    if (p2) {
      Vector2 q[4] = {p3 ? p3->p : p2->p * 2.0f - p1.p, p2->p, p1.p, position};
      Vector2 ends[kMaxPiecesPerSpan];
      int m = piecesOf(q, ends);
      float tolerance = kRedrawTolerancePixels * upp;
      bool same = m == provisionalPieces_;
      for (int k = 0; same && k + 1 < m; ++k) {
        Vector2 d = ends[k] - provisional_[k];
        same = Dot(d, d) <= tolerance * tolerance;
      }
      if (same) {
        stable_ = provisionalEnd_;
      } else {
        Restore(stable_);
        draw(*p2, p1, ends, m);
        stable_ = Save();
      }
    }
    // The newest span, as if the line went on as it came.
    Vector2 before = p2 ? p2->p : p1.p * 2.0f - position;
    Vector2 q[4] = {before, p1.p, position, PredictNext(p2 ? &p2->p : nullptr, p1.p, position)};
    provisionalPieces_ = piecesOf(q, provisional_);
    draw(p1, c, provisional_, provisionalPieces_);
    provisionalEnd_ = Save();
  }
  if (controlCount_ >= 3) {
    controls_[0] = controls_[1];
    controls_[1] = controls_[2];
    controls_[2] = c;
  } else {
    controls_[controlCount_] = c;
  }
  ++controlCount_;
  return !full_;
}

void PolylineMeshBuilder::Truncate() {
  if (finished_) {
    mesh_->Truncate(commitVertices_, commitIndices_);
    finished_ = false;
  }
}

bool PolylineMeshBuilder::Add(Vector2 position, Color color, float width) {
  return style_.smooth ? AddSmooth(position, color, width) : AddStraight(position, color, width);
}

bool PolylineMeshBuilder::AddStraight(Vector2 position, Color color, float width) {
  if (!mesh_ || full_) return false;
  if (!IsFinite(position) || !std::isfinite(width)) return true;
  Truncate();
  if (mesh_->vertices.size() >= kMaxMeshVertices) {
    full_ = true;
    WarnFull();
    return false;
  }
  Point pt = MakePoint(position, color, width);
  if (count_ > 0) {
    Vector2 d = pt.p - last_.p;
    float merge = kMergePixels * style_.unitsPerPixel;
    float dist2 = Dot(d, d);
    if (dist2 < merge * merge) return true;
    float spacing = std::clamp(kSpacingOfWidth * std::max(pt.width, last_.width), merge,
                               kMaxSpacingPixels * style_.unitsPerPixel);
    if (dist2 < spacing * spacing) {  // too close to shape the line: only its newest end
      tail_ = pt;
      hasTail_ = true;
      return true;
    }
  }
  hasTail_ = false;
  Accept(pt);
  commitVertices_ = mesh_->vertices.size();
  commitIndices_ = mesh_->indices.size();
  return true;
}

void PolylineMeshBuilder::Accept(const Point& pt) {
  if (centreline) centreline->push_back(pt.p);
  Emitter em(*mesh_, style_, columns_);
  if (count_ == 0) {
    last_ = pt;
    length_ = 0;
  } else {
    Vector2 step = pt.p - last_.p;
    length_ += std::sqrt(Dot(step, step));
    Vector2 d = Normalized(step);
    if (count_ == 1) {
      // The start cap is written by Finish with the open end: a line that comes back to its
      // start closes without one.
      out_ = em.EmitSection(last_, Perp(d), 1, StartPhase(style_));
      first_ = last_;
      firstOut_ = out_;
    } else {
      Vector2 n;
      float scale = 1;
      if (em.Miter(last_, dir_, d, n, scale)) {
        out_ = em.SegmentTo(out_, prev_, last_, n, scale);
      } else {
        Section e = em.SegmentTo(out_, prev_, last_, Perp(dir_), 1);
        out_ = em.SharpJoin(e, last_, d);
      }
    }
    prev_ = last_;
    last_ = pt;
    dir_ = d;
  }
  ++count_;
}

void PolylineMeshBuilder::Finish() {
  if (!mesh_ || finished_ || count_ == 0) return;
  // The newest point ends the line even when it is too close to shape it: drawn as if it
  // were accepted, then forgotten again, so the next Add() sees the same state.
  int count = count_;
  Point prev = prev_, last = last_;
  Vector2 dir = dir_;
  Section out = out_;
  size_t centrelineSize = centreline ? centreline->size() : 0;
  if (hasTail_ && count_ == 1) Accept(tail_);
  Emitter em(*mesh_, style_, columns_);
  if (count_ == 1) {
    em.RoundDot(last_, StartPhase(style_));
  } else {
    // With a tail the last segment runs to it instead of to the last accepted point (which
    // lies within a quarter of the width): no extra joint, and the end is where the finger is.
    const Point& end = hasTail_ && count == count_ ? tail_ : last_;
    Vector2 d = hasTail_ && count == count_ ? Normalized(end.p - prev_.p) : dir_;
    // Back where it started, heading the way it started, after going round: closed.
    Vector2 back = end.p - first_.p;
    float reach = 0.5f * std::max(end.width, first_.width);
    Vector2 startDir{firstOut_.normal.y, -firstOut_.normal.x};
    bool closes = count_ >= 4 && Dot(back, back) <= reach * reach && Dot(d, startDir) > 0.5f &&
                  length_ >= kCloseAfterWidths * std::max(end.width, first_.width);
    if (closes) {
      // Into a section laid as the start's (its width too, so the ring has no step), so that
      // the two ends meet edge to edge instead of overlapping with a cap each.
      Point start = first_;
      start.color = end.color;
      em.SegmentTo(out_, prev_, start, firstOut_.normal, 1);
    } else {
      Section s = em.SegmentTo(out_, prev_, end, Perp(d), 1);
      em.EndCap(s, end);
      em.StartCap(firstOut_, first_);
    }
  }
  count_ = count;
  prev_ = prev;
  last_ = last;
  dir_ = dir;
  out_ = out;
  if (centreline) centreline->resize(centrelineSize);
  finished_ = true;
}

void PolylineMeshBuilder::BuildClosed(const RibbonStyle& rawStyle, std::span<const Vector2> points,
                                      Color color, float width, Mesh& mesh) {
  RibbonStyle style = Sanitised(rawStyle);
  style.textureAspect = 0;  // outlines are untextured
  float merge = kMergePixels * style.unitsPerPixel;
  std::vector<Vector2> pts;
  pts.reserve(points.size());
  for (Vector2 p : points) {
    if (!IsFinite(p)) continue;
    if (!pts.empty()) {
      Vector2 d = p - pts.back();
      if (Dot(d, d) < merge * merge) continue;
    }
    pts.push_back(p);
  }
  while (pts.size() > 1) {
    Vector2 d = pts.back() - pts.front();
    if (Dot(d, d) >= merge * merge) break;
    pts.pop_back();
  }
  if (pts.size() < 3) {  // not a loop: a line or a dot
    PolylineMeshBuilder b;
    b.Begin(style, &mesh);
    for (Vector2 p : pts) b.Add(p, color, width);
    b.Finish();
    return;
  }
  if (mesh.vertices.size() + pts.size() * 8 > kMaxMeshVertices) {
    WarnFull();
    return;
  }
  PolylineMeshBuilder tmp;
  tmp.style_ = style;
  int columns = ColumnsFor(style);
  Emitter em(mesh, style, columns);
  size_t n = pts.size();
  std::vector<Point> ps(n);
  for (size_t i = 0; i < n; ++i) ps[i] = tmp.MakePoint(pts[i], color, width);
  auto dirAt = [&](size_t i) { return Normalized(pts[(i + 1) % n] - pts[i]); };  // i -> i+1

  Section firstIn, firstOut, out;
  bool closingCap = false;
  for (size_t i = 0; i < n; ++i) {
    Vector2 d0 = dirAt((i + n - 1) % n), d1 = dirAt(i);
    Vector2 nrm;
    float scale = 1;
    bool mild = em.Miter(ps[i], d0, d1, nrm, scale);
    Section e, s;
    if (i == 0) {
      if (mild) {
        e = s = em.EmitSection(ps[0], nrm, scale, 0);
      } else {
        // The loop closes into e, and the wedge between e and s is drawn last; s starts the
        // first segment.
        e = em.EmitSection(ps[0], Perp(d0), 1, 0);
        s = em.EmitSection(ps[0], Perp(d1), 1, 0);
        firstOut = s;
        closingCap = true;
      }
      firstIn = e;
    } else if (mild) {
      e = s = em.SegmentTo(out, ps[i - 1], ps[i], nrm, scale);
    } else {
      e = em.SegmentTo(out, ps[i - 1], ps[i], Perp(d0), 1);
      s = em.SharpJoin(e, ps[i], d1);
    }
    out = s;
  }
  em.Strip(out, firstIn);
  if (closingCap) em.Wedge(firstIn, firstOut, ps[0]);
}

void PolylineMeshBuilder::BuildOutlinePart(const RibbonStyle& rawStyle,
                                           std::span<const Vector2> points, Color color,
                                           float width, Mesh& mesh) {
  RibbonStyle style = Sanitised(rawStyle);
  style.textureAspect = 0;  // outlines are untextured
  float merge = kMergePixels * style.unitsPerPixel;
  // Points too close to the one before them do not shape the outline (decided for each point
  // alone, so that neighbouring parts decide alike).
  std::vector<Vector2> pts;
  pts.reserve(points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    Vector2 p = points[i];
    if (!IsFinite(p)) continue;
    bool ends = i == 0 || i + 1 == points.size();
    if (!ends && !pts.empty()) {
      Vector2 d = p - pts.back();
      if (Dot(d, d) < merge * merge) continue;
    }
    pts.push_back(p);
  }
  size_t n = pts.size();
  if (n < 4 || mesh.vertices.size() + n * 8 > kMaxMeshVertices) return;
  PolylineMeshBuilder tmp;
  tmp.style_ = style;
  Emitter em(mesh, style, ColumnsFor(style));
  std::vector<Point> ps(n);
  for (size_t i = 0; i < n; ++i) ps[i] = tmp.MakePoint(pts[i], color, width);
  auto dirAt = [&](size_t i) { return Normalized(pts[i + 1] - pts[i]); };  // i -> i+1
  Section out;
  for (size_t i = 1; i + 1 < n; ++i) {
    Vector2 d0 = dirAt(i - 1), d1 = dirAt(i);
    Vector2 nrm;
    float scale = 1;
    bool mild = em.Miter(ps[i], d0, d1, nrm, scale);
    if (i == 1) {
      if (mild) {
        out = em.EmitSection(ps[1], nrm, scale, 0);
      } else {
        // The part before ends flat here; this one fills the turn's outside.
        Section e = em.EmitSection(ps[1], Perp(d0), 1, 0);
        out = em.SharpJoin(e, ps[1], d1);
      }
    } else if (mild) {
      out = em.SegmentTo(out, ps[i - 1], ps[i], nrm, scale);
    } else {
      Section e = em.SegmentTo(out, ps[i - 1], ps[i], Perp(d0), 1);
      if (i + 2 != n) out = em.SharpJoin(e, ps[i], d1);
    }
  }
}

}  // namespace plimsy::platform
