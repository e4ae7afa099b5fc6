// The drawing file's writer: command lists to JSON text (see drawing_json.h for the format).
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "util/json_text.h"
#include "recording/drawing_json.h"
#include "recording/drawing_json_names.h"

namespace plimsy {

namespace {

using namespace drawing_json_names;

// Appends the float's file form; the caller has checked that it is finite.
void AppendFloat(std::string& out, float value) {
  char buf[32];
  auto result = std::to_chars(buf, buf + sizeof buf, value);
  bool plain = true;
  for (char* p = buf; p != result.ptr; ++p) {
    if (*p == 'e') {
      // to_chars writes "1e-05" and "3e+20": a signed exponent of at least two digits, which is
      // the file's form once the marker is a capital E.
      *p = 'E';
      plain = false;
    } else if (*p == '.') {
      plain = false;
    }
  }
  out.append(buf, result.ptr);
  if (plain) out += ".0";
}

template <class Int>
void AppendInt(std::string& out, Int value) {
  char buf[24];
  auto result = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, result.ptr);
}

class Writer {
 public:
  Writer(std::string_view moduleTag, size_t maxBytes) : maxBytes_(maxBytes) {
    auto tag = [&](std::string_view cls) {
      std::string t = "\"$type\":";
      platform::AppendJsonString(t, std::string(cls) + ", " + std::string(moduleTag));
      return t;
    };
    pageType_ = tag(kPageClass);
    strokeType_ = tag(kStrokeClass);
    pointType_ = tag(kPointClass);
    plainType_ = tag(kPlainClass);
  }

  std::string Write(const std::vector<std::shared_ptr<Command>>& commands) {
    out_.reserve(commands.size() * 256 + 64);
    out_ += "{\"CapturedCommands\":[";
    for (element_ = 0; element_ < commands.size(); ++element_) {
      if (out_.size() > maxBytes_) [[unlikely]]
        TooLong();
      if (element_ > 0) out_ += ',';
      const Command* command = commands[element_].get();
      if (!command) Fail("the list holds an empty slot");
      if (auto* page = dynamic_cast<const PageCommand*>(command)) {
        Page(*page);
      } else if (auto* stroke = dynamic_cast<const StrokeCommand*>(command)) {
        auto found = ids_.find(stroke);
        if (found != ids_.end()) {
          Reference(found->second);  // the same object again: keep it one object
        } else {
          Stroke(*stroke, true);
        }
      } else if (auto* point = dynamic_cast<const ProccessPointCommand*>(command)) {
        Point(*point);
      } else {
        out_ += '{';
        out_ += plainType_;
        out_ += ",\"Id\":";
        AppendInt(out_, command->Id());
        out_ += '}';
      }
    }
    out_ += "]}";
    if (out_.size() > maxBytes_) [[unlikely]]
      TooLong();
    return std::move(out_);
  }

 private:
  [[noreturn]] void TooLong() const {
    throw DrawingFileError("the drawing would be more than " + std::to_string(maxBytes_) +
                           " bytes long, the largest file that can be read again");
  }

  [[noreturn]] void Fail(const std::string& what) const {
    throw DrawingFileError("cannot write element " + std::to_string(element_) + ": " + what);
  }

  void Float(float value, std::string_view owner, std::string_view key) {
    if (!std::isfinite(value)) [[unlikely]] {
      std::string where = inlineStroke_ ? "Stroke." : "";
      if (!owner.empty()) where += std::string(owner) + ".";
      Fail("key \"" + where + std::string(key) + "\" holds " +
           (std::isnan(value) ? "NaN" : "an infinity") + ", which JSON cannot carry");
    }
    AppendFloat(out_, value);
  }

  void Point3(Vector3 v, std::string_view owner) {
    out_ += "{\"x\":";
    Float(v.x, owner, "x");
    out_ += ",\"y\":";
    Float(v.y, owner, "y");
    out_ += ",\"z\":";
    Float(v.z, owner, "z");
    out_ += '}';
  }

  void Colour(Color c, std::string_view owner) {
    out_ += "{\"r\":";
    Float(c.r, owner, "r");
    out_ += ",\"g\":";
    Float(c.g, owner, "g");
    out_ += ",\"b\":";
    Float(c.b, owner, "b");
    out_ += ",\"a\":";
    Float(c.a, owner, "a");
    out_ += '}';
  }

  void Reference(int32_t id) {
    out_ += "{\"$ref\":\"";
    AppendInt(out_, id);
    out_ += "\"}";
  }

