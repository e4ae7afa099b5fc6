/*
 * Fills brace placeholders, shortens values for log lines and hashes text. The functions are
 * independent of each other; only one compiled regex, which is never modified, outlives a call.
 */
#include "util/text.h"

#include <cstring>
#include <regex>

namespace plimsy::Utilities {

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
  // fill may view fallback, so fallback has to live until the loop is done.
  std::string_view fill = replacement.empty() ? std::string_view(fallback) : replacement;
  std::string out;
  size_t piece = 0, start = 0;
  // Each brace ends a piece, so odd pieces are placeholders: "a{b}c" splits into a, b and c, and b
  // is replaced. The end of the text also ends a piece, which writes the tail.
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
    // Unsigned, so UTF-8 bytes from 0x80 up don't compare as below 0x20.
    unsigned char c = static_cast<unsigned char>(text[i]);
    out += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
  }
  if (cut) out += "...";
  return out;
}

int32_t StableHash(std::string_view text) {
  uint32_t h = 2166136261u;
  for (unsigned char c : text) {
    h ^= c;
    h *= 16777619u;
  }
  int32_t out;
  // Keeps the bits; hashes from 0x80000000 up become negative.
  std::memcpy(&out, &h, sizeof out);
  return out;
}

}  // namespace plimsy::Utilities
