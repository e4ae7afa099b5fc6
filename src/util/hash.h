// util/hash.h: the running 64-bit hash that frame descriptions and item signatures are made of.
// Plain functions, any thread. Each step mixes one 64-bit value into the hash with SplitMix64's
// finaliser, so neighbouring inputs (a coordinate moved by one bit) give unrelated hashes.
#pragma once

#include <bit>
#include <cstdint>

namespace plimsy {

constexpr uint64_t MixHash(uint64_t hash, uint64_t value) {
  uint64_t z = (hash ^ value) + 0x9e3779b97f4a7c15ull;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

// Two floats as one value, by their bits (-0 and 0, and every NaN, stay apart).
constexpr uint64_t FloatPairBits(float f, float g) {
  return static_cast<uint64_t>(std::bit_cast<uint32_t>(f)) << 32 | std::bit_cast<uint32_t>(g);
}

}  // namespace plimsy
