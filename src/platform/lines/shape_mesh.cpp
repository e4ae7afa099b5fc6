// Sprite-shape curves and fills (platform/lines/shape_mesh.h).
#include "platform/lines/shape_mesh.h"

#include <numbers>

#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <deque>

#include "platform/log.h"

namespace plimsy::platform {
namespace {

constexpr int kMaxSamplesPerSpan = 32;
constexpr size_t kMaxSamples = 65536;
constexpr long kMaxTilesPerFill = 65536;  // more tiles than this: the texture is not split

float Dist(Vector2 a, Vector2 b) {
  return (a - b).Length();
}

Vector2 CatmullRom(const Vector2 p[4], const float t[4], float s) {
  auto mix = [](Vector2 a, Vector2 b, float ta, float tb, float x) {
    float d = tb - ta;
    return d > 0 ? a * ((tb - x) / d) + b * ((x - ta) / d) : a;
  };
  Vector2 a1 = mix(p[0], p[1], t[0], t[1], s);
  Vector2 a2 = mix(p[1], p[2], t[1], t[2], s);
  Vector2 a3 = mix(p[2], p[3], t[2], t[3], s);
  Vector2 b1 = mix(a1, a2, t[0], t[2], s);
  Vector2 b2 = mix(a2, a3, t[1], t[3], s);
  return mix(b1, b2, t[1], t[2], s);
}

// ---- GLU tessellation -----------------------------------------------------------------------

struct Tess {
  std::vector<Vector2>* points = nullptr;  // input points, then points made where edges cross
  std::vector<int32_t> triangles;
  std::vector<int32_t> primitive;
  GLenum mode = GL_TRIANGLES;
  bool failed = false;
};

void* ToData(size_t index) {
  return reinterpret_cast<void*>(static_cast<uintptr_t>(index + 1));
}
int32_t FromData(void* data) {
  return static_cast<int32_t>(reinterpret_cast<uintptr_t>(data)) - 1;
}

void FlushPrimitive(Tess& t) {
  const auto& p = t.primitive;
  if (t.mode == GL_TRIANGLES) {
    for (size_t i = 0; i + 2 < p.size(); i += 3)
      t.triangles.insert(t.triangles.end(), {p[i], p[i + 1], p[i + 2]});
  } else if (t.mode == GL_TRIANGLE_FAN) {
    for (size_t i = 1; i + 1 < p.size(); ++i)
      t.triangles.insert(t.triangles.end(), {p[0], p[i], p[i + 1]});
  } else if (t.mode == GL_TRIANGLE_STRIP) {
    for (size_t i = 0; i + 2 < p.size(); ++i) {
      if (i % 2 == 0)
        t.triangles.insert(t.triangles.end(), {p[i], p[i + 1], p[i + 2]});
      else
        t.triangles.insert(t.triangles.end(), {p[i + 1], p[i], p[i + 2]});
    }
  }
  t.primitive.clear();
}

void GLAPIENTRY OnBegin(GLenum type, void* user) {
  auto& t = *static_cast<Tess*>(user);
  FlushPrimitive(t);
  t.mode = type;
}
void GLAPIENTRY OnVertex(void* vertex, void* user) {
  static_cast<Tess*>(user)->primitive.push_back(FromData(vertex));
}
void GLAPIENTRY OnEnd(void* user) {
  FlushPrimitive(*static_cast<Tess*>(user));
}
void GLAPIENTRY OnCombine(GLdouble coords[3], void* /*vertexData*/[4], GLfloat /*weight*/[4],
                          void** outData, void* user) {
  auto& t = *static_cast<Tess*>(user);
  t.points->push_back({static_cast<float>(coords[0]), static_cast<float>(coords[1])});
  *outData = ToData(t.points->size() - 1);
}
void GLAPIENTRY OnError(GLenum, void* user) {
  static_cast<Tess*>(user)->failed = true;
}
// Registering an edge-flag callback makes GLU emit plain triangles only.
void GLAPIENTRY OnEdgeFlag(GLboolean, void*) {}

template <class F>
_GLUfuncptr Callback(F* f) {
  return reinterpret_cast<_GLUfuncptr>(f);
}

// Triangulates the outline; triangles index into `points` (which starts as the outline).
bool Tessellate(std::vector<Vector2>& points, std::vector<int32_t>& triangles) {
  GLUtesselator* tess = gluNewTess();
  if (!tess) return false;
  Tess state;
  state.points = &points;
  gluTessCallback(tess, GLU_TESS_BEGIN_DATA, Callback(&OnBegin));
  gluTessCallback(tess, GLU_TESS_VERTEX_DATA, Callback(&OnVertex));
  gluTessCallback(tess, GLU_TESS_END_DATA, Callback(&OnEnd));
  gluTessCallback(tess, GLU_TESS_COMBINE_DATA, Callback(&OnCombine));
  gluTessCallback(tess, GLU_TESS_ERROR_DATA, Callback(&OnError));
  gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, Callback(&OnEdgeFlag));
  gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
  gluTessNormal(tess, 0, 0, 1);
  size_t n = points.size();
  std::vector<std::array<GLdouble, 3>> coords(n);  // GLU keeps pointers until the polygon ends
  gluTessBeginPolygon(tess, &state);
  gluTessBeginContour(tess);
  for (size_t i = 0; i < n; ++i) {
    coords[i] = {points[i].x, points[i].y, 0.0};
    gluTessVertex(tess, coords[i].data(), ToData(i));
  }
  gluTessEndContour(tess);
  gluTessEndPolygon(tess);
  gluDeleteTess(tess);
  FlushPrimitive(state);
  if (state.failed) return false;
  triangles = std::move(state.triangles);
  return true;
}

// ---- Texture tiles --------------------------------------------------------------------------

// Clips a convex polygon to x >= lo (axis 0) or y >= lo (axis 1), or <= hi with sign -1.
void ClipAgainst(std::vector<Vector2>& poly, int axis, float bound, float sign,
                 std::vector<Vector2>& scratch) {
  scratch.clear();
  auto inside = [&](Vector2 p) { return sign * ((axis == 0 ? p.x : p.y) - bound) >= 0; };
  for (size_t i = 0; i < poly.size(); ++i) {
    Vector2 a = poly[i], b = poly[(i + 1) % poly.size()];
    bool ia = inside(a), ib = inside(b);
    if (ia) scratch.push_back(a);
    if (ia != ib) {
      float da = (axis == 0 ? a.x : a.y) - bound, db = (axis == 0 ? b.x : b.y) - bound;
      float t = da / (da - db);
      scratch.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
    }
  }
  poly.swap(scratch);
}

float TwiceArea(Vector2 a, Vector2 b, Vector2 c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

int SharedIndices(const int32_t* a, const int32_t* b) {
  int n = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) n += a[i] == b[j];
  return n;
}

}  // namespace

