// util/text.h: text helpers: the text form of values (for messages and debug lines), joining
// lists, filling a placeholder, quoting a value safely in a log line, a stable hash of text.
// Safe on any thread.
#pragma once

#include <charconv>
#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "util/math.h"

namespace plimsy::Utilities {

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

// A fixed string hash (32-bit FNV-1a) that gives the same value for the same text on every
// run and platform; std::hash gives no such promise.
int32_t StableHash(std::string_view text);

}  // namespace plimsy::Utilities
