// shapes.h: signed-distance shapes for the rasteriser (raster.h). Each shape is a small value
// type with `float operator()(Vec2 p)`, the distance in pixels from p to its outline (negative
// inside), and `Box Bounds()`, a box that holds everything the shape covers. Combinators build
// new shapes from old ones. Build-time code; any thread.
#pragma once

#include <utility>
#include <vector>

#include "asset_generator/raster.h"

namespace plimsy::assetgen {

struct Circle {
  Vec2 c;
  float r;
  float operator()(Vec2 p) const { return Length(p - c) - r; }
  Box Bounds() const { return Box::Around(c, r, r); }
};

// A circle's outline drawn `width` pixels wide.
struct Ring {
  Vec2 c;
  float r;
  float width;
  float operator()(Vec2 p) const { return std::fabs(Length(p - c) - r) - width * 0.5f; }
  Box Bounds() const { return Box::Around(c, r + width, r + width); }
};

// An ellipse with radii (rx, ry), turned by `angle` radians. The distance is the usual close
// approximation, exact on the axes, which is all an anti-aliased edge needs.
struct Ellipse {
  Vec2 c;
  Vec2 radii;
  float angle = 0;
  float operator()(Vec2 p) const {
    const Vec2 q = Rotated(p - c, -angle);
    const Vec2 a{q.x / radii.x, q.y / radii.y};
    const Vec2 b{q.x / (radii.x * radii.x), q.y / (radii.y * radii.y)};
    const float k0 = Length(a), k1 = Length(b);
    if (k1 <= 1e-6f) return -std::min(radii.x, radii.y);
    return k0 * (k0 - 1) / k1;
  }
  Box Bounds() const {
    const float r = std::max(radii.x, radii.y);
    return Box::Around(c, r, r);
  }
};

// A rectangle with half sizes `half` and corners rounded by `radius`, turned by `angle`.
struct RoundedBox {
  Vec2 c;
  Vec2 half;
  float radius = 0;
  float angle = 0;
  float operator()(Vec2 p) const {
    const Vec2 q = Rotated(p - c, -angle);
    const Vec2 d{std::fabs(q.x) - half.x + radius, std::fabs(q.y) - half.y + radius};
    const Vec2 outside{std::max(d.x, 0.0f), std::max(d.y, 0.0f)};
    return Length(outside) + std::min(std::max(d.x, d.y), 0.0f) - radius;
  }
  Box Bounds() const {
    const float r = Length(half);
    return Box::Around(c, r, r);
  }
};

inline float SegmentDistance(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 pa = p - a, ba = b - a;
  const float len2 = Dot(ba, ba);
  const float h = len2 > 0 ? Clamp01(Dot(pa, ba) / len2) : 0;
  return Length(pa - ba * h);
}

// A line from a to b with round ends, `r` pixels either side.
struct Capsule {
  Vec2 a;
  Vec2 b;
  float r;
  float operator()(Vec2 p) const { return SegmentDistance(p, a, b) - r; }
  Box Bounds() const { return Box{a.x, a.y, a.x, a.y}.United({b.x, b.y, b.x, b.y}).Expanded(r); }
};

// A capsule whose ends have different radii (ra at a, rb at b): petals, toes, crayon tips.
struct TaperedCapsule {
  Vec2 a;
  Vec2 b;
  float ra;
  float rb;
  float operator()(Vec2 p) const {
    const Vec2 axis = b - a;
    const float h = Length(axis);
    if (h <= std::fabs(ra - rb)) return std::min(Length(p - a) - ra, Length(p - b) - rb);
    const Vec2 dir = axis / h;
    const Vec2 rel = p - a;
    const Vec2 q{std::fabs(Cross(dir, rel)), Dot(dir, rel)};
    const float slope = (ra - rb) / h;
    const float along = std::sqrt(1 - slope * slope);
    const float k = Dot(q, {-slope, along});
    if (k < 0) return Length(q) - ra;
    if (k > along * h) return Length(q - Vec2{0, h}) - rb;
    return Dot(q, {along, slope}) - ra;
  }
  Box Bounds() const {
    const float r = std::max(ra, rb);
    return Box{a.x, a.y, a.x, a.y}.United({b.x, b.y, b.x, b.y}).Expanded(r);
  }
};

// A closed polygon (either winding), grown by `rounding` pixels, which rounds its corners.
struct Polygon {
  std::vector<Vec2> points;
  float rounding = 0;
  float operator()(Vec2 p) const {
    const size_t n = points.size();
    float best = Dot(p - points[0], p - points[0]);
    float sign = 1;
    for (size_t i = 0, j = n - 1; i < n; j = i, ++i) {
      const Vec2 e = points[j] - points[i];
      const Vec2 w = p - points[i];
      const Vec2 b = w - e * Clamp01(Dot(w, e) / Dot(e, e));
      best = std::min(best, Dot(b, b));
      const bool c1 = p.y >= points[i].y, c2 = p.y<points[j].y, c3 = e.x * w.y> e.y * w.x;
      if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) sign = -sign;
    }
    return sign * std::sqrt(best) - rounding;
  }
  Box Bounds() const {
    Box b{points[0].x, points[0].y, points[0].x, points[0].y};
    for (const Vec2& q : points) b = b.United({q.x, q.y, q.x, q.y});
    return b.Expanded(rounding);
  }
};

