// export/export_formats.h: every format an export can write, one row each: its extension, its
// container and codec, the pixels the codec takes, the encoder's and the file's settings, and
// the rules its size and frame rate follow. Everything that depends on the format reads this
// table: the extension check and its message (CheckExportSettings), the command line's list of
// formats (main/options.h), the encoder (export/movie_encoder.h) and the picture or movie path
// of an export (export/drawing_export.h). A new format is one row here and its tests.
// Constant data, any thread.
#pragma once

#include <optional>
#include <span>
#include <string>

namespace plimsy {

enum class ExportFormat { Mp4, WebM, Gif, Png };

// What the codec is handed, and so which path the frames take to it.
enum class ExportPixels {
  Yuv420,   // yuv420p, BT.709 limited range (export/yuv420_converter.h); halved colour planes
  Palette,  // 8-bit palette for the whole movie, learnt from sample frames first (palettegen),
            // then every frame mapped onto it (paletteuse)
  Picture,  // no movie: the finished picture alone, the PNG `plimsy render` writes
};

// One FFmpeg option, "name" = "value".
struct ExportOption {
  const char* name;
  const char* value;
};

struct ExportFormatRow {
  ExportFormat format;
  const char* extension;  // lower case with its dot; the output's extension in any case matches
  const char* codecName;  // in the lines the user reads: "H.264 needs an even size", "a GIF ..."
  ExportPixels pixels;

  // Movies only (null or empty for the picture).
  const char* muxer = nullptr;         // FFmpeg's container
  const char* encoder = nullptr;       // FFmpeg's encoder, by name
  const char* encoderTitle = nullptr;  // in error lines: "this FFmpeg has no H.264 (libx264) ..."
  std::span<const ExportOption> encoderOptions = {};
  std::span<const ExportOption> muxerOptions = {};
  int keyframeSeconds = 0;             // one keyframe every so many seconds; 0: the encoder's
  const char* paletteLearn = nullptr;  // Palette: palettegen's options
  const char* paletteUse = nullptr;    // Palette: paletteuse's options

  // Rules: an odd width or height is rounded up to even (with a note), and a frame rate above
  // the maximum is lowered to it (with a note; 0: no maximum below the export's own).
  bool evenSize = false;
  int maxFramesPerSecond = 0;

  bool IsMovie() const { return pixels != ExportPixels::Picture; }
};

// The table, in the order the formats are listed to the user.
std::span<const ExportFormatRow> ExportFormats();
const ExportFormatRow& ExportFormatRowOf(ExportFormat format);

// The row for an output path by its extension (any case), if it is one of the table's.
const ExportFormatRow* ExportFormatRowForPath(const std::string& outputPath);
std::optional<ExportFormat> ExportFormatOf(const std::string& outputPath);

// The extensions as the command line's usage shows them: "OUT.mp4|.webm|.gif|.png".
std::string ExportOutputUsage();
// The extensions as a sentence: ".mp4, .webm, .gif or .png".
std::string ExportExtensionsInWords();

}  // namespace plimsy