void SampleCatmullRom(std::span<const Vector2> points, bool closed, float spacing,
                      std::vector<Vector2>& out) {
  out.clear();
  std::vector<Vector2> p;
  p.reserve(points.size());
  for (Vector2 q : points) {
    if (!IsFinite(q)) continue;
    if (!p.empty() && Dist(q, p.back()) <= 1e-6f) continue;
    p.push_back(q);
  }
  if (closed)
    while (p.size() > 1 && Dist(p.back(), p.front()) <= 1e-6f) p.pop_back();
  size_t n = p.size();
  if (n < 3 || !(spacing > 0)) {
    out = p;
    return;
  }
  auto at = [&](long i) -> Vector2 {
    long m = static_cast<long>(n);
    if (closed) return p[static_cast<size_t>(((i % m) + m) % m)];
    if (i < 0) return p[0] * 2.0f - p[1];
    if (i >= m) return p[n - 1] * 2.0f - p[n - 2];
    return p[static_cast<size_t>(i)];
  };
  size_t spans = closed ? n : n - 1;
  for (size_t s = 0; s < spans && out.size() < kMaxSamples; ++s) {
    auto i = static_cast<long>(s);
    Vector2 q[4] = {at(i - 1), at(i), at(i + 1), at(i + 2)};
    float t[4] = {0, 0, 0, 0};
    for (int k = 1; k < 4; ++k) t[k] = t[k - 1] + std::max(std::sqrt(Dist(q[k - 1], q[k])), 1e-4f);
    int steps =
        std::clamp(static_cast<int>(std::ceil(Dist(q[1], q[2]) / spacing)), 1, kMaxSamplesPerSpan);
    out.push_back(q[1]);
    for (int k = 1; k < steps; ++k)
      out.push_back(CatmullRom(q, t, Lerp(t[1], t[2], static_cast<float>(k) / steps)));
  }
  if (!closed) out.push_back(p.back());
}

