// The drawing file's reader: JSON text to command lists (see drawing_json.h for the format).
#include "recording/drawing_json.h"
#include "recording/drawing_json_names.h"

#include "util/json_text.h"
#include "util/json_reader.h"

// simdjson's inlined iterator code trips -Wnull-dereference at -O2 and above (a false positive in
// the library's header).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnull-dereference"
#include <simdjson.h>
#pragma GCC diagnostic pop

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <unordered_map>
#include <utility>

namespace plimsy {

namespace {

using namespace drawing_json_names;

enum class Kind { Plain, Page, Stroke, Point };

std::string_view ClassName(Kind kind) {
  switch (kind) {
    case Kind::Page:
      return kPageClass;
    case Kind::Stroke:
      return kStrokeClass;
    case Kind::Point:
      return kPointClass;
    case Kind::Plain:
      break;
  }
  return kPlainClass;
}

// ---- Reading --------------------------------------------------------------------------------

namespace od = simdjson::ondemand;

// ASCII case-insensitive equality; `name` is one of the format's keys (letters and '$').
inline bool KeyIs(std::string_view key, std::string_view name) {
  if (key.size() != name.size()) return false;
  for (size_t i = 0; i < key.size(); ++i) {
    unsigned char a = static_cast<unsigned char>(key[i]);
    unsigned char b = static_cast<unsigned char>(name[i]);
    if (a == b) continue;
    bool letter = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
    if (!letter || (a | 0x20) != (b | 0x20)) return false;
  }
  return true;
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Text from the file shown in an error message: shortened, with control characters replaced.
std::string Shown(std::string_view s) {
  constexpr size_t kMax = 40;
  std::string out;
  for (size_t i = 0; i < s.size() && i < kMax; ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    out += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
  }
  if (s.size() > kMax) out += "...";
  return out;
}

// True when token, a number's text as simdjson delimits it (blanks after it included), follows
// JSON's number grammar: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool IsJsonNumber(std::string_view token) {
  size_t i = 0;
  const size_t n = token.size();
  auto digit = [&](size_t k) { return k < n && token[k] >= '0' && token[k] <= '9'; };
  auto digits = [&] {
    size_t start = i;
    while (digit(i)) ++i;
    return i > start;
  };
  if (i < n && token[i] == '-') ++i;
  if (i < n && token[i] == '0') {
    ++i;
  } else if (!digits()) {
    return false;
  }
  if (i < n && token[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  if (i < n && (token[i] == 'e' || token[i] == 'E')) {
    ++i;
    if (i < n && (token[i] == '+' || token[i] == '-')) ++i;
    if (!digits()) return false;
  }
  while (i < n && (token[i] == ' ' || token[i] == '\t' || token[i] == '\n' || token[i] == '\r'))
    ++i;
  return i == n;
}

// The largest magnitude below which a double rounds to a finite float: FLT_MAX plus half its
// unit in the last place (exactly that value rounds to even, which is infinity).
constexpr double kFloatLimit = 0x1.ffffffp+127;

// Every field any element kind reads; which ones are filled depends on the kind.
struct Fields {
  int32_t id = 0;
  Color backgroundColor{};
  std::optional<std::string> backgroundImage;
  std::string brushDrawer;
  Color strokeColor{};
  Vector3 inputPoint{};
  int32_t layer = 0;
  bool isUndone = false;
  float startPressure = 0;
  std::shared_ptr<StrokeCommand> stroke;
  float speed = 0;
  float pressure = 0;
};

// Metadata of one object ("$id", "$type", "$ref"), all before its other keys.
struct Metadata {
  std::optional<std::string_view> id;
  std::optional<std::string_view> ref;
  bool typed = false;
  Kind kind = Kind::Plain;
  bool sawRegularKey = false;
};

class Reader {
 public:
  Reader(std::string_view moduleTag, const DrawingJson::Limits& limits, od::parser& parser)
      : moduleTag_(moduleTag), limits_(limits), parser_(parser) {}

  // Checks the size and the byte-order mark; returns the text to parse.
  std::string_view Prepare(std::string_view text) {
    if (text.size() > limits_.maxBytes)
      Fail("the text is " + std::to_string(text.size()) + " bytes long, more than the limit of " +
           std::to_string(limits_.maxBytes));
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") {
      text.remove_prefix(3);  // a UTF-8 byte-order mark
      skipped_ = 3;
    } else if (text.size() >= 2 &&
               (text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF")) {
      Fail(
          "the text is UTF-16 or UTF-32 (it starts with that byte-order mark); drawing files are "
          "UTF-8");
    }
    return text;
  }

  std::vector<std::shared_ptr<Command>> Parse(simdjson::padded_string_view json) {
    base_ = json.data();
    size_ = json.size();
    od::document doc;
    Check(parser_.iterate(json).get(doc));
    doc_ = &doc;

    od::object root;
    if (auto error = doc.get_object().get(root)) {
      if (error == simdjson::INCORRECT_TYPE) {
        od::json_type type{};
        Check(doc.type().get(type));  // text that starts no JSON value at all
        Fail("the text is not a JSON object");
      }
      Check(error);
    }
    estimate_ = std::min(json.size() / 200, limits_.maxCommands);
    bool sawList = false;
    for (auto entry : root) {
      od::field field;
      Check(std::move(entry).get(field));
      std::string_view key = Key(field);
      if (KeyIs(key, "CapturedCommands")) {
        if (sawList) {
          KeyScope scope(*this, key);
          Fail("the key appears twice");
        }
        sawList = true;
        ReadList(field.value(), key);
      } else {
        KeyScope scope(*this, key);
        Validate(field.value(), 2);
      }
    }
    // The root object is consumed: only blanks may follow it.
    if (!doc.current_location().error()) Fail("there is more text after the document's end");
    doc_ = nullptr;
    return std::move(result_);
  }

 private:
  // Names the key being read (for error messages) while alive.
  class KeyScope {
   public:
    KeyScope(Reader& reader, std::string_view key) : reader_(reader) {
      if (reader_.depth_ < reader_.path_.size()) reader_.path_[reader_.depth_] = key;
      ++reader_.depth_;
    }
    ~KeyScope() { --reader_.depth_; }
    KeyScope(const KeyScope&) = delete;
    KeyScope& operator=(const KeyScope&) = delete;

   private:
    Reader& reader_;
  };

  [[noreturn, gnu::cold, gnu::noinline]] void Fail(const std::string& what,
                                                   std::optional<size_t> atByte = {}) const {
    std::string message;
    if (element_) {
      message += "element " + std::to_string(*element_);
      if (elementTyped_) message += " (" + std::string(ClassName(elementKind_)) + ")";
      message += ", ";
    }
    if (depth_ > 0) {
      message += "key \"";
      for (size_t i = 0; i < depth_ && i < path_.size(); ++i) {
        if (i > 0) message += '.';
        message += Shown(path_[i]);
      }
      if (depth_ > path_.size()) message += "...";
      message += "\": ";
    }
    message += what;
    if (atByte) {
      message += " (at byte " + std::to_string(*atByte + skipped_) + ")";
    } else if (doc_) {
      const char* at = nullptr;
      if (!doc_->current_location().get(at) && at >= base_)
        message += " (at byte " + std::to_string(static_cast<size_t>(at - base_) + skipped_) + ")";
      else
        message += " (at the end of the text)";
    }
    throw DrawingFileError(message);
  }

  void Check(simdjson::error_code error) const {
    if (error) [[unlikely]]
      FailJson(error);
  }

  [[noreturn, gnu::cold, gnu::noinline]] void FailJson(simdjson::error_code error) const {
    switch (error) {
      case simdjson::EMPTY:
        Fail("the text is empty or blank");
      case simdjson::UTF8_ERROR:
        Fail("the text is not valid UTF-8");
      case simdjson::CAPACITY:
      case simdjson::MEMALLOC:
        Fail("the text is too large to read");
      default:
        // Text after a complete document makes simdjson's first pass see unbalanced brackets,
        // which it reports as a document that ended early, at its first byte.
        if (std::optional<size_t> after = TextAfterJsonValue({base_, size_}))
          Fail("there is more text after the document's end", *after);
        if (error == simdjson::INCOMPLETE_ARRAY_OR_OBJECT)
          Fail("the text ends before the document does (an object or array is not closed)", size_);
        Fail(std::string("the text is not valid JSON (") + simdjson::error_message(error) + ")");
    }
  }

  // A value of the wrong type: text that is no JSON value at all says so, anything else is
  // reported as `expected`.
  [[noreturn]] void WrongType(od::value& value, const std::string& expected) const {
    od::json_type type{};
    Check(value.type().get(type));
    Fail(expected);
  }

  // The key of a field. Keys without escapes (all the format's keys) are taken straight from
  // the text; only others are unescaped by simdjson, which also rejects bad escapes and raw
  // control characters. The scan ends: stage 1 has found the closing quote of every string.
  std::string_view Key(od::field& field) const {
    const char* raw = field.key().raw();
    for (size_t n = 0;; ++n) {
      unsigned char c = static_cast<unsigned char>(raw[n]);
      if (c == '"') return std::string_view(raw, n);
      if (c == '\\' || c < 0x20) break;
    }
    std::string_view key;
    Check(field.unescaped_key().get(key));
    return key;
  }

  void ReadList(od::value& value, std::string_view key) {
    od::array list;
    if (auto error = value.get_array().get(list)) {
      KeyScope scope(*this, key);
      if (error == simdjson::INCORRECT_TYPE) WrongType(value, "expected an array of commands");
      Check(error);
    }
    result_.reserve(estimate_);
    size_t index = 0;
    for (auto entry : list) {
      od::value element;
      Check(std::move(entry).get(element));
      if (result_.size() >= limits_.maxCommands)
        Fail("the list holds more than " + std::to_string(limits_.maxCommands) + " commands");
      element_ = index;
      elementTyped_ = false;
      ReadElement(element);
      ++index;
    }
    element_.reset();
  }

  void ReadElement(od::value& value) {
    od::object object;
    if (auto error = value.get_object().get(object)) {
      if (error == simdjson::INCORRECT_TYPE) WrongType(value, "expected an object");
      Check(error);
    }
    Metadata meta;
    Fields fields;
    for (auto entry : object) {
      od::field field;
      Check(std::move(entry).get(field));
      std::string_view key = Key(field);
      KeyScope scope(*this, key);
      if (ReadMetadata(key, field.value(), meta, 4)) {
        if (meta.typed) {
          elementKind_ = meta.kind;
          elementTyped_ = true;
        }
        continue;
      }
      ReadField(meta.kind, key, field.value(), fields, 4);
    }
    if (meta.ref) {
      if (meta.typed || meta.id || meta.sawRegularKey)
        Fail("a reference object must hold \"$ref\" and nothing else");
      result_.push_back(Resolve(*meta.ref));
      return;
    }
    switch (meta.kind) {
      case Kind::Page:
        result_.push_back(std::make_shared<PageCommand>(fields.id, fields.backgroundColor,
                                                        std::move(fields.backgroundImage)));
        break;
      case Kind::Stroke:
        result_.push_back(MakeStroke(fields, meta));
        break;
      case Kind::Point:
        if (!fields.stroke) Fail("the point has no \"Stroke\"");
        result_.push_back(std::make_shared<ProccessPointCommand>(
            fields.id, std::move(fields.stroke), fields.inputPoint, fields.speed, fields.pressure));
        break;
      case Kind::Plain:
        result_.push_back(std::make_shared<Command>(fields.id));
        break;
    }
  }

  std::shared_ptr<StrokeCommand> MakeStroke(Fields& fields, const Metadata& meta) {
    auto stroke = std::make_shared<StrokeCommand>(fields.id, std::move(fields.brushDrawer),
                                                  fields.layer, fields.strokeColor,
                                                  fields.inputPoint, fields.startPressure);
    stroke->SetIsUndone(fields.isUndone);
    if (meta.id) {
      auto [it, added] = strokes_.try_emplace(std::string(*meta.id), stroke);
      if (!added) Fail("\"$id\" \"" + Shown(*meta.id) + "\" is given to two strokes");
    }
    return stroke;
  }

  std::shared_ptr<StrokeCommand> Resolve(std::string_view id) {
    if (lastRef_ && id == lastRefId_) return lastRef_;
    auto found = strokes_.find(std::string(id));
    if (found == strokes_.end())
      Fail("\"$ref\" \"" + Shown(id) + "\" names no stroke written before it");
    lastRefId_ = found->first;
    lastRef_ = found->second;
    return lastRef_;
  }

  // Reads a metadata key ("$id", "$type", "$ref") into meta and returns true; returns false for
  // any other key (and notes that a regular key was seen: metadata may not follow one).
  bool ReadMetadata(std::string_view key, od::value& value, Metadata& meta, int depth) {
    if (key.empty() || key[0] != '$') {
      meta.sawRegularKey = true;
      return false;
    }
    bool isType = KeyIs(key, "$type"), isId = KeyIs(key, "$id"), isRef = KeyIs(key, "$ref");
    if (!isType && !isId && !isRef) {
      Validate(value, depth);  // other metadata carries nothing for us
      return true;
    }
    if (meta.sawRegularKey) Fail("metadata keys must come before the object's other keys");
    if ((isType && meta.typed) || (isId && meta.id) || (isRef && meta.ref))
      Fail("the key appears twice");
    std::string_view text = ReadString(value);
    if (isId) meta.id = text;
    if (isRef) meta.ref = text;
    if (isType) {
      meta.kind = Classify(text);
      meta.typed = true;
    }
    return true;
  }

  Kind Classify(std::string_view typeTag) const {
    size_t comma = typeTag.find(',');
    if (comma == std::string_view::npos)
      Fail("type tag \"" + Shown(typeTag) + "\" carries no module tag (expected \"<class>, " +
           Shown(moduleTag_) + "\")");
    std::string_view cls = TrimBlanks(typeTag.substr(0, comma));
    std::string_view tag = TrimBlanks(typeTag.substr(comma + 1));
    if (tag != moduleTag_)
      Fail("type tag \"" + Shown(typeTag) + "\" carries the module tag \"" + Shown(tag) +
           "\", not \"" + Shown(moduleTag_) + "\"");
    if (cls == kPageClass) return Kind::Page;
    if (cls == kStrokeClass) return Kind::Stroke;
    if (cls == kPointClass) return Kind::Point;
    if (cls == kPlainClass) return Kind::Plain;
    Fail("type tag \"" + Shown(typeTag) + "\" names \"" + Shown(cls) +
         "\", which is not a command class");
  }

  void ReadField(Kind kind, std::string_view key, od::value& value, Fields& f, int depth) {
    if (KeyIs(key, "Id")) {
      f.id = ReadInt32(value);
      return;
    }
    switch (kind) {
      case Kind::Page:
        if (KeyIs(key, "BackgroundColor")) return ReadColor(value, f.backgroundColor, depth);
        if (KeyIs(key, "BackgroundImage")) {
          f.backgroundImage = ReadOptionalString(value);
          return;
        }
        break;
      case Kind::Stroke:
        if (KeyIs(key, "BrushDrawer")) {
          f.brushDrawer = ReadOptionalString(value).value_or(std::string());
          return;
        }
        if (KeyIs(key, "StrokeColor")) return ReadColor(value, f.strokeColor, depth);
        if (KeyIs(key, "InputPoint")) return ReadPoint(value, f.inputPoint, depth);
        if (KeyIs(key, "Layer")) {
          f.layer = ReadInt32(value);
          return;
        }
        if (KeyIs(key, "IsUndone")) {
          f.isUndone = ReadBool(value);
          return;
        }
        if (KeyIs(key, "StartPressure")) {
          f.startPressure = ReadFloat(value);
          return;
        }
        break;
      case Kind::Point:
        if (KeyIs(key, "InputPoint")) return ReadPoint(value, f.inputPoint, depth);
        if (KeyIs(key, "Stroke")) {
          f.stroke = ReadStroke(value, depth);
          return;
        }
        if (KeyIs(key, "Speed")) {
          f.speed = ReadFloat(value);
          return;
        }
        if (KeyIs(key, "Pressure")) {
          f.pressure = ReadFloat(value);
          return;
        }
        break;
      case Kind::Plain:
        break;
    }
    Validate(value, depth);  // an ignored key ("DrawnPoint", "PreviousDrawnPoint", others)
  }

  // A point's "Stroke": {"$ref": id}, or a stroke written in full (with "$id", no "$type").
  std::shared_ptr<StrokeCommand> ReadStroke(od::value& value, int depth) {
    od::object object;
    if (auto error = value.get_object().get(object)) {
      if (error == simdjson::INCORRECT_TYPE)
        WrongType(value, "expected a stroke reference or a stroke object");
      Check(error);
    }
    Metadata meta;
    Fields fields;
    for (auto entry : object) {
      od::field field;
      Check(std::move(entry).get(field));
      std::string_view key = Key(field);
      KeyScope scope(*this, key);
      if (ReadMetadata(key, field.value(), meta, depth + 1)) {
        if (meta.typed && meta.kind != Kind::Stroke)
          Fail("a point's stroke must be a StrokeCommand");
        continue;
      }
      ReadField(Kind::Stroke, key, field.value(), fields, depth + 1);
    }
    if (meta.ref) {
      if (meta.typed || meta.id || meta.sawRegularKey)
        Fail("a reference object must hold \"$ref\" and nothing else");
      return Resolve(*meta.ref);
    }
    return MakeStroke(fields, meta);
  }

  void ReadPoint(od::value& value, Vector3& out, int depth) {
    out = {};
    float* const fields[] = {&out.x, &out.y, &out.z};
    ReadLetterFields(value, "xyz", fields, "expected a point {\"x\", \"y\", \"z\"}", depth);
  }

  void ReadColor(od::value& value, Color& out, int depth) {
    out = {};
    float* const fields[] = {&out.r, &out.g, &out.b, &out.a};
    ReadLetterFields(value, "rgba", fields, "expected a colour {\"r\", \"g\", \"b\", \"a\"}",
                     depth);
  }

  // An object whose keys are single letters (points and colours): the key letters[i], in either
  // case, fills *fields[i]; any other key is checked and ignored.
  template <size_t N>
  void ReadLetterFields(od::value& value, const char* letters, float* const (&fields)[N],
                        const char* expected, int depth) {
    od::object object;
    if (auto error = value.get_object().get(object)) {
      if (error == simdjson::INCORRECT_TYPE) WrongType(value, expected);
      Check(error);
    }
    for (auto entry : object) {
      od::field field;
      Check(std::move(entry).get(field));
      std::string_view key = Key(field);
      KeyScope scope(*this, key);
      size_t which = N;
      if (key.size() == 1)
        for (size_t i = 0; i < N; ++i)
          if (KeyIs(key, std::string_view(letters + i, 1))) which = i;
      if (which < N) {
        *fields[which] = ReadFloat(field.value());
      } else {
        Validate(field.value(), depth + 1);
      }
    }
  }

  float ReadFloat(od::value& value) const {
    double d = 0;
    if (auto error = value.get_double().get(d)) {
      if (error == simdjson::INCORRECT_TYPE) {
        od::json_type type{};
        Check(value.type().get(type));
        // "-Infinity" starts like a number but is none.
        Fail(type == od::json_type::number ? "not a finite number" : "expected a number");
      }
      if (error == simdjson::NUMBER_ERROR) Fail("not a finite number");
      Check(error);
    }
    if (!(std::fabs(d) < kFloatLimit)) Fail("the number lies outside the 32-bit float range");
    float f = static_cast<float>(d);
    if (MayRoundTwice(d, f)) [[unlikely]]
      f = ReadFloatText(value.raw_json_token());
    return f;
  }

  // Decimal -> double -> float rounds twice; that can differ from rounding the decimal to a
  // float directly only when the double lies exactly halfway between two floats. For normal
  // floats that shows in the bits the float drops: exactly a one followed by zeros.
  static bool MayRoundTwice(double d, float f) {
    if (std::fabs(d) >= static_cast<double>(std::numeric_limits<float>::min()))
      return (std::bit_cast<uint64_t>(d) & 0x1FFFFFFFu) == 0x10000000u;
    if (static_cast<double>(f) == d) return false;
    float toward = std::nextafter(f, d > f ? std::numeric_limits<float>::infinity()
                                           : -std::numeric_limits<float>::infinity());
    return (static_cast<double>(f) + static_cast<double>(toward)) * 0.5 == d;
  }

  float ReadFloatText(std::string_view token) const {
    while (!token.empty() && (token.back() == ' ' || token.back() == '\t' || token.back() == '\n' ||
                              token.back() == '\r'))
      token.remove_suffix(1);
    float exact = 0;
    auto result = std::from_chars(token.data(), token.data() + token.size(), exact);
    if (result.ec != std::errc() || result.ptr != token.data() + token.size())
      Fail("not a finite number");
    return exact;
  }

  int32_t ReadInt32(od::value& value) const {
    int64_t n = 0;
    if (auto error = value.get_int64().get(n)) {
      if (error == simdjson::INCORRECT_TYPE) {
        od::json_type type{};
        Check(value.type().get(type));
        std::string_view token = value.raw_json_token();
        if (type == od::json_type::number && token.find_first_of(".eE") == std::string_view::npos)
          Fail("the number lies outside the 32-bit integer range");  // beyond 64 bits
        Fail("expected an integer");
      }
      if (error == simdjson::NUMBER_OUT_OF_RANGE)
        Fail("the number lies outside the 32-bit integer range");
      Check(error);
    }
    if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
      Fail("the number lies outside the 32-bit integer range");
    return static_cast<int32_t>(n);
  }

  bool ReadBool(od::value& value) const {
    bool b = false;
    if (auto error = value.get_bool().get(b)) {
      if (error == simdjson::INCORRECT_TYPE) WrongType(value, "expected true or false");
      Check(error);
    }
    return b;
  }

  std::string_view ReadString(od::value& value) const {
    std::string_view s;
    if (auto error = value.get_string().get(s)) {
      if (error == simdjson::INCORRECT_TYPE) WrongType(value, "expected a string");
      Check(error);
    }
    return s;
  }

  std::optional<std::string> ReadOptionalString(od::value& value) const {
    od::json_type type{};
    Check(value.type().get(type));
    if (type == od::json_type::null) {
      ExpectNull(value);
      return std::nullopt;
    }
    std::string_view s;
    if (auto error = value.get_string().get(s)) {
      if (error == simdjson::INCORRECT_TYPE) WrongType(value, "expected a string or null");
      Check(error);
    }
    return std::string(s);
  }

  void ExpectNull(od::value& value) const {
    bool isNull = false;
    Check(value.is_null().get(isNull));
    if (!isNull) Check(simdjson::N_ATOM_ERROR);
  }

  // Walks a value nobody reads, so that text which is not JSON is found wherever it is, with a
  // bound on the nesting (the walk recurses).
  void Validate(od::value& value, int depth) {
    if (depth > limits_.maxNesting)
      Fail("values are nested deeper than " + std::to_string(limits_.maxNesting) + " levels");
    od::json_type type{};
    Check(value.type().get(type));
    switch (type) {
      case od::json_type::object: {
        od::object object;
        Check(value.get_object().get(object));
        for (auto entry : object) {
          od::field field;
          Check(std::move(entry).get(field));
          KeyScope scope(*this, Key(field));
          Validate(field.value(), depth + 1);
        }
        break;
      }
      case od::json_type::array: {
        od::array array;
        Check(value.get_array().get(array));
        for (auto entry : array) {
          od::value element;
          Check(std::move(entry).get(element));
          Validate(element, depth + 1);
        }
        break;
      }
      case od::json_type::number:
        // Nobody needs the value: checking the grammar is enough (and cheaper than converting).
        if (!IsJsonNumber(value.raw_json_token())) Check(simdjson::NUMBER_ERROR);
        break;
      case od::json_type::string: {
        std::string_view s;
        Check(value.get_string().get(s));
        break;
      }
      case od::json_type::boolean: {
        bool b = false;
        Check(value.get_bool().get(b));
        break;
      }
      case od::json_type::null:
        ExpectNull(value);
        break;
    }
  }

  std::string_view moduleTag_;
  DrawingJson::Limits limits_;
  od::parser& parser_;
  std::vector<std::shared_ptr<Command>> result_;
  std::unordered_map<std::string, std::shared_ptr<StrokeCommand>> strokes_;
  std::string_view lastRefId_;
  std::shared_ptr<StrokeCommand> lastRef_;
  size_t estimate_ = 0;
  // Where we are, for error messages.
  od::document* doc_ = nullptr;
  const char* base_ = nullptr;
  size_t size_ = 0;
  size_t skipped_ = 0;
  std::optional<size_t> element_;
  bool elementTyped_ = false;
  Kind elementKind_ = Kind::Plain;
  std::array<std::string_view, 8> path_{};
  size_t depth_ = 0;
};

}  // namespace

struct DrawingJsonReader::State {
  od::parser parser;
  std::unique_ptr<char[]> buffer;
  size_t capacity = 0;
};

DrawingJsonReader::DrawingJsonReader() : state_(std::make_unique<State>()) {}
DrawingJsonReader::~DrawingJsonReader() = default;
DrawingJsonReader::DrawingJsonReader(DrawingJsonReader&&) noexcept = default;
DrawingJsonReader& DrawingJsonReader::operator=(DrawingJsonReader&&) noexcept = default;

std::vector<std::shared_ptr<Command>> DrawingJsonReader::Read(std::string_view text,
                                                              std::string_view moduleTag,
                                                              const DrawingJson::Limits& limits) {
  Reader reader(moduleTag, limits, state_->parser);
  std::string_view body = reader.Prepare(text);
  // simdjson reads a little past the end of the text: copy it into a buffer with room for that.
  size_t needed = body.size() + simdjson::SIMDJSON_PADDING;
  if (state_->capacity < needed) {
    state_->buffer = std::make_unique_for_overwrite<char[]>(needed);
    state_->capacity = needed;
  }
  if (!body.empty()) std::memcpy(state_->buffer.get(), body.data(), body.size());
  return reader.Parse(
      simdjson::padded_string_view(state_->buffer.get(), body.size(), state_->capacity));
}

std::vector<std::shared_ptr<Command>> DrawingJsonReader::ReadInPlace(
    const std::string& text, std::string_view moduleTag, const DrawingJson::Limits& limits) {
  size_t spare = text.capacity() - text.size();
  if (spare < simdjson::SIMDJSON_PADDING) return Read(text, moduleTag, limits);
  Reader reader(moduleTag, limits, state_->parser);
  std::string_view body = reader.Prepare(text);
  return reader.Parse(simdjson::padded_string_view(body.data(), body.size(), body.size() + spare));
}

std::vector<std::shared_ptr<Command>> ParseDrawingJson(std::string_view text,
                                                       std::string_view moduleTag,
                                                       const DrawingJson::Limits& limits) {
  DrawingJsonReader reader;
  return reader.Read(text, moduleTag, limits);
}

}  // namespace plimsy