// A star with `points` tips at radius `outer` and notches at `inner`; `angle` turns it (0 puts
// a tip straight up); `rounding` rounds tips and notches while keeping the outer radius.
inline Polygon Star(Vec2 c, float outer, float inner, int points, float angle = 0,
                    float rounding = 0) {
  Polygon poly;
  poly.rounding = rounding;
  const float ro = outer - rounding * 1.6f, ri = inner - rounding * 0.6f;
  for (int i = 0; i < points * 2; ++i) {
    const float a = angle - kPi / 2 + kPi * static_cast<float>(i) / static_cast<float>(points);
    poly.points.push_back(OnCircle(c, i % 2 == 0 ? ro : ri, a));
  }
  return poly;
}

// A heart whose tip is `size` * 1.1 below its top, centred on c, turned by `angle`.
struct Heart {
  Vec2 c;
  float size;
  float angle = 0;
  float operator()(Vec2 p) const {
    // The classic heart in unit space has its tip at the origin and its top at y = 1.1 (y up).
    Vec2 q = Rotated(p - c, -angle) / size;
    q = {std::fabs(q.x), 0.55f - q.y};
    auto dot2 = [](Vec2 v) { return Dot(v, v); };
    float d;
    if (q.y + q.x > 1.0f) {
      d = std::sqrt(dot2(q - Vec2{0.25f, 0.75f})) - std::sqrt(2.0f) / 4.0f;
    } else {
      const float m = 0.5f * std::max(q.x + q.y, 0.0f);
      d = std::sqrt(std::min(dot2(q - Vec2{0, 1}), dot2(q - Vec2{m, m}))) *
          (q.x - q.y > 0 ? 1.0f : -1.0f);
    }
    return d * size;
  }
  Box Bounds() const { return Box::Around(c, size * 0.8f, size * 0.8f); }
};

// A thick open line through `points` with round joints and ends.
struct Stroke {
  std::vector<Vec2> points;
  float r;
  float operator()(Vec2 p) const {
    float best = Length(p - points[0]);
    for (size_t i = 1; i < points.size(); ++i) {
      best = std::min(best, SegmentDistance(p, points[i - 1], points[i]));
    }
    return best - r;
  }
  Box Bounds() const {
    Box b{points[0].x, points[0].y, points[0].x, points[0].y};
    for (const Vec2& q : points) b = b.United({q.x, q.y, q.x, q.y});
    return b.Expanded(r);
  }
};

template <class A, class B>
struct UnionOf {
  A a;
  B b;
  float operator()(Vec2 p) const { return std::min(a(p), b(p)); }
  Box Bounds() const { return a.Bounds().United(b.Bounds()); }
};
template <class A, class B>
UnionOf<A, B> Union(A a, B b) {
  return {std::move(a), std::move(b)};
}

// Two shapes melted together over `k` pixels (a soft, blobby join).
template <class A, class B>
struct SmoothUnionOf {
  A a;
  B b;
  float k;
  float operator()(Vec2 p) const {
    const float da = a(p), db = b(p);
    const float h = Clamp01(0.5f + 0.5f * (db - da) / k);
    return Lerp(db, da, h) - k * h * (1 - h);
  }
  Box Bounds() const { return a.Bounds().United(b.Bounds()).Expanded(k); }
};
template <class A, class B>
SmoothUnionOf<A, B> SmoothUnion(A a, B b, float k) {
  return {std::move(a), std::move(b), k};
}

template <class A, class B>
struct DifferenceOf {
  A a;
  B b;
  float operator()(Vec2 p) const { return std::max(a(p), -b(p)); }
  Box Bounds() const { return a.Bounds(); }
};
// `a` with `b` cut out of it.
template <class A, class B>
DifferenceOf<A, B> Difference(A a, B b) {
  return {std::move(a), std::move(b)};
}

template <class A, class B>
struct IntersectionOf {
  A a;
  B b;
  float operator()(Vec2 p) const { return std::max(a(p), b(p)); }
  Box Bounds() const { return a.Bounds(); }
};
// The part of `a` inside `b` (the bounds are a's).
template <class A, class B>
IntersectionOf<A, B> Intersection(A a, B b) {
  return {std::move(a), std::move(b)};
}

// A shape grown (positive) or shrunk (negative) by `by` pixels.
template <class A>
struct OffsetOf {
  A a;
  float by;
  float operator()(Vec2 p) const { return a(p) - by; }
  Box Bounds() const { return a.Bounds().Expanded(std::max(by, 0.0f)); }
};
template <class A>
OffsetOf<A> Offset(A a, float by) {
  return {std::move(a), by};
}

// Any distance function with a box given by hand.
template <class F>
struct CustomShape {
  F f;
  Box box;
  float operator()(Vec2 p) const { return f(p); }
  Box Bounds() const { return box; }
};
template <class F>
CustomShape<F> Custom(F f, Box box) {
  return {std::move(f), box};
}

}  // namespace plimsy::assetgen
