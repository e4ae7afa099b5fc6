// recording/drawing_json.h: the drawing file's JSON text, produced from and parsed into command
// lists. Pure functions with no I/O and no shared state, so any thread may call them (the
// application calls them on the main thread only). SerializableRecordedCommands puts file I/O
// around them; the fuzzer feeds ParseDrawingJson directly.
//
// The document: {"CapturedCommands":[element, ...]}, compact UTF-8 without a byte-order mark.
// Elements, keys in this order, metadata keys ("$id", "$type", "$ref") first:
//   page   {"$type":"PageCommand, <tag>","BackgroundColor":{r,g,b,a},"BackgroundImage":s|null,
//           "Id":n}
//   stroke {"$id":"k","$type":"StrokeCommand, <tag>","BrushDrawer":s,"StrokeColor":{r,g,b,a},
//           "InputPoint":{x,y,z},"DrawnPoint":{x,y,z},"Layer":n,"IsUndone":b,
//           "StartPressure":f,"Id":n}
//   point  {"$type":"ProccessPointCommand, <tag>","Stroke":{"$ref":"k"},"InputPoint":{x,y,z},
//           "PreviousDrawnPoint":{x,y,z},"Speed":f,"Pressure":f,"Id":n}
//   plain  {"$type":"Command, <tag>","Id":n}   (a command of no kind; replay ignores it)
// "$id" counts the strokes written, from "1". A point whose stroke was not written yet carries
// the stroke in full in "Stroke" (its keys with "$id", without "$type"); a stroke object that
// was already written and appears again in the list is written as {"$ref":"k"}, so reading
// gives back the very same object.
//
// Floats: the shortest text that reads back to the same 32-bit value (std::to_chars), with the
// exponent marker 'e' written as 'E' (to_chars already gives a signed exponent of at least two
// digits: 1E-05, 3E+20), and ".0" appended when there is neither '.' nor exponent (1.0, -0.0,
// 100.0). Non-finite values cannot be written: writing fails with DrawingFileError.
//
// Strings: '"', '\' and control characters are escaped (\b \f \n \r \t, others \u00XX); valid
// UTF-8 passes through; an invalid UTF-8 sequence (a path from the file system may hold one) is
// written as U+FFFD, so the file always stays valid JSON and the drawing stays readable.
//
// Reading: keys match without regard to ASCII case; a leading UTF-8 byte-order mark is skipped
// (a UTF-16 or UTF-32 one is refused: the files are UTF-8); missing keys give 0, false, null or
// zero points and colours; integers may stand for floats, but nothing else is converted (a
// quoted number or a null float is an error); unknown keys, "DrawnPoint" and
// "PreviousDrawnPoint" are checked to be well-formed JSON and otherwise ignored; a repeated key
// takes its last value (but the list may appear only once). Metadata keys must come before an
// object's other keys, once each. An element without "$type" or typed "Command, <tag>" is a plain
// Command. "$type" is "<class>, <tag>" (blanks around the tag are ignored); an unknown class or
// another tag is an error. Every
// "$ref" must name a stroke registered earlier under its "$id" (a list element or an inline
// stroke); a "$ref" to anything else is an error for the whole file, so a point can never be
// replayed without its stroke. A point with no "Stroke" or a null one is an error too.
//
// Every other problem (not JSON, wrong structure or value types, numbers that are not finite
// or lie outside the 32-bit float or integer range, nesting deeper than kMaxNesting, truncated
// text, more than kMaxCommands elements, text longer than kMaxBytes; see Limits) throws
// DrawingFileError naming what is wrong and where (element index, key path, byte offset). Nothing
// is returned half-read.
#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "commands/commands.h"