void RoundDabOutline(std::span<const Vector2> points, float radius, float spacing,
                     std::vector<Vector2>& out) {
  out.clear();
  const Vector2* first = nullptr;
  const Vector2* last = nullptr;
  for (const Vector2& q : points) {
    if (!IsFinite(q)) continue;
    if (!first) first = &q;
    last = &q;
  }
  if (!first || !(radius > 0) || !std::isfinite(radius)) return;
  Vector2 a = *first, b = *last;
  Vector2 d = b - a;
  float len = std::sqrt(d.x * d.x + d.y * d.y);
  Vector2 dir = len > 1e-6f ? Vector2{d.x / len, d.y / len} : Vector2{1, 0};
  Vector2 left{-dir.y, dir.x};
  float step = spacing > 0 ? spacing : radius / 8;
  int arcSteps =
      std::clamp(static_cast<int>(std::ceil(std::numbers::pi_v<float> * radius / step)), 8, 256);
  // Half a turn round b from its right to its left, then half a turn round a back again.
  for (int end = 0; end < 2; ++end) {
    Vector2 c = end == 0 ? b : a;
    for (int k = 0; k < arcSteps; ++k) {
      float angle = -std::numbers::pi_v<float> / 2 +
                    std::numbers::pi_v<float> * static_cast<float>(k) / arcSteps;
      Vector2 radial = dir * std::cos(angle) + left * std::sin(angle);
      if (end == 1) radial = radial * -1.0f;
      out.push_back(c + radial * radius);
    }
  }
}

