// export/drawing_export.h: time-lapse movies and pictures of a drawing, at any size.
//
// The format comes from the output's extension (any case), one row of export/export_formats.h:
//   .mp4   H.264, yuv420p, index at the front;   .webm  VP9;
//   .gif   an animated GIF on one learnt palette, dithered, looping forever;
//   .png   the finished picture alone, byte for byte what `plimsy render` writes.
// A movie shows the drawing being made in `durationSeconds` (the strokes in their order, at
// the recorder's replay pace scaled to fit), then the finished picture for `holdSeconds`: it
// lasts duration + hold, at `framesPerSecond`. Frame 0 is the empty page, the last frames the
// finished drawing. The frames come from the same scene and software renderer as
// `plimsy render`, and are streamed to the encoder one by one.
//
// The output is written to a temporary file in the same folder and renamed over OUT only when
// it is complete: a failure, a full disk or a cancel leaves no output file (and an existing one
// as it was).
//
// For the application's buttons: ExportDrawing blocks, so call it on a worker thread (it runs
// its own headless engine there; each thread has its own current engine, so the window's frame
// loop goes on). The progress callback is called on that thread; the cancel flag may be set
// from any thread and is honoured within a frame.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "export/export_formats.h"

namespace plimsy {

struct ExportSettings {
  std::string drawingPath;  // the drawing file (.json)
  std::string outputPath;   // the movie or picture to write; its extension says the format
  int width = 1280, height = 800;
  int framesPerSecond = 30;
  double durationSeconds = 20;  // the drawing being made
  double holdSeconds = 2;       // the finished picture at the end
  int threads = 0;              // encoder threads; 0: the processors this process may use
};

// Limits of the settings (CheckExportSettings refuses anything outside them).
inline constexpr int kMaxExportLongSide = 7680, kMaxExportShortSide = 4320;
inline constexpr int kMaxExportFramesPerSecond = 120;  // a format's row may allow fewer
inline constexpr double kMaxExportDurationSeconds = 600, kMaxExportHoldSeconds = 60;

// Why a picture or movie of width x height cannot be made (outside 1 x 1 to 7680 x 4320, either
// way round: beyond that one frame alone would take more memory than a family's computer has to
// spare), or an empty string. `plimsy render` and `plimsy export` share it.
std::string CheckPictureSize(int width, int height);

// Checks the settings and adjusts what the format's row needs (export/export_formats.h): an odd
// size is rounded up to even for MP4, a GIF above 50 frames per second is made at 50. Each
// adjustment adds one line to `notes`. Returns what is wrong (the settings cannot be used), or an
// empty string.
std::string CheckExportSettings(ExportSettings& settings, std::vector<std::string>* notes);

struct ExportProgress {
  int64_t done = 0, total = 0;  // frames (a GIF's palette samples count too)
  double secondsElapsed = 0;
  double secondsLeft = -1;  // -1 until it can be told
};

struct ExportTimes {
  double replaySeconds = 0;     // the replay onto the brushes and the scene's frames
  double renderingSeconds = 0;  // rendering the frames and reading them back
  double encodingSeconds = 0;   // conversion, encoding and writing
};

struct ExportResult {
  enum class Outcome { Written, Failed, Cancelled } outcome = Outcome::Failed;
  std::string error;  // Failed: one line that says what went wrong
  int64_t frames = 0;
  ExportTimes times;
};

using ExportProgressCallback = std::function<void(const ExportProgress&)>;

// Writes the movie or picture. Settings that CheckExportSettings refuses fail at once.
ExportResult ExportDrawing(ExportSettings settings, const ExportProgressCallback& progress = {},
                           const std::atomic<bool>* cancel = nullptr);

}  // namespace plimsy
