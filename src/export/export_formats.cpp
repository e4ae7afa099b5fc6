#include "export/export_formats.h"

#include <iterator>

namespace plimsy {

namespace {

// Encoder settings. H.264: x264's "veryfast" preset at constant quality 18; VP9: libvpx's
// real-time mode at speed 8, constant quality 24 (no bit rate). With them a finished 1280 x 800
// drawing comes out near 40 dB of PSNR against its picture (most of what is lost is the halved
// colour resolution of yuv420p, which no quality setting gets back), and a 22-second movie of a
// 100,000-point drawing is made in about a third of its running time on one core. The
// time-lapse's frames change little from one to the next, which keeps the files small. One
// keyframe every five seconds keeps seeking quick.
constexpr ExportOption kH264Options[] = {{"preset", "veryfast"}, {"crf", "18"}};
constexpr ExportOption kVp9Options[] = {
    {"b", "0"}, {"crf", "24"}, {"deadline", "realtime"}, {"cpu-used", "8"}, {"row-mt", "1"}};
// MP4: the index at the front, so a player can start before the whole file is there.
constexpr ExportOption kMp4Muxer[] = {{"movflags", "+faststart"}};
// GIF: looping forever.
constexpr ExportOption kGifMuxer[] = {{"loop", "0"}};
constexpr int kKeyframeSeconds = 5;

// GIF frames last whole hundredths of a second, so 50 frames per second is the most a GIF
// shows. Its palette is learnt from every pixel of the samples; the frames are dithered onto
// it with error diffusion (sierra2_4a), only in the rectangle that changed.
constexpr int kMaxGifFramesPerSecond = 50;

constexpr ExportFormatRow kFormats[] = {
    {.format = ExportFormat::Mp4,
     .extension = ".mp4",
     .codecName = "H.264",
     .pixels = ExportPixels::Yuv420,
     .muxer = "mp4",
     .encoder = "libx264",
     .encoderTitle = "H.264 (libx264)",
     .encoderOptions = kH264Options,
     .muxerOptions = kMp4Muxer,
     .keyframeSeconds = kKeyframeSeconds,
     .evenSize = true},  // x264 takes yuv420p at even sizes only
    {.format = ExportFormat::WebM,
     .extension = ".webm",
     .codecName = "VP9",
     .pixels = ExportPixels::Yuv420,
     .muxer = "webm",
     .encoder = "libvpx-vp9",
     .encoderTitle = "VP9 (libvpx-vp9)",
     .encoderOptions = kVp9Options,
     .keyframeSeconds = kKeyframeSeconds},  // VP9 takes an odd size as it is
    {.format = ExportFormat::Gif,
     .extension = ".gif",
     .codecName = "GIF",
     .pixels = ExportPixels::Palette,
     .muxer = "gif",
     .encoder = "gif",
     .encoderTitle = "GIF",
     .muxerOptions = kGifMuxer,
     .paletteLearn = "stats_mode=full",
     .paletteUse = "dither=sierra2_4a:diff_mode=rectangle",
     .maxFramesPerSecond = kMaxGifFramesPerSecond},
    {.format = ExportFormat::Png,
     .extension = ".png",
     .codecName = "PNG",
     .pixels = ExportPixels::Picture},
};

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace

std::span<const ExportFormatRow> ExportFormats() {
  return kFormats;
}

const ExportFormatRow& ExportFormatRowOf(ExportFormat format) {
  for (const ExportFormatRow& row : kFormats)
    if (row.format == format) return row;
  return kFormats[0];  // every format has its row (the table tests say so)
}

const ExportFormatRow* ExportFormatRowForPath(const std::string& outputPath) {
  size_t slash = outputPath.rfind('/');
  std::string name = Lower(slash == std::string::npos ? outputPath : outputPath.substr(slash + 1));
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return nullptr;
  std::string ext = name.substr(dot);
  for (const ExportFormatRow& row : kFormats)
    if (ext == row.extension) return &row;
  return nullptr;
}

std::optional<ExportFormat> ExportFormatOf(const std::string& outputPath) {
  const ExportFormatRow* row = ExportFormatRowForPath(outputPath);
  if (!row) return std::nullopt;
  return row->format;
}

std::string ExportOutputUsage() {
  std::string text = "OUT";
  for (const ExportFormatRow& row : kFormats) {
    if (&row != &kFormats[0]) text += '|';
    text += row.extension;
  }
  return text;
}

std::string ExportExtensionsInWords() {
  std::string text;
  const size_t n = std::size(kFormats);
  for (size_t i = 0; i < n; ++i) {
    if (i > 0) text += i + 1 == n ? " or " : ", ";
    text += kFormats[i].extension;
  }
  return text;
}

}  // namespace plimsy