  void Page(const PageCommand& page) {
    out_ += '{';
    out_ += pageType_;
    out_ += ",\"BackgroundColor\":";
    Colour(page.BackgroundColor(), "BackgroundColor");
    out_ += ",\"BackgroundImage\":";
    const auto& image = page.BackgroundImage();
    if (image && !image->empty()) {
      platform::AppendJsonString(out_, *image);
    } else {
      out_ += "null";
    }
    out_ += ",\"Id\":";
    AppendInt(out_, page.Id());
    out_ += '}';
  }

  // A stroke in full, registering its reference id. Inline strokes (inside a point) carry no
  // type tag.
  void Stroke(const StrokeCommand& stroke, bool withType) {
    int32_t id = nextId_++;
    ids_.emplace(&stroke, id);
    out_ += "{\"$id\":\"";
    AppendInt(out_, id);
    out_ += "\",";
    if (withType) {
      out_ += strokeType_;
      out_ += ',';
    }
    out_ += "\"BrushDrawer\":";
    platform::AppendJsonString(out_, stroke.BrushDrawer());
    out_ += ",\"StrokeColor\":";
    Colour(stroke.StrokeColor(), "StrokeColor");
    out_ += ",\"InputPoint\":";
    Point3(stroke.InputPoint(), "InputPoint");
    out_ += ",\"DrawnPoint\":";
    Point3(stroke.DrawnPoint(), "DrawnPoint");
    out_ += ",\"Layer\":";
    AppendInt(out_, stroke.Layer());
    out_ += stroke.IsUndone() ? ",\"IsUndone\":true" : ",\"IsUndone\":false";
    out_ += ",\"StartPressure\":";
    Float(stroke.StartPressure(), "", "StartPressure");
    out_ += ",\"Id\":";
    AppendInt(out_, stroke.Id());
    out_ += '}';
  }

  void Point(const ProccessPointCommand& point) {
    const StrokeCommand* stroke = point.Stroke().get();
    if (!stroke) Fail("a ProccessPointCommand has no stroke");
    out_ += '{';
    out_ += pointType_;
    out_ += ",\"Stroke\":";
    // Points of one stroke follow each other, so the last lookup usually answers.
    if (stroke != lastStroke_) {
      auto found = ids_.find(stroke);
      if (found == ids_.end()) {
        inlineStroke_ = true;
        Stroke(*stroke, false);
        inlineStroke_ = false;
        found = ids_.find(stroke);
      } else {
        Reference(found->second);
      }
      lastStroke_ = stroke;
      lastId_ = found->second;
    } else {
      Reference(lastId_);
    }
    out_ += ",\"InputPoint\":";
    Point3(point.InputPoint(), "InputPoint");
    out_ += ",\"PreviousDrawnPoint\":";
    Point3(point.PreviousDrawnPoint(), "PreviousDrawnPoint");
    out_ += ",\"Speed\":";
    Float(point.Speed(), "", "Speed");
    out_ += ",\"Pressure\":";
    Float(point.Pressure(), "", "Pressure");
    out_ += ",\"Id\":";
    AppendInt(out_, point.Id());
    out_ += '}';
  }

  size_t maxBytes_;
  std::string out_;
  std::string pageType_, strokeType_, pointType_, plainType_;
  std::unordered_map<const StrokeCommand*, int32_t> ids_;
  int32_t nextId_ = 1;
  const StrokeCommand* lastStroke_ = nullptr;
  int32_t lastId_ = 0;
  size_t element_ = 0;
  bool inlineStroke_ = false;
};

}  // namespace

std::string FormatDrawingFloat(float value) {
  if (!std::isfinite(value))
    throw DrawingFileError(std::string("cannot write ") +
                           (std::isnan(value) ? "NaN" : "an infinity") +
                           ": JSON has no form for it");
  std::string out;
  AppendFloat(out, value);
  return out;
}

std::string WriteDrawingJson(const std::vector<std::shared_ptr<Command>>& commands,
                             std::string_view moduleTag, size_t maxBytes) {
  Writer writer(moduleTag, maxBytes);
  return writer.Write(commands);
}

// ---- Size bound -----------------------------------------------------------------------------

