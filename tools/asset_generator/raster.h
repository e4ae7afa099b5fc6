// raster.h: the generator's small software rasteriser: a float RGBA canvas with straight
// alpha, shapes given as signed distances filled with an anti-aliased edge, and a few
// whole-canvas passes (blur, drop shadow, colour bleeding, 8-bit conversion).
// Single-threaded build-time code; nothing here keeps global state.
//
// Coordinates are pixels with y pointing down; the centre of pixel (x, y) is (x + 0.5, y + 0.5).
// Colours are straight (not premultiplied) RGBA in 0..1, blended in the colour space they are
// written in (sRGB), which is what the renderer that shows them does too.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace plimsy::assetgen {

inline constexpr float kPi = std::numbers::pi_v<float>;

struct Vec2 {
  float x = 0;
  float y = 0;
};

inline Vec2 operator+(Vec2 a, Vec2 b) {
  return {a.x + b.x, a.y + b.y};
}
inline Vec2 operator-(Vec2 a, Vec2 b) {
  return {a.x - b.x, a.y - b.y};
}
inline Vec2 operator-(Vec2 a) {
  return {-a.x, -a.y};
}
inline Vec2 operator*(Vec2 a, float s) {
  return {a.x * s, a.y * s};
}
inline Vec2 operator*(float s, Vec2 a) {
  return {a.x * s, a.y * s};
}
inline Vec2 operator/(Vec2 a, float s) {
  return {a.x / s, a.y / s};
}
inline float Dot(Vec2 a, Vec2 b) {
  return a.x * b.x + a.y * b.y;
}
inline float Cross(Vec2 a, Vec2 b) {
  return a.x * b.y - a.y * b.x;
}
inline float Length(Vec2 a) {
  return std::sqrt(Dot(a, a));
}
inline Vec2 Normalized(Vec2 a) {
  const float len = Length(a);
  return len > 0 ? a / len : Vec2{};
}
// Rotates by `angle` radians (clockwise on screen, since y points down).
inline Vec2 Rotated(Vec2 a, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return {a.x * c - a.y * s, a.x * s + a.y * c};
}
// The point at `angle` radians on a circle; angle 0 points right, -pi/2 points up.
inline Vec2 OnCircle(Vec2 centre, float radius, float angle) {
  return {centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)};
}
inline Vec2 Lerp(Vec2 a, Vec2 b, float t) {
  return a + (b - a) * t;
}

