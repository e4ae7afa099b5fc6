// noise.h: deterministic randomness for the pictures: a seeded generator and value noise that
// can repeat with a period, so textures tile without seams. Build-time code; any thread.
#pragma once

#include <cstdint>

namespace plimsy::assetgen {

// SplitMix64: tiny, fast, and the same sequence on every machine for a given seed.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, 1).
  float Unit() { return static_cast<float>(Next() >> 40) / static_cast<float>(1ull << 24); }
  float Range(float lo, float hi) { return lo + (hi - lo) * Unit(); }
  int Int(int lo, int hiInclusive) {
    return lo + static_cast<int>(Next() % static_cast<uint64_t>(hiInclusive - lo + 1));
  }

 private:
  uint64_t state_;
};

// A lattice value in [0, 1) for integer coordinates and a seed.
float LatticeValue(int x, int y, uint32_t seed);

// Smooth value noise in [0, 1). Coordinates are in lattice cells; with a period above zero the
// lattice wraps after that many cells on that axis, so the noise repeats exactly.
float ValueNoise(float x, float y, uint32_t seed, int periodX = 0, int periodY = 0);

// Several octaves of value noise in [0, 1): the first has cells of `cellX` x `cellY` pixels,
// each next one half the cell size and `gain` times the weight. Periods (in pixels, 0 for none)
// must be multiples of every octave's cell size for the result to tile.
float Fbm(float px, float py, float cellX, float cellY, int octaves, float gain, uint32_t seed,
          int periodXPixels = 0, int periodYPixels = 0);

}  // namespace plimsy::assetgen
