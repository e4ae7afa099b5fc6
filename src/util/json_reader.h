// util/json_reader.h: reading designer data (assets/*.json) with errors that name the file and
// the field, so a bad settings record is refused at start instead of crashing while drawing.
// Main thread only (plain data; no shared state).
#pragma once

#include <simdjson.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "util/math.h"

namespace plimsy {

// Where the first JSON value of `text` ends when it is an object or an array that is valid
// JSON on its own, and non-blank text follows it: the offset of that text. Empty otherwise
// (brackets that balance around a broken value are no complete document). simdjson reports text
// after a complete document as a document that "ended early" at its first byte; this tells the
// two apart.
std::optional<size_t> TextAfterJsonValue(std::string_view text);

// "<file>: <field>: <message>"
class AssetError : public std::runtime_error {
 public:
  AssetError(const std::string& file, const std::string& field, const std::string& message)
      : std::runtime_error(file + ": " + field + ": " + message), file_(file), field_(field) {}
  const std::string& file() const { return file_; }
  const std::string& field() const { return field_; }

 private:
  std::string file_, field_;
};

// One JSON value with the path that leads to it ("brushes[2].fillRate").
class JsonValue {
 public:
  JsonValue(simdjson::dom::element element, std::shared_ptr<const std::string> file,
            std::string path)
      : element_(element), file_(std::move(file)), path_(std::move(path)) {}

  const std::string& path() const { return path_; }
  const std::string& file() const { return *file_; }
  bool IsObject() const { return element_.is_object(); }
  bool IsArray() const { return element_.is_array(); }

  bool Has(std::string_view key) const;
  // A required member; fails when it is missing.
  JsonValue operator[](std::string_view key) const;
  std::optional<JsonValue> Find(std::string_view key) const;

  // Optional members with a default and an allowed range (inclusive); a value of the wrong type
  // or outside the range fails.
  float Float(std::string_view key, float fallback, float min, float max) const;
  int Int(std::string_view key, int fallback, int min, int max) const;
  bool Bool(std::string_view key, bool fallback) const;
  std::string String(std::string_view key, std::string fallback) const;
  std::string RequireString(std::string_view key) const;
  // [r, g, b, a] (or [r, g, b]) with components in 0..1.
  Color ColorValue(std::string_view key, Color fallback) const;
  Color AsColor() const;

  // Elements of an array member / of this array; members of an object member / this object.
  std::vector<JsonValue> Array(std::string_view key) const;
  std::vector<JsonValue> Elements() const;
  std::vector<std::pair<std::string, JsonValue>> Members(std::string_view key) const;
  std::vector<std::pair<std::string, JsonValue>> Members() const;

  std::string AsString() const;
  double AsNumber() const;

  [[noreturn]] void Fail(const std::string& message) const {
    throw AssetError(*file_, path_, message);
  }
  [[noreturn]] void Fail(std::string_view key, const std::string& message) const {
    throw AssetError(*file_, Child(key), message);
  }

 private:
  std::string Child(std::string_view key) const {
    return path_.empty() ? std::string(key) : path_ + "." + std::string(key);
  }
  simdjson::dom::element element_;
  std::shared_ptr<const std::string> file_;
  std::string path_;
};

// A parsed file. Values stay valid while the document lives.
class JsonDocument {
 public:
  // Reads and parses; an unreadable file or text that is not JSON fails with AssetError.
  static JsonDocument Load(const std::string& path, const std::string& displayName);
  static JsonDocument Parse(std::string text, const std::string& displayName);
  JsonValue Root() const { return JsonValue(root_, file_, ""); }

 private:
  std::unique_ptr<simdjson::dom::parser> parser_;
  simdjson::dom::element root_;
  std::shared_ptr<const std::string> file_;
};

}  // namespace plimsy
