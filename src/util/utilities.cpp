#include "util/utilities.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <regex>

#include "platform/log.h"

namespace plimsy::Utilities {

// ---- Command numbering ----

namespace {
thread_local int32_t lastInt = 0;  // per thread, like the engine it numbers commands for
}  // namespace

int32_t GetNextInteger() {
  // Saturates at the largest id: a drawing whose last id is 2147483647 goes on with that id
  // (equal layers keep their drawing order) instead of overflowing.
  if (lastInt < std::numeric_limits<int32_t>::max()) ++lastInt;
  return lastInt;
}
void ResetIntegerGenerator(int32_t newStart) {
  lastInt = newStart;
}
int32_t LastInteger() {
  return lastInt;
}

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
  return {lastInt, {g.x, g.y, g.z, g.w}};
}

void RestoreSharedState(const SharedState& state) {
  lastInt = state.lastInt;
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

int32_t StableHash(std::string_view text) {
  uint32_t h = 2166136261u;
  for (unsigned char c : text) {
    h ^= c;
    h *= 16777619u;
  }
  int32_t out;
  std::memcpy(&out, &h, sizeof out);
  return out;
}

// ---- Geometry and images ----

Vector3 MakeOnLayer(Vector3 vector, int32_t layer) {
  return {vector.x, vector.y, static_cast<float>(layer) / -10.0f};
}

platform::Image& ScaleTo(platform::Image& image, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) {
    image.Resize(0, 0);
    return image;
  }
  std::vector<Color> buffer(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int32_t y = 0; y < height; ++y) {
    float v = static_cast<float>(y) / static_cast<float>(height);
    for (int32_t x = 0; x < width; ++x) {
      float u = static_cast<float>(x) / static_cast<float>(width);
      buffer[static_cast<size_t>(y) * width + x] = image.GetPixelBilinear(u, v);
    }
  }
  image.Resize(width, height);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      image.SetPixel(x, y, buffer[static_cast<size_t>(y) * width + x]);
  return image;
}

platform::Texture& ScaleTo(platform::Texture& texture, int32_t width, int32_t height) {
  ScaleTo(texture.MutableImage(), width, height);
  texture.Apply();
  return texture;
}

bool Equals(Color c1, Color c2, bool compareTransparancy) {
  if (compareTransparancy) {
    float dr = c1.r - c2.r, dg = c1.g - c2.g, db = c1.b - c2.b, da = c1.a - c2.a;
    return dr * dr + dg * dg + db * db + da * da < 9.99999944e-11f;
  }
  return c1.r == c2.r && c1.g == c2.g && c1.b == c2.b;
}

// ---- Text ----

std::string ReplaceCurlyBracketsWithString(std::string_view text, std::string_view replacement) {
  std::string fallback;
  {
    static const std::regex placeholder("\\{[^{}]+\\}");
    std::match_results<std::string_view::const_iterator> m;
    if (std::regex_search(text.begin(), text.end(), m, placeholder)) {
      for (char c : std::string_view(&*m[0].first, static_cast<size_t>(m[0].length())))
        if (c != '{' && c != '}') fallback += c;
    }
  }
  std::string_view fill = replacement.empty() ? std::string_view(fallback) : replacement;
  std::string out;
  size_t piece = 0, start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '{' || text[i] == '}') {
      if (piece % 2 == 1)
        out += fill;
      else
        out.append(text.substr(start, i - start));
      ++piece;
      start = i + 1;
    }
  }
  return out;
}

std::string ShortQuote(std::string_view text, size_t maxBytes) {
  size_t end = text.size();
  bool cut = end > maxBytes;
  if (cut) {
    end = maxBytes;
    // Back to the start of a UTF-8 sequence, so the prefix never ends inside a character.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  }
  std::string out;
  out.reserve(end + 3);
  for (size_t i = 0; i < end; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    out += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
  }
  if (cut) out += "...";
  return out;
}

#ifdef PLIMSY_DEBUG_LOGGING
void WriteDebugLine(int level, const std::string& text) {
  platform::Log(level == 0   ? platform::LogLevel::Info
                : level == 1 ? platform::LogLevel::Warning
                             : platform::LogLevel::Error,
                text);
}
#endif

}  // namespace plimsy::Utilities
