// export/movie_encoder.h: encodes RGBA frames of one size into a movie file with FFmpeg's
// libraries (the only place in the program that uses them), as the format's row says
// (export/export_formats.h: container, encoder and its options, pixels):
//   Yuv420   RGBA converted to yuv420p, BT.709 limited range (MP4: H.264; WebM: VP9);
//   Palette  one palette for the whole movie, learnt first from sample frames (palettegen), then
//            every frame mapped onto it (paletteuse) (GIF, looping forever).
// Frames are streamed: nothing of the movie is kept beyond what the encoder needs in hand.
// Any thread, one encoder per thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "export/export_formats.h"
#include "platform/images.h"

namespace plimsy {

struct MovieEncoderSettings {
  ExportFormat format = ExportFormat::Mp4;  // a movie's row
  int width = 1280, height = 800;  // as CheckExportSettings leaves them for the format
  int framesPerSecond = 30;
  int threads = 1;  // encoder threads
};

class MovieEncoder {
 public:
  // The encoder, made and opened; null with `error` set when this FFmpeg lacks it or refuses the
  // settings.
  static std::unique_ptr<MovieEncoder> Create(const MovieEncoderSettings& settings,
                                              std::string& error);
  virtual ~MovieEncoder() = default;

  // Palette formats: the palette is learnt from sample frames before Open. Others need none.
  virtual bool NeedsPalette() const { return false; }
  virtual bool AddPaletteSample(const platform::Image& frame, std::string& error);
  virtual bool FinishPalette(std::string& error);

  // Starts the file at `path` (any existing file there is replaced; the path is always taken as
  // a file, never as another kind of address).
  virtual bool Open(const std::string& path, std::string& error) = 0;
  // The next frame, width x height RGBA (alpha is ignored).
  virtual bool AddFrame(const platform::Image& frame, std::string& error) = 0;
  // The last frame added, once more (a held picture costs no conversion).
  virtual bool RepeatFrame(std::string& error) = 0;
  // Flushes the encoder and completes the file. A failed write (a full disk) fails here or at
  // the frame it happened in; the file is then incomplete and the caller removes it.
  virtual bool Finish(std::string& error) = 0;

  int64_t FramesWritten() const { return framesWritten_; }

 protected:
  int64_t framesWritten_ = 0;
};

}  // namespace plimsy
