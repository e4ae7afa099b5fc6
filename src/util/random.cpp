#include "util/random.h"

#include <algorithm>
#include <cstring>

#include "util/math.h"

namespace plimsy::Utilities {

// ---- Random ----

namespace {
// Marsaglia's xorshift128. The four words are filled from the seed by splitmix32 (a Weyl
// sequence passed through MurmurHash3's 32-bit finaliser), so that consecutive seeds (stroke
// ids) give unrelated sequences: without that mixing the first draws after seeding with
// neighbouring seeds repeat in short cycles.
constexpr uint32_t SplitMix32(uint32_t& state) {
  uint32_t z = (state += 0x9E3779B9u);
  z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
  z = (z ^ (z >> 13)) * 0xC2B2AE35u;
  return z ^ (z >> 16);
}

struct Xorshift128 {
  uint32_t x = 123456789, y = 362436069, z = 521288629, w = 88675123;

  constexpr void Seed(int32_t seed) {
    uint32_t s = static_cast<uint32_t>(seed);
    x = SplitMix32(s);
    y = SplitMix32(s);
    z = SplitMix32(s);
    w = SplitMix32(s);
    // The finaliser is a bijection and the four inputs differ, so at most one word is zero;
    // xorshift only needs one word that is not.
  }
  uint32_t Next() {
    uint32_t t = x ^ (x << 11);
    x = y;
    y = z;
    z = w;
    w = w ^ (w >> 19) ^ t ^ (t >> 8);
    return w;
  }
};

Xorshift128& Generator() {
  // Constant-initialised, so reaching the thread's generator costs no initialisation check.
  constinit thread_local Xorshift128 generator = [] {
    Xorshift128 g;
    g.Seed(0);
    return g;
  }();
  return generator;
}
}  // namespace

void SeedRandom(int32_t seed) {
  Generator().Seed(seed);
}

SharedState SaveSharedState() {
  const Xorshift128& g = Generator();
  return {LastInteger(), {g.x, g.y, g.z, g.w}};
}

void RestoreSharedState(const SharedState& state) {
  ResetIntegerGenerator(state.lastInt);
  Xorshift128& g = Generator();
  g.x = state.random[0];
  g.y = state.random[1];
  g.z = state.random[2];
  g.w = state.random[3];
}

int32_t GetRandom(int32_t minInclusive, int32_t maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  uint64_t range = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
  uint64_t pick = (static_cast<uint64_t>(Generator().Next()) * range) >> 32;
  return static_cast<int32_t>(static_cast<int64_t>(minInclusive) + static_cast<int64_t>(pick));
}

int32_t GetRandom(int32_t seed, int32_t minInclusive, int32_t maxExclusive) {
  SeedRandom(seed);
  return GetRandom(minInclusive, maxExclusive);
}

float GetRandom(float minInclusive, float maxInclusive) {
  // 23 random bits mapped onto [0, 1] with both ends reachable.
  uint32_t bits = Generator().Next() >> 9;
  if (bits == 0x7FFFFFu) return maxInclusive;
  float u = static_cast<float>(bits) / 8388607.0f;
  float v = minInclusive + (maxInclusive - minInclusive) * u;
  float lo = std::min(minInclusive, maxInclusive), hi = std::max(minInclusive, maxInclusive);
  return Clamp(v, lo, hi);
}

float GetRandom(int32_t seed, float minInclusive, float maxInclusive) {
  SeedRandom(seed);
  return GetRandom(minInclusive, maxInclusive);
}

}  // namespace plimsy::Utilities
