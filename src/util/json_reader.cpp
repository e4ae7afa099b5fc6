#include "util/json_reader.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace plimsy {

bool JsonValue::Has(std::string_view key) const {
  if (!element_.is_object()) return false;
  simdjson::dom::element e;
  return element_[key].get(e) == simdjson::SUCCESS;
}

std::optional<JsonValue> JsonValue::Find(std::string_view key) const {
  if (!element_.is_object()) Fail("is not an object");
  simdjson::dom::element e;
  if (element_[key].get(e) != simdjson::SUCCESS) return std::nullopt;
  return JsonValue(e, file_, Child(key));
}

JsonValue JsonValue::operator[](std::string_view key) const {
  auto v = Find(key);
  if (!v) Fail(key, "is missing");
  return *v;
}

double JsonValue::AsNumber() const {
  double d;
  if (element_.is_int64()) return static_cast<double>(int64_t(element_));
  if (element_.is_uint64()) return static_cast<double>(uint64_t(element_));
  if (element_.get_double().get(d) != simdjson::SUCCESS) Fail("is not a number");
  if (!std::isfinite(d)) Fail("is not a finite number");
  return d;
}

float JsonValue::Float(std::string_view key, float fallback, float min, float max) const {
  auto v = Find(key);
  if (!v) return fallback;
  double d = v->AsNumber();
  if (d < min || d > max)
    v->Fail("must lie between " + std::to_string(min) + " and " + std::to_string(max) + ", is " +
            std::to_string(d));
  return static_cast<float>(d);
}

int JsonValue::Int(std::string_view key, int fallback, int min, int max) const {
  auto v = Find(key);
  if (!v) return fallback;
  double d = v->AsNumber();
  if (d != std::floor(d)) v->Fail("must be a whole number");
  if (d < min || d > max)
    v->Fail("must lie between " + std::to_string(min) + " and " + std::to_string(max) + ", is " +
            std::to_string(static_cast<long long>(d)));
  return static_cast<int>(d);
}

bool JsonValue::Bool(std::string_view key, bool fallback) const {
  auto v = Find(key);
  if (!v) return fallback;
  bool b;
  if (v->element_.get_bool().get(b) != simdjson::SUCCESS) v->Fail("must be true or false");
  return b;
}

std::string JsonValue::AsString() const {
  std::string_view s;
  if (element_.get_string().get(s) != simdjson::SUCCESS) Fail("must be a text");
  return std::string(s);
}

std::string JsonValue::String(std::string_view key, std::string fallback) const {
  auto v = Find(key);
  return v ? v->AsString() : fallback;
}

std::string JsonValue::RequireString(std::string_view key) const {
  std::string s = (*this)[key].AsString();
  if (s.empty()) Fail(key, "must not be empty");
  return s;
}

Color JsonValue::AsColor() const {
  auto parts = Elements();
  if (parts.size() != 3 && parts.size() != 4) Fail("must be [r, g, b] or [r, g, b, a]");
  float c[4] = {0, 0, 0, 1};
  for (size_t i = 0; i < parts.size(); ++i) {
    double d = parts[i].AsNumber();
    if (d < 0 || d > 1) parts[i].Fail("colour components lie between 0 and 1");
    c[i] = static_cast<float>(d);
  }
  return {c[0], c[1], c[2], c[3]};
}

Color JsonValue::ColorValue(std::string_view key, Color fallback) const {
  auto v = Find(key);
  return v ? v->AsColor() : fallback;
}

std::vector<JsonValue> JsonValue::Elements() const {
  simdjson::dom::array a;
  if (element_.get_array().get(a) != simdjson::SUCCESS) Fail("must be a list");
  std::vector<JsonValue> out;
  size_t i = 0;
  for (simdjson::dom::element e : a)
    out.emplace_back(e, file_, path_ + "[" + std::to_string(i++) + "]");
  return out;
}

std::vector<JsonValue> JsonValue::Array(std::string_view key) const {
  return (*this)[key].Elements();
}

std::vector<std::pair<std::string, JsonValue>> JsonValue::Members() const {
  simdjson::dom::object o;
  if (element_.get_object().get(o) != simdjson::SUCCESS) Fail("must be an object");
  std::vector<std::pair<std::string, JsonValue>> out;
  for (auto field : o)
    out.emplace_back(std::string(field.key), JsonValue(field.value, file_, Child(field.key)));
  return out;
}

std::vector<std::pair<std::string, JsonValue>> JsonValue::Members(std::string_view key) const {
  return (*this)[key].Members();
}

std::optional<size_t> TextAfterJsonValue(std::string_view text) {
  size_t i = 0;
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (i < text.size() && blank(text[i])) ++i;
  if (i == text.size() || (text[i] != '{' && text[i] != '[')) return std::nullopt;
  size_t depth = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c == '"') {
      for (++i; i < text.size() && text[i] != '"'; ++i)
        if (text[i] == '\\') ++i;
      if (i >= text.size()) return std::nullopt;
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      if (--depth == 0) break;
    }
  }
  if (i >= text.size()) return std::nullopt;
  const size_t end = i + 1;
  for (++i; i < text.size(); ++i)
    if (!blank(text[i])) {
      // Brackets that balance are not yet a document: only a value that parses on its own has
      // text after it (else the document's own fault is the one to tell).
      simdjson::dom::parser parser;
      simdjson::padded_string alone(text.substr(0, end));
      if (parser.parse(alone).error() != simdjson::SUCCESS) return std::nullopt;
      return i;
    }
  return std::nullopt;
}

JsonDocument JsonDocument::Parse(std::string text, const std::string& displayName) {
  JsonDocument doc;
  doc.file_ = std::make_shared<const std::string>(displayName);
  doc.parser_ = std::make_unique<simdjson::dom::parser>();
  simdjson::padded_string padded(text);
  auto result = doc.parser_->parse(padded);
  if (result.error() != simdjson::SUCCESS) {
    if (std::optional<size_t> after = TextAfterJsonValue(text))
      throw AssetError(displayName, "(document)",
                       "has more text after its end (at byte " + std::to_string(*after) + ")");
    throw AssetError(displayName, "(document)",
                     std::string("is not valid JSON: ") + simdjson::error_message(result.error()));
  }
  doc.root_ = result.value();
  return doc;
}

JsonDocument JsonDocument::Load(const std::string& path, const std::string& displayName) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw AssetError(displayName, "(document)", "cannot be read from " + path);
  std::ostringstream ss;
  ss << in.rdbuf();
  return Parse(ss.str(), displayName);
}

}  // namespace plimsy
