// util/utilities.h: the small helpers every level reaches for: command numbering, the one
// shared seeded random generator, depth from layer, image resampling, colour comparison, text
// helpers, debug logging and the connectivity probe. Main thread only: the counter and the
// generator are unsynchronised state of the thread (each engine's thread has its own pair).
#pragma once

#include <charconv>
#include <concepts>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/images.h"
#include "platform/math.h"
#include "platform/tasks.h"
#include "platform/texture.h"

namespace plimsy::Utilities {

// ---- Command numbering ----
// Adds 1 to the thread's counter (0 at start) and returns the new value; at 2147483647
// it stays there (the counter never overflows).
int32_t GetNextInteger();
// The next GetNextInteger returns newStart + 1.
void ResetIntegerGenerator(int32_t newStart);
// The value GetNextInteger returned last (0 after a reset to 0).
int32_t LastInteger();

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

// A fixed string hash (32-bit FNV-1a) that gives the same value for the same text on every
// run and platform; std::hash gives no such promise.
int32_t StableHash(std::string_view text);

// ---- Geometry and images ----
// (vector.x, vector.y, layer / -10): later layers lie nearer the camera.
Vector3 MakeOnLayer(Vector3 vector, int32_t layer);
// Resamples in place to width x height: target pixel (x, y) takes the bilinear sample at
// (x / width, y / height), the corner of the target pixel rather than its centre. Returns the
// same object; the Texture form also marks it for re-upload.
platform::Image& ScaleTo(platform::Image& image, int32_t width, int32_t height);
platform::Texture& ScaleTo(platform::Texture& texture, int32_t width, int32_t height);
// compareTransparancy: squared distance over r, g, b, a below 9.99999944e-11; otherwise r, g
// and b exactly equal and alpha ignored.
bool Equals(Color color1, Color color2, bool compareTransparancy);

// ---- Text ----
// The text form of a value, used by Print and ConvertToString.
inline std::string ToText(std::string_view s) {
  return std::string(s);
}
inline std::string ToText(const char* s) {
  return s ? std::string(s) : std::string();
}
inline std::string ToText(const std::string& s) {
  return s;
}
inline std::string ToText(std::nullptr_t) {
  return {};
}
inline std::string ToText(bool b) {
  return b ? "True" : "False";
}
template <class N>
requires std::is_arithmetic_v<N> &&(!std::is_same_v<N, bool>)std::string ToText(N n) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, n);
  return std::string(buf, r.ptr);
}
inline std::string ToText(Vector2 v) {
  return ::plimsy::ToText(v);
}
inline std::string ToText(Vector3 v) {
  return ::plimsy::ToText(v);
}
inline std::string ToText(Color c) {
  return ::plimsy::ToText(c);
}
template <class T>
requires requires(const T& t) {
  { t.ToString() } -> std::convertible_to<std::string>;
}
std::string ToText(const T& t) {
  return t.ToString();
}

// The elements' text forms joined by ", " with nothing after the last one.
template <class T>
std::string ConvertToString(std::span<const T> array) {
  std::string out;
  for (const T& e : array) out += ToText(e) + ", ";
  while (!out.empty() && out.back() == ' ') out.pop_back();
  while (!out.empty() && out.back() == ',') out.pop_back();
  return out;
}
template <class T>
std::string ConvertToString(const std::vector<T>& array) {
  return ConvertToString(std::span<const T>(array));
}

// Every {placeholder} becomes replacementString; an empty replacement uses the word inside the
// first placeholder instead. A text without braces comes back unchanged.
std::string ReplaceCurlyBracketsWithString(std::string_view textWithCurlyBrackets,
                                           std::string_view replacementString);

// A value quoted in a log or error line: at most maxBytes bytes of it (cut at a character
// boundary, "..." added when cut), control characters shown as '?', so one bad value can
// neither flood a line nor break it in two.
std::string ShortQuote(std::string_view text, size_t maxBytes = 40);

// ---- Connectivity ----
// A real reachability probe: HTTP HEAD to the probe address (the product setting
// "probeAddress") with a 5-second time-out; true only for status 200 without connection or
// protocol error. With the product setting "developmentHost" set, or no probe address, it sends
// nothing and answers whether some non-loopback network interface is up.
platform::Task<bool> IsConnectedToInternetAsync();
// The probe itself, to any address and time-out: true only for status 200 without connection
// or protocol error. An unexpected failure (no engine running) reaches the awaiting caller.
platform::Task<bool> ProbeAsync(std::string url, double timeoutSeconds);
// True when some network interface other than loopback is up and has an address; sends
// nothing.
[[deprecated("This method is deprecated, use IsConnectedToInternetAsync instead.")]] bool
IsConnectedToInternet();

// ---- Debug logging ----
// "Plimsy:" followed by the text form of msg, at info, warning or error level. These exist in
// debug builds only; call them through PLIMSY_PRINT and friends, which in release builds
// vanish together with the evaluation of their arguments.
#ifdef PLIMSY_DEBUG_LOGGING
void WriteDebugLine(int level, const std::string& text);
template <class T>
void Print(const T& msg) {
  WriteDebugLine(0, "Plimsy:" + ToText(msg));
}
inline void Print() {
  WriteDebugLine(0, "Plimsy:");
}
template <class T>
void PrintWarning(const T& msg) {
  WriteDebugLine(1, "Plimsy:" + ToText(msg));
}
template <class T>
void PrintError(const T& msg) {
  WriteDebugLine(2, "Plimsy:" + ToText(msg));
}
// Writes nothing.
template <class T>
void PrintList(const T&) {}
#endif

}  // namespace plimsy::Utilities

#ifdef PLIMSY_DEBUG_LOGGING
#define PLIMSY_PRINT(msg) ::plimsy::Utilities::Print(msg)
#define PLIMSY_PRINT_WARNING(msg) ::plimsy::Utilities::PrintWarning(msg)
#define PLIMSY_PRINT_ERROR(msg) ::plimsy::Utilities::PrintError(msg)
#define PLIMSY_PRINT_LIST(msg) ::plimsy::Utilities::PrintList(msg)
#else
#define PLIMSY_PRINT(msg) ((void)0)
#define PLIMSY_PRINT_WARNING(msg) ((void)0)
#define PLIMSY_PRINT_ERROR(msg) ((void)0)
#define PLIMSY_PRINT_LIST(msg) ((void)0)
#endif
