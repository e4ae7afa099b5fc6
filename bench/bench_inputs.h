// The shared benchmark inputs (bench/inputs/*.bin): a uint32 stroke count, then the strokes'
// points as three float32 values each: x, y (pixels on a 1280 x 800 canvas, y down) and
// pressure.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace bench_inputs {

struct InputPoint {
  float x, y, pressure;
};
using Stroke = std::vector<InputPoint>;

inline constexpr int kCanvasWidth = 1280;
inline constexpr int kCanvasHeight = 800;

// Empty when the file is missing or damaged.
inline std::vector<Stroke> Load(const std::string& name, size_t pointsPerStroke) {
  std::string path = std::string(PLIMSY_SHARED_BENCH_DIR) + "/" + name;
  std::vector<Stroke> strokes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return strokes;
  uint32_t n = 0;
  if (std::fread(&n, 4, 1, f) == 1 && n < 100000) {
    strokes.resize(n, Stroke(pointsPerStroke));
    for (Stroke& s : strokes)
      if (std::fread(s.data(), sizeof(InputPoint), s.size(), f) != s.size()) strokes.clear();
  }
  std::fclose(f);
  return strokes;
}

// One stroke of 1000 points, and 1000 strokes of 100 points.
inline const std::vector<Stroke>& One() {
  static std::vector<Stroke> s = Load("input_1x1000.bin", 1000);
  return s;
}
inline const std::vector<Stroke>& Many() {
  static std::vector<Stroke> s = Load("inputs_1000x100.bin", 100);
  return s;
}

}  // namespace bench_inputs
