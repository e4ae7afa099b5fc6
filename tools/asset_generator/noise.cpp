/*
 * Hashes lattice points into repeatable values and blends them into smooth noise. Fbm sums octaves
 * of ValueNoise, which wraps lattice coordinates before hashing them, so opposite edges of a tile
 * read the same values. The results depend on the arguments alone.
 */
#include "asset_generator/noise.h"

#include <cmath>

namespace plimsy::assetgen {

namespace {

int Wrap(int v, int period) {
  if (period <= 0) return v;
  // The remainder keeps the sign of `v`: with period 4, -1 gives -1 and then 3.
  const int m = v % period;
  return m < 0 ? m + period : m;
}

float Fade(float t) {
  return t * t * t * (t * (t * 6 - 15) + 10);
}

}  // namespace

float LatticeValue(int x, int y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 0x8DA6B343u ^ static_cast<uint32_t>(y) * 0xD8163841u ^
               seed * 0xCB1AB31Fu;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  // 24 bits fit a float exactly, so the result stays below 1.
  return static_cast<float>(h >> 8) / static_cast<float>(1u << 24);
}

float ValueNoise(float x, float y, uint32_t seed, int periodX, int periodY) {
  const float fx = std::floor(x), fy = std::floor(y);
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  const float tx = Fade(x - fx), ty = Fade(y - fy);
  const int x0 = Wrap(ix, periodX), x1 = Wrap(ix + 1, periodX);
  const int y0 = Wrap(iy, periodY), y1 = Wrap(iy + 1, periodY);
  const float a = LatticeValue(x0, y0, seed), b = LatticeValue(x1, y0, seed);
  const float c = LatticeValue(x0, y1, seed), d = LatticeValue(x1, y1, seed);
  const float top = a + (b - a) * tx;
  const float bottom = c + (d - c) * tx;
  return top + (bottom - top) * ty;
}

float Fbm(float px, float py, float cellX, float cellY, int octaves, float gain, uint32_t seed,
          int periodXPixels, int periodYPixels) {
  float sum = 0, weight = 1, total = 0;
  for (int o = 0; o < octaves; ++o) {
    // Recomputed per octave as cells halve: 256 pixels are 8 cells of 32, then 16 of 16.
    const int periodX =
        periodXPixels > 0 ? static_cast<int>(std::lround(periodXPixels / cellX)) : 0;
    const int periodY =
        periodYPixels > 0 ? static_cast<int>(std::lround(periodYPixels / cellY)) : 0;
    sum += weight * ValueNoise(px / cellX, py / cellY, seed + 7919u * static_cast<uint32_t>(o),
                               periodX, periodY);
    total += weight;
    weight *= gain;
    cellX *= 0.5f;
    cellY *= 0.5f;
  }
  // Dividing by the summed weights keeps the range; `octaves` must be at least 1.
  return sum / total;
}

}  // namespace plimsy::assetgen
