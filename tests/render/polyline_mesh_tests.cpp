#include "render/lines/polyline_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "render/mesh_checks.h"

namespace plimsy::platform {
namespace {

using testing::DistanceToPolyline;
using testing::MeshIsWellFormed;

constexpr float kUpp = 10.0f / 800.0f;  // world units per pixel on an 800-pixel-high screen

struct StrokeCase {
  std::string name;
  std::vector<Vector2> points;
  float width;  // world units
};

std::vector<StrokeCase> Strokes() {
  std::vector<StrokeCase> cases;
  cases.push_back({"straight", {{-3, 0}, {-1, 0}, {1, 0}, {3, 0}}, 0.2f});
  cases.push_back({"diagonal", {{-2, -2}, {-1, -1}, {0, 0}, {1, 1}, {2, 2}}, 0.15f});
  StrokeCase zig{"zigzag", {}, 0.2f};
  for (int i = 0; i < 12; ++i) zig.points.push_back({-3 + 0.5f * i, (i % 2) ? 0.6f : -0.6f});
  cases.push_back(zig);
  StrokeCase jitter{"jittery", {}, 0.12f};
  for (int i = 0; i < 200; ++i) {
    float t = static_cast<float>(i);
    // sub-pixel jitter back and forth along a slow curve
    jitter.points.push_back({-2 + 0.01f * t + 0.004f * std::sin(t * 2.1f),
                             std::sin(t * 0.05f) + 0.004f * std::cos(t * 3.7f)});
  }
  cases.push_back(jitter);
  cases.push_back({"duplicates", {{0, 0}, {0, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 1}, {1, 1}}, 0.1f});
  cases.push_back({"one point", {{0.5f, 0.5f}}, 0.3f});
  cases.push_back({"two coincident points", {{0.5f, 0.5f}, {0.5f, 0.5f}}, 0.3f});
  cases.push_back({"hair-thin", {{-1, -1}, {0, 0.3f}, {1, -0.2f}, {2, 0.4f}}, 0.001f});
  cases.push_back({"u-turn", {{0, 0}, {1, 0}, {0, 0.0001f}, {-1, 0}}, 0.2f});
  cases.push_back({"zero width", {{0, 0}, {1, 0}, {2, 1}}, 0});
  StrokeCase spiral{"tight spiral", {}, 0.3f};
  for (int i = 0; i < 100; ++i) {
    float a = 0.4f * i, r = 0.02f * i;
    spiral.points.push_back({r * std::cos(a), r * std::sin(a)});
  }
  cases.push_back(spiral);
  return cases;
}

struct StyleCase {
  std::string name;
  RibbonStyle style;
};

std::vector<StyleCase> Styles() {
  std::vector<StyleCase> styles;
  RibbonStyle hard;
  hard.unitsPerPixel = kUpp;
  styles.push_back({"hard", hard});
  RibbonStyle soft = hard;
  soft.feather = 0.25f;
  styles.push_back({"feather 0.25", soft});
  RibbonStyle full = hard;
  full.feather = 0.5f;
  styles.push_back({"feather 0.5", full});
  RibbonStyle textured = soft;
  textured.textureAspect = 0.7f;
  textured.textureOffset = 0.5f;
  styles.push_back({"textured", textured});
  RibbonStyle texturedFull = full;
  texturedFull.textureAspect = 3.0f;
  styles.push_back({"textured feather 0.5", texturedFull});
  RibbonStyle smooth = soft;
  smooth.smooth = true;
  styles.push_back({"smooth", smooth});
  RibbonStyle smoothTextured = textured;
  smoothTextured.smooth = true;
  styles.push_back({"smooth textured", smoothTextured});
  return styles;
}

Mesh BuildAtOnce(const RibbonStyle& style, const StrokeCase& s) {
  Mesh mesh;
  PolylineMeshBuilder b;
  b.Begin(style, &mesh);
  for (Vector2 p : s.points) b.Add(p, {0.2f, 0.4f, 0.9f, 1}, s.width);
  b.Finish();
  return mesh;
}

TEST(PolylineMesh, EveryStrokeInEveryStyleGivesAWellFormedMeshNearTheLine) {
  for (const StyleCase& st : Styles()) {
    for (const StrokeCase& s : Strokes()) {
      SCOPED_TRACE(st.name + " / " + s.name);
      Mesh mesh = BuildAtOnce(st.style, s);
      EXPECT_TRUE(MeshIsWellFormed(mesh, kUpp));
      EXPECT_FALSE(mesh.Empty());
      std::vector<float> xs, ys;
      for (Vector2 p : s.points) {
        xs.push_back(p.x);
        ys.push_back(p.y);
      }
      // The widest a ribbon reaches: half its width (or one pixel of fade) times the miter cap;
      // a smooth one's curve may bow out from the straight line by a fraction of a span.
      float reach = (0.5f * s.width + kUpp) * kRibbonMiterLimit + 1e-4f;
      if (st.style.smooth) {
        float longest = 0;
        for (size_t i = 1; i < s.points.size(); ++i)
          longest = std::max(longest, (s.points[i] - s.points[i - 1]).Length());
        reach += 0.25f * longest;
      }
      for (const MeshVertex& v : mesh.vertices)
        ASSERT_LE(DistanceToPolyline(v.x, v.y, xs, ys), reach) << "at " << v.x << ", " << v.y;
    }
  }
}

TEST(PolylineMesh, AppendingPointByPointGivesTheSameMeshAsBuildingAtOnce) {
  for (const StyleCase& st : Styles()) {
    for (const StrokeCase& s : Strokes()) {
      SCOPED_TRACE(st.name + " / " + s.name);
      Mesh live;
      PolylineMeshBuilder b;
      b.Begin(st.style, &live);
      for (Vector2 p : s.points) {
        b.Add(p, {0.2f, 0.4f, 0.9f, 1}, s.width);
        b.Finish();  // drawn after every point, as a live stroke is
        ASSERT_TRUE(MeshIsWellFormed(live, kUpp));
      }
      EXPECT_EQ(live, BuildAtOnce(st.style, s));
    }
  }
}

// ---- Smooth lines ----------------------------------------------------------------------------

// Points every `step` pixels round a circle of `radius` pixels, starting at angle 0.
std::vector<Vector2> Circle(float radiusPixels, float stepPixels, float turns = 1) {
  std::vector<Vector2> pts;
  float r = radiusPixels * kUpp, da = stepPixels / radiusPixels;
  for (float a = 0; a <= turns * 6.2832f; a += da)
    pts.push_back({r * std::cos(a), r * std::sin(a)});
  return pts;
}

struct Centre {
  std::vector<Vector2> points;
  Mesh mesh;
};
Centre BuildWithCentre(RibbonStyle style, const std::vector<Vector2>& pts, float width) {
  Centre c;
  PolylineMeshBuilder b;
  b.centreline = &c.points;
  b.Begin(style, &c.mesh);
  for (Vector2 p : pts) {
    b.Add(p, Color::White(), width);
    b.Finish();
  }
  return c;
}

float Turn(Vector2 a, Vector2 b, Vector2 c) {
  Vector2 u = b - a, v = c - b;
  return std::fabs(std::atan2(u.x * v.y - u.y * v.x, u.x * v.x + u.y * v.y));
}

// A fast stroke: points 40 pixels apart round a circle. Drawn straight it has a corner at every
// point; drawn smooth no two neighbouring pieces of its centre turn much more than the circle
// itself does over them (nor more than the most a piece may turn), it runs through every
// point, and it keeps closer to the circle than the straight chords do. The first and the last
// span know only one neighbour (the curve cannot know where the finger came from or goes
// next), so they are held to the looser bounds only.
TEST(SmoothLine, ASparseFastStrokeHasNoCornerSharperThanItsCurve) {
  RibbonStyle style;
  style.unitsPerPixel = kUpp;
  style.feather = 0.3f;
  for (float radius : {80.0f, 160.0f, 400.0f}) {
    SCOPED_TRACE(radius);
    std::vector<Vector2> pts = Circle(radius, 40);
    Centre straight = BuildWithCentre(style, pts, 0.4f);
    float straightWorst = 0;
    for (size_t i = 2; i < straight.points.size(); ++i)
      straightWorst = std::max(
          straightWorst, Turn(straight.points[i - 2], straight.points[i - 1], straight.points[i]));
    EXPECT_NEAR(straightWorst, 40 / radius, 0.02f) << "a corner of the polygon at each point";
    float r = radius * kUpp;
    float sagitta = r * (1 - std::cos(0.5f * 40 / radius));  // chord to circle, at its middle

    style.smooth = true;
    Centre smooth = BuildWithCentre(style, pts, 0.4f);
    style.smooth = false;
    ASSERT_TRUE(MeshIsWellFormed(smooth.mesh, kUpp));
    auto indexOf = [&](Vector2 p) {
      for (size_t i = 0; i < smooth.points.size(); ++i)
        if (smooth.points[i] == p) return i;
      ADD_FAILURE() << "the curve misses a point";
      return size_t{0};
    };
    for (Vector2 p : pts) indexOf(p);  // through every point
    size_t innerFrom = indexOf(pts[1]), innerTo = indexOf(pts[pts.size() - 2]);
    float worst = 0;
    for (size_t i = 2; i < smooth.points.size(); ++i) {
      Vector2 a = smooth.points[i - 2], b = smooth.points[i - 1], c = smooth.points[i];
      float turn = Turn(a, b, c);
      worst = std::max(worst, turn);
      if (i - 2 < innerFrom || i > innerTo) continue;
      // The circle turns by the arc length over its radius.
      float allowed = 1.3f * 0.5f * ((b - a).Length() + (c - b).Length()) / r;
      EXPECT_LE(turn, std::max(allowed, 0.01f)) << "at " << i;
    }
    EXPECT_LE(worst, 1.5f * kMaxPieceTurn);
    if (straightWorst > 1.5f * kMaxPieceTurn) {
      EXPECT_LT(worst, 0.6f * straightWorst);
    }
    for (size_t i = 0; i < smooth.points.size(); ++i) {
      float off = std::fabs(smooth.points[i].Length() - r);
      bool inner = i >= innerFrom && i <= innerTo;
      EXPECT_LE(off, inner ? 0.3f * sagitta + 0.2f * kUpp : sagitta + 0.5f * kUpp) << "at " << i;
    }
  }
}

// Points a couple of pixels apart need no help: the smooth line is the very same mesh.
TEST(SmoothLine, ADenseStrokeIsUnchanged) {
  for (const StyleCase& st : Styles()) {
    if (st.style.smooth) continue;
    SCOPED_TRACE(st.name);
    RibbonStyle smooth = st.style;
    smooth.smooth = true;
    for (float step : {1.0f, 2.0f, 3.0f}) {
      std::vector<Vector2> pts = Circle(150, step, 0.7f);
      EXPECT_EQ(BuildWithCentre(smooth, pts, 0.3f).mesh, BuildWithCentre(st.style, pts, 0.3f).mesh)
          << "points " << step << " px apart";
    }
  }
}

// Each new point changes only the open end: what the builder reports as committed stays as it
// is for good (the renderer keeps it in its canvas), and what lies after it stays small.
TEST(SmoothLine, EachPointRedrawsOnlyTheNewestSpansSoAPointCostsTheSame) {
  RibbonStyle style;
  style.unitsPerPixel = kUpp;
  style.feather = 0.3f;
  style.smooth = true;
  std::vector<Vector2> pts = Circle(120, 45, 3);  // sparse: every span is cut into pieces
  Mesh mesh;
  PolylineMeshBuilder b;
  b.Begin(style, &mesh);
  Mesh committed;
  size_t committedIndices = 0, largestOpenEnd = 0;
  for (Vector2 p : pts) {
    b.Add(p, Color::White(), 0.4f);
    b.Finish();
    size_t now = b.CommittedIndexCount();
    ASSERT_GE(now, committedIndices);
    ASSERT_GE(mesh.indices.size(), committedIndices);
    for (size_t i = 0; i < committedIndices; ++i)
      ASSERT_EQ(mesh.indices[i], committed.indices[i]) << "a committed triangle changed";
    committed = mesh;
    committedIndices = now;
    largestOpenEnd = std::max(largestOpenEnd, mesh.indices.size() - now);
  }
  EXPECT_GT(committedIndices, mesh.indices.size() / 2);
  // Two spans of at most a few pieces and the end cap, however long the line.
  EXPECT_LT(largestOpenEnd, 3 * 200u);
  EXPECT_GT(pts.size(), 50u);
}

// The same points give the same mesh, however and whenever they arrive: a replay draws the
// curve the finger drew.
TEST(SmoothLine, AReplayDrawsTheSameCurve) {
  RibbonStyle style;
  style.unitsPerPixel = kUpp;
  style.smooth = true;
  std::vector<Vector2> pts = Circle(100, 37, 1.5f);
  Mesh atOnce;
  PolylineMeshBuilder b;
  b.Begin(style, &atOnce);
  for (Vector2 p : pts) b.Add(p, {1, 0.5f, 0, 1}, 0.3f);
  b.Finish();
  Mesh live;
  b.Begin(style, &live);
  for (Vector2 p : pts) {
    b.Add(p, {1, 0.5f, 0, 1}, 0.3f);
    b.Finish();
  }
  EXPECT_EQ(live, atOnce);
}

TEST(PolylineMesh, DuplicatePointsAreMergedIntoOne) {
  RibbonStyle style;
  style.unitsPerPixel = kUpp;
  Mesh mesh;
  PolylineMeshBuilder b;
  b.Begin(style, &mesh);
  for (Vector2 p : {Vector2{0, 0}, Vector2{0, 0}, Vector2{1, 0}, Vector2{1, 0.0001f}})
    b.Add(p, Color::White(), 0.1f);
  EXPECT_EQ(b.PointCount(), 2);
}

TEST(PolylineMesh, TheCoreIsOpaqueAndTheOuterEdgeTransparent) {
  for (float feather : {0.0f, 0.2f, 0.5f}) {
    SCOPED_TRACE(feather);
    RibbonStyle style;
    style.unitsPerPixel = kUpp;
    style.feather = feather;
    Mesh mesh;
    PolylineMeshBuilder b;
    b.Begin(style, &mesh);
    for (float x : {0.0f, 1.0f, 2.0f}) b.Add({x, 0}, {1, 0, 0, 1}, 0.4f);
    b.Finish();
    float outer = 0, opaqueReach = 0;
    for (const MeshVertex& v : mesh.vertices) {
      if (v.x <= 0.5f || v.x >= 1.5f) continue;  // the straight middle, away from the caps
      float d = std::fabs(v.y);
      if (v.color.a == 0) outer = std::fmax(outer, d);
      if (v.color.a == 255) opaqueReach = std::fmax(opaqueReach, d);
    }
    // A hard edge's one pixel of fade is centred on the edge; a feather fades inside it.
    float fade = feather * 0.4f;
    float expectedOuter = fade < kUpp ? 0.2f + 0.5f * kUpp : 0.2f;
    float expectedCore = fade < kUpp ? 0.2f - 0.5f * kUpp : 0.2f - fade;
    EXPECT_NEAR(outer, expectedOuter, 1e-5f);
    EXPECT_NEAR(opaqueReach, expectedCore, 1e-5f);
  }
}

TEST(PolylineMesh, AHardLineKeepsOnePixelOfFadeCentredOnItsEdge) {
  auto p = PolylineMeshBuilder::ComputeProfile(0.2f, RibbonStyle{0, kUpp});
  EXPECT_NEAR(p.outer - p.core, kUpp, 1e-6f);
  EXPECT_NEAR(0.5f * (p.outer + p.core), 0.1f, 1e-6f);
  EXPECT_FLOAT_EQ(p.alpha, 1);
}

TEST(PolylineMesh, ALineThinnerThanAPixelKeepsItsCoverageThroughAlpha) {
  RibbonStyle style{0, kUpp};
  auto thin = PolylineMeshBuilder::ComputeProfile(0.25f * kUpp, style);
  auto thinner = PolylineMeshBuilder::ComputeProfile(0.1f * kUpp, style);
  EXPECT_GE(thin.outer - thin.core, kUpp * 0.9f);
  EXPECT_LT(thin.alpha, 0.5f);
  EXPECT_LT(thinner.alpha, thin.alpha);
  EXPECT_FLOAT_EQ(PolylineMeshBuilder::ComputeProfile(0, style).alpha, 0);
}

TEST(PolylineMesh, ATexturedLineRepeatsAlongItsLengthWithCoordinatesInRange) {
  RibbonStyle style;
  style.unitsPerPixel = kUpp;
  style.textureAspect = 1;  // one repeat per width
  Mesh mesh;
  PolylineMeshBuilder b;
  b.Begin(style, &mesh);
  b.Add({0, 0}, Color::White(), 0.5f);
  b.Add({5.25f, 0}, Color::White(), 0.5f);  // 10.5 repeats
  b.Finish();
  ASSERT_TRUE(MeshIsWellFormed(mesh, kUpp));
  int repeatsEnds = 0;
  for (const MeshVertex& v : mesh.vertices) {
    if (v.u == 1.0f && v.v == 0.0f) ++repeatsEnds;  // left outer vertex where a repeat ends
    if (std::fabs(v.x - 0.5f) < 1e-4f && v.u == 1.0f) SUCCEED();
  }
  EXPECT_EQ(repeatsEnds, 10);
  // The offset shifts the texture along the line by a fraction of a repeat.
  style.textureOffset = 0.25f;
  Mesh shifted;
  b.Begin(style, &shifted);
  b.Add({0, 0}, Color::White(), 0.5f);
  b.Add({1, 0}, Color::White(), 0.5f);
  b.Finish();
  EXPECT_FLOAT_EQ(shifted.vertices[0].u, 0.25f);
}

// A textured dot shows a patch of its texture, not one column of it stretched into stripes;
// caps carry the texture on round the line's ends the same way.
TEST(PolylineMesh, ATexturedDotAndCapsSpreadTheTextureAcrossThem) {
  RibbonStyle style;
  style.unitsPerPixel = kUpp;
  style.textureAspect = 4;
  style.textureOffset = 0.3f;
  for (int points : {1, 2}) {
    SCOPED_TRACE(points);
    Mesh mesh;
    PolylineMeshBuilder b;
    b.Begin(style, &mesh);
    b.Add({0, 0}, Color::White(), 1);
    if (points == 2) b.Add({3, 0}, Color::White(), 1);
    b.Finish();
    ASSERT_TRUE(MeshIsWellFormed(mesh, kUpp));
    float lo = 1, hi = 0;
    for (const MeshVertex& v : mesh.vertices) {
      EXPECT_GE(v.u, 0.0f);
      EXPECT_LE(v.u, 1.0f);
      // The whole dot, or the start cap.
      if (v.x < (points == 1 ? 0.6f : 0.01f)) lo = std::min(lo, v.u), hi = std::max(hi, v.u);
    }
    // A dot one width across spans a quarter of a repeat; the start cap half of that.
    EXPECT_NEAR(hi - lo, points == 1 ? 0.25f : 0.125f, 0.02f);
  }
}

TEST(PolylineMesh, AClosedLoopHasNoCapsAndIsWellFormed) {
  for (float feather : {0.0f, 0.5f}) {
    RibbonStyle style;
    style.unitsPerPixel = kUpp;
    style.feather = feather;
    std::vector<Vector2> square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    std::vector<Vector2> circle;
    for (int i = 0; i < 40; ++i) circle.push_back({std::cos(i * 0.157f), std::sin(i * 0.157f)});
    for (auto* pts : {&square, &circle}) {
      Mesh mesh;
      PolylineMeshBuilder::BuildClosed(style, *pts, Color::White(), 0.05f, mesh);
      EXPECT_TRUE(MeshIsWellFormed(mesh, kUpp));
      EXPECT_FALSE(mesh.Empty());
    }
  }
}

TEST(PolylineMesh, AFullMeshStopsGrowingInsteadOfExhaustingMemory) {
  RibbonStyle style;
  style.unitsPerPixel = kUpp;
  Mesh mesh;
  PolylineMeshBuilder b;
  b.Begin(style, &mesh);
  bool accepted = true;
  int i = 0;
  for (; accepted && i < 2'000'000; ++i)
    accepted = b.Add({0.01f * static_cast<float>(i % 2000), 0.02f * static_cast<float>(i / 2000)},
                     Color::White(), 0.05f);
  b.Finish();
  EXPECT_FALSE(accepted);
  EXPECT_LE(mesh.vertices.size(), kMaxMeshVertices + 1000);
}

}  // namespace
}  // namespace plimsy::platform
