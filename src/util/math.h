// util/math.h: the value types shared by every level (points, colours, rectangles).
// Plain data, any thread. Points are three 32-bit floats in world units; colours four 32-bit
// floats from 0 to 1. All arithmetic is single precision, as drawings must replay identically.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

namespace plimsy {

struct Vector2 {
  float x = 0, y = 0;

  friend constexpr Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
  friend constexpr Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
  friend constexpr Vector2 operator*(Vector2 a, float s) { return {a.x * s, a.y * s}; }
  friend constexpr Vector2 operator*(float s, Vector2 a) { return {a.x * s, a.y * s}; }
  friend constexpr bool operator==(Vector2, Vector2) = default;
  float Length() const { return std::sqrt(x * x + y * y); }
};

struct Vector3 {
  float x = 0, y = 0, z = 0;

  friend constexpr Vector3 operator+(Vector3 a, Vector3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
  }
  friend constexpr Vector3 operator-(Vector3 a, Vector3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
  }
  friend constexpr Vector3 operator-(Vector3 a) { return {-a.x, -a.y, -a.z}; }
  friend constexpr Vector3 operator*(Vector3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
  friend constexpr Vector3 operator*(float s, Vector3 a) { return {a.x * s, a.y * s, a.z * s}; }
  friend constexpr bool operator==(Vector3, Vector3) = default;

  float SqrMagnitude() const { return x * x + y * y + z * z; }
  float Magnitude() const { return std::sqrt(SqrMagnitude()); }
  Vector2 XY() const { return {x, y}; }

  static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  static float Distance(Vector3 a, Vector3 b) { return (a - b).Magnitude(); }
  // Unit vector in the direction of v, or the zero vector when |v| is at most 1e-5.
  static Vector3 Normalize(Vector3 v) {
    float m = v.Magnitude();
    return m > 1e-5f ? v * (1.0f / m) : Vector3{};
  }
};

struct Color {
  float r = 0, g = 0, b = 0, a = 0;

  friend constexpr bool operator==(Color, Color) = default;
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

// A rectangle with its origin at (x, y) and its size (w, h); units depend on the user.
struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  friend constexpr bool operator==(Rect, Rect) = default;
  constexpr bool Contains(Vector2 p) const {
    return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h;
  }
};

inline bool IsFinite(Vector3 v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
inline bool IsFinite(Vector2 v) {
  return std::isfinite(v.x) && std::isfinite(v.y);
}

constexpr float Clamp01(float v) {
  return v < 0 ? 0 : (v > 1 ? 1 : v);
}
constexpr float Clamp(float v, float lo, float hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}
constexpr float Lerp(float a, float b, float t) {
  return a + (b - a) * t;
}

// Text forms used in log lines and error messages: "(1, 2, 3)" and "RGBA(1, 0, 0, 1)".
std::string ToText(Vector2 v);
std::string ToText(Vector3 v);
std::string ToText(Color c);

}  // namespace plimsy

namespace plimsy::Utilities {

// (vector.x, vector.y, layer / -10): later layers lie nearer the camera.
Vector3 MakeOnLayer(Vector3 vector, int32_t layer);
// compareTransparancy: squared distance over r, g, b, a below 9.99999944e-11; otherwise r, g
// and b exactly equal and alpha ignored.
bool Equals(Color color1, Color color2, bool compareTransparancy);

}  // namespace plimsy::Utilities
