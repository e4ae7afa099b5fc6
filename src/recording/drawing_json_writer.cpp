// The drawing file's writer: command lists to JSON text (see drawing_json.h for the format).
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/json_text.h"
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
  explicit Writer(std::string_view moduleTag) {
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
    return std::move(out_);
  }

 private:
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
                             std::string_view moduleTag) {
  Writer writer(moduleTag);
  return writer.Write(commands);
}

}  // namespace plimsy