namespace plimsy {

// A drawing file that cannot be written or read; the message says what and where.
class DrawingFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace DrawingJson {
// 256 MiB. A point costs about 240 bytes of text, so this holds over a million points: hours
// of continuous drawing, far beyond any real page, while keeping the reader's peak memory (the
// text, simdjson's index and the commands, about three times the text) bounded.
inline constexpr std::size_t kMaxBytes = std::size_t{256} << 20;
// Enough for every element of a file at kMaxBytes with elements of 64 bytes (a real point
// element is over 200), so a file of tiny elements cannot make memory grow far beyond the text.
inline constexpr std::size_t kMaxCommands = kMaxBytes / 64;
// Nesting depth of ignored values; the format itself needs 5.
inline constexpr int kMaxNesting = 64;
inline constexpr std::string_view kDefaultModuleTag = "Plimsy";

// The reader's bounds; tests and the fuzzer use smaller ones.
struct Limits {
  std::size_t maxBytes = kMaxBytes;
  std::size_t maxCommands = kMaxCommands;
  int maxNesting = kMaxNesting;
};
}  // namespace DrawingJson

// The whole document for a list, in one string. Throws DrawingFileError for a non-finite
// float, an empty slot in the list, a point command without a stroke, or a text that would
// be longer than maxBytes: every file the writer makes, the reader can read.
std::string WriteDrawingJson(const std::vector<std::shared_ptr<Command>>& commands,
                             std::string_view moduleTag,
                             std::size_t maxBytes = DrawingJson::kMaxBytes);

// An upper bound of the length of the text WriteDrawingJson writes for a list, kept up to date
// as commands are appended, so the recorder can keep a page within the limit without writing
// it. Every float is counted at its longest form (15 characters) and every integer at 11;
// strings (type tags, brush names, paths) at their escaped length. The bound holds for any
// values; a point of a real drawing costs about 200 bytes of text against a bound of 300.
class DrawingSizeBound {
 public:
  explicit DrawingSizeBound(std::string moduleTag = std::string(DrawingJson::kDefaultModuleTag));

  // The bound of the whole list, counted as the writer writes it.
  static std::size_t Of(const std::vector<std::shared_ptr<Command>>& commands,
                        std::string_view moduleTag);

  // Starts again with an empty list.
  void Clear();
  // Counts one more command at the list's end. A point whose stroke is not the stroke added
  // last is counted with its stroke written inline (the larger of the writer's two forms).
  void Add(const Command& command);
  // A page of the list changed its background path: pageBytesBefore is what PageBytes gave
  // for it before the change.
  void PageChanged(std::size_t pageBytesBefore, const PageCommand& page);
  std::size_t Bytes() const { return bytes_; }

  // The bounds of single elements (a comma before them included).
  std::size_t PageBytes(const PageCommand& page) const;
  std::size_t StrokeBytes(const StrokeCommand& stroke) const;
  std::size_t PointBytes(const ProccessPointCommand& point, bool strokeInline) const;
  // What Add would count for this point.
  std::size_t PointBytesIfAdded(const ProccessPointCommand& point) const {
    return PointBytes(point, point.Stroke().get() != lastStroke_);
  }

 private:
  std::size_t pageTypeBytes_, strokeTypeBytes_, pointTypeBytes_, plainTypeBytes_;
  std::size_t bytes_ = 0;
  const StrokeCommand* lastStroke_ = nullptr;
};

// The commands of a document, in list order, strokes shared with their points exactly as they
// were written. Throws DrawingFileError (see above).
std::vector<std::shared_ptr<Command>> ParseDrawingJson(std::string_view text,
                                                       std::string_view moduleTag,
                                                       const DrawingJson::Limits& limits = {});

// Parses drawing texts like ParseDrawingJson, keeping simdjson's parser and the padded copy of
// the text between reads, so reading many files with one reader does not allocate (and fault
// in) those buffers for each. Holds address space of about seven times the largest text read
// (simdjson's index and string buffer, and the copy) until destroyed.
// One reader serves one thread at a time.
class DrawingJsonReader {
 public:
  DrawingJsonReader();
  ~DrawingJsonReader();
  DrawingJsonReader(DrawingJsonReader&&) noexcept;
  DrawingJsonReader& operator=(DrawingJsonReader&&) noexcept;

  std::vector<std::shared_ptr<Command>> Read(std::string_view text, std::string_view moduleTag,
                                             const DrawingJson::Limits& limits = {});
  // The same, reading straight from text's own buffer (no copy) when the string has at least
  // simdjson's padding (64 bytes) of spare capacity beyond its end.
  std::vector<std::shared_ptr<Command>> ReadInPlace(const std::string& text,
                                                    std::string_view moduleTag,
                                                    const DrawingJson::Limits& limits = {});

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The text form of one float as the file writes it (see above); throws DrawingFileError for a
// non-finite value.
std::string FormatDrawingFloat(float value);

}  // namespace plimsy
