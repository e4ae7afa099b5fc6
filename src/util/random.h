// util/random.h: the one shared seeded random generator, and the saving of it together with
// the command counter. State of the calling thread (each engine's thread has its own), so
// seeded draws repeat identically wherever they run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "util/ids.h"

namespace plimsy::Utilities {

// ---- The shared random generator ----
// Seeds are mixed (splitmix32) before they fill the generator's state, so neighbouring seeds
// give unrelated draws.
// One generator of our own per thread (xorshift128 seeded from a 32-bit seed, with our own
// range mapping), so seeded draws and the unseeded draws after them repeat identically on
// every platform and standard library. Seeding from anywhere on the thread changes what every
// later unseeded draw returns: that is how replay repeats random choices.
void SeedRandom(int32_t seed);
// An integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
int32_t GetRandom(int32_t seed, int32_t minInclusive, int32_t maxExclusive);
int32_t GetRandom(int32_t minInclusive, int32_t maxExclusive);
// A float in [minInclusive, maxInclusive]; both ends can be returned.
float GetRandom(int32_t seed, float minInclusive, float maxInclusive);
float GetRandom(float minInclusive, float maxInclusive);
// An element of a non-empty list; an empty list fails with std::out_of_range.
template <class T>
const T& GetRandom(int32_t seed, const std::vector<T>& list) {
  SeedRandom(seed);
  return list.at(static_cast<size_t>(GetRandom(seed, 0, static_cast<int32_t>(list.size()))));
}
template <class T>
const T& GetRandom(const std::vector<T>& list) {
  return list.at(static_cast<size_t>(GetRandom(0, static_cast<int32_t>(list.size()))));
}

// The counter and the generator together, so that work which must not disturb the page
// (re-creating another drawing's thumbnail) can put them back as they were.
struct SharedState {
  int32_t lastInt = 0;
  uint32_t random[4] = {};
};
SharedState SaveSharedState();
void RestoreSharedState(const SharedState& state);

}  // namespace plimsy::Utilities
