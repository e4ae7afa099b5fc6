// Sprite-shape curves (render/lines/shape_mesh.h).
#include "render/lines/shape_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace plimsy::platform {
namespace {

// Turns control points into polylines. SampleCatmullRom filters the points through SplinePoints,
// then hands each span with its two neighbours to SampleSpan, which sets the knots and evaluates
// the curve with CatmullRom. SampleSpan leaves out its span's end point because the next span
// starts with it, so the last point of an open curve is added by the caller. RoundDabOutline
// stands apart and uses only the first and last finite points.
constexpr int kMaxSamplesPerSpan = 32;
// Tested before each span, not inside one, so the output can run past it by one span's samples.
constexpr size_t kMaxSamples = 65536;

float Dist(Vector2 a, Vector2 b) {
  return (a - b).Length();
}

Vector2 CatmullRom(const Vector2 p[4], const float t[4], float s) {
  auto mix = [](Vector2 a, Vector2 b, float ta, float tb, float x) {
    float d = tb - ta;
    // Equal knots would divide by zero; the blend then falls back to its first point.
    return d > 0 ? a * ((tb - x) / d) + b * ((x - ta) / d) : a;
  };
  // Three rounds of linear blends (the Barry-Goldman scheme). At s = t[1] they give exactly p[1]
  // and at t[2] p[2], so neighbouring spans meet.
  Vector2 a1 = mix(p[0], p[1], t[0], t[1], s);
  Vector2 a2 = mix(p[1], p[2], t[1], t[2], s);
  Vector2 a3 = mix(p[2], p[3], t[2], t[3], s);
  Vector2 b1 = mix(a1, a2, t[0], t[2], s);
  Vector2 b2 = mix(a2, a3, t[1], t[3], s);
  return mix(b1, b2, t[1], t[2], s);
}

}  // namespace

void SampleCatmullRom(std::span<const Vector2> points, bool closed, float spacing,
                      std::vector<Vector2>& out) {
  SampleCatmullRom(points, closed, spacing, out, nullptr);
}

void SplinePoints(std::span<const Vector2> points, bool closed, std::vector<Vector2>& p) {
  p.clear();
  p.reserve(points.size());
  for (Vector2 q : points) {
    if (!IsFinite(q)) continue;
    // Measured from the last point kept, not the last one seen, so many tiny moves still add up to
    // a new point.
    if (!p.empty() && Dist(q, p.back()) <= 1e-6f) continue;
    p.push_back(q);
  }
  if (closed)
    while (p.size() > 1 && Dist(p.back(), p.front()) <= 1e-6f) p.pop_back();
}

void SampleSpan(const Vector2 q[4], float spacing, std::vector<Vector2>& out) {
  float t[4] = {0, 0, 0, 0};
  // The square root of the distance makes the spline centripetal: gaps of 4, 9 and 16 give knots
  // 0, 2, 5, 9. The floor keeps knots apart when points coincide.
  for (int k = 1; k < 4; ++k) t[k] = t[k - 1] + std::max(std::sqrt(Dist(q[k - 1], q[k])), 1e-4f);
  // Spacing must be above 0. A span 10 long at spacing 3 gets 4 steps: q[1] and three points
  // between.
  int steps =
      std::clamp(static_cast<int>(std::ceil(Dist(q[1], q[2]) / spacing)), 1, kMaxSamplesPerSpan);
  out.push_back(q[1]);
  for (int k = 1; k < steps; ++k)
    out.push_back(CatmullRom(q, t, Lerp(t[1], t[2], static_cast<float>(k) / steps)));
}

void SampleCatmullRom(std::span<const Vector2> points, bool closed, float spacing,
                      std::vector<Vector2>& out, std::vector<uint32_t>* spanStarts) {
  out.clear();
  if (spanStarts) spanStarts->clear();
  std::vector<Vector2> p;
  SplinePoints(points, closed, p);
  size_t n = p.size();
  // Too few points for a curve: they come back as they are, with spanStarts empty. The negated
  // test also catches a NaN spacing.
  if (n < 3 || !(spacing > 0)) {
    out = p;
    return;
  }
  auto at = [&](long i) -> Vector2 {
    long m = static_cast<long>(n);
    // The second modulo handles negative indices: with 5 points, -1 becomes 4.
    if (closed) return p[static_cast<size_t>(((i % m) + m) % m)];
    // An open end has no outer neighbour, so one is made by mirroring the next point through the
    // end.
    if (i < 0) return p[0] * 2.0f - p[1];
    if (i >= m) return p[n - 1] * 2.0f - p[n - 2];
    return p[static_cast<size_t>(i)];
  };
  size_t spans = closed ? n : n - 1;
  for (size_t s = 0; s < spans && out.size() < kMaxSamples; ++s) {
    auto i = static_cast<long>(s);
    Vector2 q[4] = {at(i - 1), at(i), at(i + 1), at(i + 2)};
    if (spanStarts) spanStarts->push_back(static_cast<uint32_t>(out.size()));
    SampleSpan(q, spacing, out);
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
  // The negated comparison also turns away a NaN radius.
  if (!first || !(radius > 0) || !std::isfinite(radius)) return;
  Vector2 a = *first, b = *last;
  Vector2 d = b - a;
  float len = std::sqrt(d.x * d.x + d.y * d.y);
  // When the ends coincide any direction will do, as the two half circles make a full one.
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
      // The opposite radial turns the same sweep into the far cap, from a's left round to its
      // right.
      if (end == 1) radial = radial * -1.0f;
      out.push_back(c + radial * radius);
    }
  }
}

}  // namespace plimsy::platform