bool FillOutline(std::span<const Vector2> outline, MeshColor color, float tileSize, float minArea,
                 Mesh& out) {
  if (outline.size() < 3) return true;
  std::vector<Vector2> points(outline.begin(), outline.end());
  std::vector<int32_t> tris;
  if (!Tessellate(points, tris)) {
    LogOnce(LogLevel::Warning, "shape-tessellation",
            "a sprite shape's outline could not be filled; drawn without its fill");
    return false;
  }
  size_t firstIndex = out.indices.size();
  float twiceMin = 2.0f * minArea;
  bool tiled = tileSize > 0 && std::isfinite(tileSize);
  if (tiled) {
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (Vector2 p : points) {
      minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    double tiles = (std::floor(maxX / tileSize) - std::floor(minX / tileSize) + 1.0) *
                   (std::floor(maxY / tileSize) - std::floor(minY / tileSize) + 1.0);
    tiled = tiles <= static_cast<double>(kMaxTilesPerFill);
  }
  if (!tiled) {
    auto base = static_cast<int32_t>(out.vertices.size());
    for (Vector2 p : points) out.AddVertex(p, color, 0, 0);
    for (size_t i = 0; i + 2 < tris.size(); i += 3) {
      Vector2 a = points[static_cast<size_t>(tris[i])],
              b = points[static_cast<size_t>(tris[i + 1])],
              c = points[static_cast<size_t>(tris[i + 2])];
      if (std::fabs(TwiceArea(a, b, c)) < twiceMin) continue;
      out.AddTriangle(base + tris[i], base + tris[i + 1], base + tris[i + 2]);
    }
  } else {
    std::vector<Vector2> poly, scratch;
    for (size_t i = 0; i + 2 < tris.size(); i += 3) {
      Vector2 a = points[static_cast<size_t>(tris[i])],
              b = points[static_cast<size_t>(tris[i + 1])],
              c = points[static_cast<size_t>(tris[i + 2])];
      if (std::fabs(TwiceArea(a, b, c)) < twiceMin) continue;
      int i0 = static_cast<int>(std::floor(std::min({a.x, b.x, c.x}) / tileSize));
      int i1 = static_cast<int>(std::floor(std::max({a.x, b.x, c.x}) / tileSize));
      int j0 = static_cast<int>(std::floor(std::min({a.y, b.y, c.y}) / tileSize));
      int j1 = static_cast<int>(std::floor(std::max({a.y, b.y, c.y}) / tileSize));
      for (int j = j0; j <= j1; ++j) {
        for (int ti = i0; ti <= i1; ++ti) {
          poly.assign({a, b, c});
          float x0 = static_cast<float>(ti) * tileSize, y0 = static_cast<float>(j) * tileSize;
          ClipAgainst(poly, 0, x0, 1, scratch);
          ClipAgainst(poly, 0, x0 + tileSize, -1, scratch);
          ClipAgainst(poly, 1, y0, 1, scratch);
          ClipAgainst(poly, 1, y0 + tileSize, -1, scratch);
          if (poly.size() < 3) continue;
          auto base = static_cast<int32_t>(out.vertices.size());
          for (Vector2 p : poly)
            out.AddVertex(p, color, Clamp01((p.x - x0) / tileSize),
                          Clamp01(1.0f - (p.y - y0) / tileSize));
          for (size_t k = 1; k + 1 < poly.size(); ++k) {
            if (std::fabs(TwiceArea(poly[0], poly[k], poly[k + 1])) < twiceMin) continue;
            out.AddTriangle(base, base + static_cast<int32_t>(k),
                            base + static_cast<int32_t>(k + 1));
          }
        }
      }
    }
  }
  SeparateNeighbours(out, firstIndex);
  return true;
}

void SeparateNeighbours(Mesh& out, size_t firstIndex) {
  size_t count = (out.indices.size() - firstIndex) / 3;
  if (count < 2) return;
  const int32_t* src = out.indices.data() + firstIndex;
  std::vector<int32_t> order;
  order.reserve(count * 3);
  std::deque<size_t> waiting;
  auto last = [&]() { return order.data() + order.size() - 3; };
  auto take = [&](size_t t) { order.insert(order.end(), src + t * 3, src + t * 3 + 3); };
  auto fits = [&](size_t t) { return order.empty() || SharedIndices(last(), src + t * 3) < 2; };
  for (size_t t = 0; t < count; ++t) {
    if (!fits(t)) {
      waiting.push_back(t);
      continue;
    }
    take(t);
    // A new neighbour may let a waiting triangle in.
    for (size_t w = 0; w < waiting.size();) {
      if (fits(waiting[w])) {
        take(waiting[w]);
        waiting.erase(waiting.begin() + static_cast<long>(w));
        w = 0;
      } else {
        ++w;
      }
    }
  }
  // Whatever still waits goes between two triangles it shares at most one index with.
  for (size_t t : waiting) {
    const int32_t* tri = src + t * 3;
    size_t tris = order.size() / 3, at = tris;
    for (size_t k = 0; k <= tris; ++k) {
      bool before = k == 0 || SharedIndices(order.data() + (k - 1) * 3, tri) < 2;
      bool after = k == tris || SharedIndices(order.data() + k * 3, tri) < 2;
      if (before && after) {
        at = k;
        break;
      }
    }
    order.insert(order.begin() + static_cast<long>(at * 3), tri, tri + 3);
  }
  std::copy(order.begin(), order.end(), out.indices.begin() + static_cast<long>(firstIndex));
}

}  // namespace plimsy::platform