inline float Clamp01(float v) {
  return std::clamp(v, 0.0f, 1.0f);
}
inline float Lerp(float a, float b, float t) {
  return a + (b - a) * t;
}
inline float SmoothStep(float e0, float e1, float x) {
  const float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

struct Rgba {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 0;
};

inline constexpr Rgba kWhite{1, 1, 1, 1};
inline constexpr Rgba kClearWhite{1, 1, 1, 0};

inline Rgba Rgb(float r, float g, float b) {
  return {r, g, b, 1};
}
inline Rgba Mix(Rgba a, Rgba b, float t) {
  return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}
inline Rgba WithAlpha(Rgba c, float a) {
  return {c.r, c.g, c.b, a};
}
// Towards white by t (alpha kept).
inline Rgba Lighter(Rgba c, float t) {
  return Mix(c, WithAlpha(kWhite, c.a), t);
}
// Towards black by t (alpha kept).
inline Rgba Darker(Rgba c, float t) {
  return {c.r * (1 - t), c.g * (1 - t), c.b * (1 - t), c.a};
}

// Hue in degrees (0..360), saturation and value in 0..1.
struct Hsv {
  float h = 0;
  float s = 0;
  float v = 0;
};
Hsv ToHsv(Rgba c);
Rgba FromHsv(Hsv hsv, float alpha = 1);
// The same hue with a lower value and a little more saturation: a rim or shadow colour.
Rgba DeepShade(Rgba c, float amount);

struct Box {
  float x0 = 0;
  float y0 = 0;
  float x1 = 0;
  float y1 = 0;

  static Box Around(Vec2 c, float rx, float ry) { return {c.x - rx, c.y - ry, c.x + rx, c.y + ry}; }
  Box Expanded(float by) const { return {x0 - by, y0 - by, x1 + by, y1 + by}; }
  Box United(const Box& o) const {
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
  }
};

class Canvas {
 public:
  Canvas() = default;
  Canvas(int width, int height, Rgba fill = kClearWhite);

  int width() const { return width_; }
  int height() const { return height_; }
  Rgba& At(int x, int y) { return pixels_[static_cast<size_t>(y) * width_ + x]; }
  const Rgba& At(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
  std::vector<Rgba>& pixels() { return pixels_; }
  const std::vector<Rgba>& pixels() const { return pixels_; }

  // Source-over compositing of a straight-alpha colour; `coverage` scales its alpha.
  void Blend(int x, int y, Rgba src, float coverage = 1) {
    Rgba& dst = At(x, y);
    const float sa = src.a * coverage;
    if (sa <= 0) return;
    const float da = dst.a * (1 - sa);
    const float oa = sa + da;
    dst.r = (src.r * sa + dst.r * da) / oa;
    dst.g = (src.g * sa + dst.g * da) / oa;
    dst.b = (src.b * sa + dst.b * da) / oa;
    dst.a = oa;
  }
  // Draws `src` over this canvas with its top-left corner at (x, y), scaled by `opacity`.
  void Draw(const Canvas& src, int x, int y, float opacity = 1);

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<Rgba> pixels_;
};

// How much of a pixel whose centre lies `d` pixels outside an outline is covered, with an edge
// `edge` pixels wide centred on the outline (a smoothstep ramp, so edges look soft, not cut).
inline float Coverage(float d, float edge) {
  const float t = Clamp01(0.5f - d / edge);
  return t * t * (3 - 2 * t);
}

// Fills `shape` (any type with `float operator()(Vec2)` giving the signed distance in pixels,
// negative inside, and `Box Bounds()`) with `paint(p, d)`, a straight-alpha colour for the
// point p that lies d pixels from the outline.
template <class Shape, class Paint>
void FillWith(Canvas& canvas, const Shape& shape, float edge, Paint&& paint) {
  const Box b = shape.Bounds().Expanded(edge + 1);
  const int x0 = std::max(0, static_cast<int>(std::floor(b.x0)));
  const int y0 = std::max(0, static_cast<int>(std::floor(b.y0)));
  const int x1 = std::min(canvas.width(), static_cast<int>(std::ceil(b.x1)));
  const int y1 = std::min(canvas.height(), static_cast<int>(std::ceil(b.y1)));
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const Vec2 p{x + 0.5f, y + 0.5f};
      const float d = shape(p);
      const float cover = Coverage(d, edge);
      if (cover <= 0) continue;
      canvas.Blend(x, y, paint(p, d), cover);
    }
  }
}

template <class Shape>
void Fill(Canvas& canvas, const Shape& shape, float edge, Rgba colour) {
  FillWith(canvas, shape, edge, [colour](Vec2, float) { return colour; });
}

// A paint with a rim: `fill` inside, `rim` within `rimWidth` pixels of the outline, blended
// over a pixel so the seam is anti-aliased too.
struct RimPaint {
  Rgba fill;
  Rgba rim;
  float rimWidth;
  Rgba operator()(Vec2, float d) const {
    return Mix(fill, rim, SmoothStep(-rimWidth - 0.7f, -rimWidth + 0.7f, d));
  }
};

// Blurs every channel with three box passes of `radius` (close to a Gaussian), weighting colour
// by alpha so transparent pixels do not darken the result.
void Blur(Canvas& canvas, int radius);

// A soft shadow of everything painted on `src`: its alpha, blurred, moved by `offset`, in
// `colour` (whose alpha is the shadow's strength).
Canvas DropShadow(const Canvas& src, int blurRadius, Vec2 offset, Rgba colour);

// Gives every fully transparent pixel the colour of the painted pixels nearest to it, so a
// renderer that filters the picture never mixes in the black or white of empty pixels.
void BleedColour(Canvas& canvas);

// The interface's deep violet shadow ink.
inline constexpr Rgba kShadowInk{0.14f, 0.1f, 0.3f, 1};

// `layer` over its own soft shadow in kShadowInk (blurred, dropped by `drop` pixels, alpha
// `strength`), colour bled into the empty pixels: how a button or card stands off the page.
Canvas WithSoftShadow(const Canvas& layer, int blur, float drop, float strength);

// 8-bit RGBA, rows from the top, rounded and clamped.
std::vector<uint8_t> ToRgba8(const Canvas& canvas);

}  // namespace plimsy::assetgen