namespace {

// The longest forms: a float's shortest text is at most a sign, nine digits, a point and a
// signed two-digit exponent ("-1.17549435E-38"); an integer's is "-2147483648".
constexpr size_t kFloatBytes = 15;
constexpr size_t kIntBytes = 11;

constexpr size_t Literal(std::string_view text) {
  return text.size();
}
// A string as the writer writes it, escapes and quotes included.
size_t StringBytes(std::string_view text) {
  thread_local std::string scratch;
  scratch.clear();
  platform::AppendJsonString(scratch, text);
  return scratch.size();
}
size_t TypeBytes(std::string_view cls, std::string_view tag) {
  return Literal("\"$type\":") + StringBytes(std::string(cls) + ", " + std::string(tag));
}
constexpr size_t kColourBytes = Literal("{\"r\":,\"g\":,\"b\":,\"a\":}") + 4 * kFloatBytes;
constexpr size_t kPointBytes = Literal("{\"x\":,\"y\":,\"z\":}") + 3 * kFloatBytes;
constexpr size_t kReferenceBytes = Literal("{\"$ref\":\"\"}") + kIntBytes;
constexpr size_t kIdBytes = Literal(",\"Id\":") + kIntBytes;

// A stroke's keys, in full (with its "$id"), with or without the type tag.
size_t StrokeBody(const StrokeCommand& stroke, size_t typeBytes) {
  return Literal("{\"$id\":\"\",") + kIntBytes + typeBytes + Literal("\"BrushDrawer\":") +
         StringBytes(stroke.BrushDrawer()) + Literal(",\"StrokeColor\":") + kColourBytes +
         Literal(",\"InputPoint\":") + kPointBytes + Literal(",\"DrawnPoint\":") + kPointBytes +
         Literal(",\"Layer\":") + kIntBytes + Literal(",\"IsUndone\":false") +
         Literal(",\"StartPressure\":") + kFloatBytes + kIdBytes + Literal("}");
}

}  // namespace

DrawingSizeBound::DrawingSizeBound(std::string moduleTag)
    : pageTypeBytes_(TypeBytes(kPageClass, moduleTag)),
      strokeTypeBytes_(TypeBytes(kStrokeClass, moduleTag)),
      pointTypeBytes_(TypeBytes(kPointClass, moduleTag)),
      plainTypeBytes_(TypeBytes(kPlainClass, moduleTag)) {
  Clear();
}

void DrawingSizeBound::Clear() {
  bytes_ = Literal("{\"CapturedCommands\":[]}");
  lastStroke_ = nullptr;
}

size_t DrawingSizeBound::PageBytes(const PageCommand& page) const {
  const auto& image = page.BackgroundImage();
  return 1 + Literal("{") + pageTypeBytes_ + Literal(",\"BackgroundColor\":") + kColourBytes +
         Literal(",\"BackgroundImage\":") +
         (image && !image->empty() ? StringBytes(*image) : Literal("null")) + kIdBytes +
         Literal("}");
}

size_t DrawingSizeBound::StrokeBytes(const StrokeCommand& stroke) const {
  return 1 + StrokeBody(stroke, strokeTypeBytes_ + 1);
}

size_t DrawingSizeBound::PointBytes(const ProccessPointCommand& point, bool strokeInline) const {
  size_t stroke = kReferenceBytes;
  if (strokeInline && point.Stroke()) stroke = StrokeBody(*point.Stroke(), 0);
  return 1 + Literal("{") + pointTypeBytes_ + Literal(",\"Stroke\":") + stroke +
         Literal(",\"InputPoint\":") + kPointBytes + Literal(",\"PreviousDrawnPoint\":") +
         kPointBytes + Literal(",\"Speed\":") + kFloatBytes + Literal(",\"Pressure\":") +
         kFloatBytes + kIdBytes + Literal("}");
}

void DrawingSizeBound::Add(const Command& command) {
  if (auto* page = dynamic_cast<const PageCommand*>(&command)) {
    bytes_ += PageBytes(*page);
  } else if (auto* stroke = dynamic_cast<const StrokeCommand*>(&command)) {
    // The same stroke again is written as a reference; any other in full (an upper bound
    // also when it was written further back).
    bytes_ += stroke == lastStroke_ ? 1 + kReferenceBytes : StrokeBytes(*stroke);
    lastStroke_ = stroke;
  } else if (auto* point = dynamic_cast<const ProccessPointCommand*>(&command)) {
    bool written = point->Stroke().get() == lastStroke_;
    bytes_ += PointBytes(*point, !written);
    lastStroke_ = point->Stroke().get();
  } else {
    bytes_ += 1 + Literal("{") + plainTypeBytes_ + kIdBytes + Literal("}");
  }
}

void DrawingSizeBound::PageChanged(size_t pageBytesBefore, const PageCommand& page) {
  bytes_ = bytes_ - pageBytesBefore + PageBytes(page);
}

size_t DrawingSizeBound::Of(const std::vector<std::shared_ptr<Command>>& commands,
                            std::string_view moduleTag) {
  DrawingSizeBound bound{std::string(moduleTag)};
  for (const auto& command : commands)
    if (command) bound.Add(*command);
  return bound.Bytes();
}

}  // namespace plimsy
