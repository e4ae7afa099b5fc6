#include "export/drawing_export.h"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

#include "export/movie_encoder.h"
#include "export/movie_timeline.h"
#include "export/offscreen_drawing.h"
#include "export/output_file.h"
#include "export/time_lapse.h"

namespace plimsy {

namespace {

double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// How many frames of the drawing part a GIF's palette is learnt from (spread evenly over it).
constexpr int64_t kPaletteSampleFrames = 24;
constexpr int kMaxEncoderThreads = 16;

int ProcessorsAvailable() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

// Counts frames and reports progress, with the time left once it can be told.
class ProgressMeter {
 public:
  ProgressMeter(int64_t total, const ExportProgressCallback& callback)
      : callback_(callback), start_(Now()) {
    progress_.total = total;
  }
  void Frame() {
    ++progress_.done;
    if (!callback_) return;
    progress_.secondsElapsed = Now() - start_;
    if (progress_.done >= 3)
      progress_.secondsLeft = progress_.secondsElapsed / static_cast<double>(progress_.done) *
                              static_cast<double>(progress_.total - progress_.done);
    callback_(progress_);
  }
  int64_t Done() const { return progress_.done; }

 private:
  const ExportProgressCallback& callback_;
  ExportProgress progress_;
  double start_;
};

// One export from start to end; each step fails with the line to show.
class Export {
 public:
  Export(const ExportSettings& s, const ExportFormatRow& format,
         const ExportProgressCallback& progress, const std::atomic<bool>* cancel)
      : s_(s), format_(format), progress_(progress), cancel_(cancel) {}

  ExportResult Run() {
    if (Cancelled()) return Stopped();
    std::string problem = OutputPathProblem(s_.outputPath, s_.drawingPath);
    if (!problem.empty()) return Failed(CannotWrite(problem));
    double start = Now();
    drawing_ = OffscreenDrawing::Open(s_.drawingPath, s_.width, s_.height, error_, cancel_);
    result_.times.replaySeconds += Now() - start;
    if (!drawing_) return Cancelled() ? Stopped() : Failed(error_);
    if (Cancelled()) return Stopped();
    if (!format_.IsMovie()) return Picture();
    return Movie();
  }

 private:
  ExportResult Picture() {
    double start = Now();
    std::vector<uint8_t> png = drawing_->PicturePng();
    result_.times.renderingSeconds += Now() - start;
    if (png.empty()) return Failed("cannot read back the picture");
    start = Now();
    std::string why;
    auto out = OutputFile::Create(s_.outputPath, why);
    if (!out || !out->Write(png, why) || !out->Commit(why)) return Failed(CannotWrite(why));
    result_.times.encodingSeconds += Now() - start;
    result_.frames = 1;
    return Written();
  }

  ExportResult Movie() {
    MovieTimeline timeline;
    timeline.drawingFrames = std::llround(s_.durationSeconds * s_.framesPerSecond);
    timeline.holdFrames = std::llround(s_.holdSeconds * s_.framesPerSecond);
    const double dt = 1.0 / s_.framesPerSecond;

    MovieEncoderSettings es;
    es.format = format_.format;
    es.width = s_.width;
    es.height = s_.height;
    es.framesPerSecond = s_.framesPerSecond;
    es.threads = s_.threads > 0 ? s_.threads : std::min(ProcessorsAvailable(), kMaxEncoderThreads);
    std::string why;
    if (!Encode([&] { return (encoder_ = MovieEncoder::Create(es, why)) != nullptr; }))
      return Failed(CannotWrite(why));
    output_ = OutputFile::Create(s_.outputPath, why);  // an unwritable folder fails here, early
    if (!output_) return Failed(CannotWrite(why));

    // A GIF's palette is learnt first, from frames spread over the drawing, the finished
    // picture counted in the share of the movie it is held.
    MovieTimeline samples{std::min(timeline.drawingFrames, kPaletteSampleFrames), 0};
    const bool palette = encoder_->NeedsPalette();
    ProgressMeter meter((palette ? samples.drawingFrames : 0) + timeline.TotalFrames(), progress_);
    platform::Image frame;
    if (palette) {
      const int64_t finishedSamples =
          timeline.holdFrames == 0
              ? 0
              : std::max<int64_t>(
                    1, samples.drawingFrames * timeline.holdFrames / timeline.drawingFrames);
      TimeLapse lapse(*drawing_, s_.drawingPath, samples, dt);
      while (lapse.FramesDone() < samples.drawingFrames) {
        if (!lapse.NextFrame(frame, error_, cancel_))
          return Cancelled() ? Stopped() : Failed(error_);
        bool last = lapse.FramesDone() == samples.drawingFrames;
        for (int64_t i = 0; i < (last ? 1 + finishedSamples : 1); ++i)
          if (!Encode([&] { return encoder_->AddPaletteSample(frame, why); }))
            return Failed(CannotWrite(why));
        meter.Frame();
      }
      AddTimes(lapse);
      if (!Encode([&] { return encoder_->FinishPalette(why); })) return Failed(CannotWrite(why));
    }

    if (!Encode([&] { return encoder_->Open(output_->TemporaryPath(), why); }))
      return Failed(CannotWrite(why));
    {
      TimeLapse lapse(*drawing_, s_.drawingPath, timeline, dt);
      while (lapse.FramesDone() < timeline.drawingFrames) {
        if (!lapse.NextFrame(frame, error_, cancel_))
          return Cancelled() ? Stopped() : Failed(error_);
        if (!Encode([&] { return encoder_->AddFrame(frame, why); }))
          return Failed(CannotWrite(why));
        meter.Frame();
      }
      AddTimes(lapse);
    }
    for (int64_t i = 0; i < timeline.holdFrames; ++i) {
      if (Cancelled()) return Stopped();
      if (!Encode([&] { return encoder_->RepeatFrame(why); })) return Failed(CannotWrite(why));
      meter.Frame();
    }
    if (Cancelled()) return Stopped();
    if (!Encode([&] { return encoder_->Finish(why) && output_->Commit(why); }))
      return Failed(CannotWrite(why));
    result_.frames = encoder_->FramesWritten();
    return Written();
  }

  template <class F>
  bool Encode(F step) {
    double start = Now();
    bool ok = step();
    result_.times.encodingSeconds += Now() - start;
    return ok;
  }
  // Adds what a finished time-lapse spent.
  void AddTimes(const TimeLapse& lapse) {
    result_.times.replaySeconds += lapse.ReplaySeconds();
    result_.times.renderingSeconds += lapse.RenderSeconds();
  }

  bool Cancelled() const { return cancel_ && cancel_->load(); }
  std::string CannotWrite(const std::string& why) const {
    return "cannot write " + QuotedPath(s_.outputPath) + ": " + why;
  }
  ExportResult Failed(std::string line) {
    Discard();
    result_.outcome = ExportResult::Outcome::Failed;
    result_.error = std::move(line);
    return result_;
  }
  ExportResult Stopped() {
    Discard();
    result_.outcome = ExportResult::Outcome::Cancelled;
    result_.error = "stopped";
    return result_;
  }
  ExportResult Written() {
    result_.outcome = ExportResult::Outcome::Written;
    return result_;
  }
  // The encoder's file is closed before its temporary file is removed.
  void Discard() {
    encoder_.reset();
    output_.reset();
  }

  const ExportSettings& s_;
  const ExportFormatRow& format_;
  const ExportProgressCallback& progress_;
  const std::atomic<bool>* cancel_;
  std::unique_ptr<OffscreenDrawing> drawing_;
  std::unique_ptr<MovieEncoder> encoder_;
  std::unique_ptr<OutputFile> output_;
  std::string error_;
  ExportResult result_;
};

}  // namespace

std::string CheckPictureSize(int width, int height) {
  int longSide = std::max(width, height), shortSide = std::min(width, height);
  if (shortSide < 1 || longSide > kMaxExportLongSide || shortSide > kMaxExportShortSide)
    return "the size must be from 1 x 1 to 7680 x 4320 (either way round)";
  return {};
}

std::string CheckExportSettings(ExportSettings& s, std::vector<std::string>* notes) {
  if (s.drawingPath.empty()) return "no drawing file";
  const ExportFormatRow* format = ExportFormatRowForPath(s.outputPath);
  if (!format) return "the output must end in " + ExportExtensionsInWords();
  if (std::string size = CheckPictureSize(s.width, s.height); !size.empty()) return size;
  if (s.framesPerSecond < 1 || s.framesPerSecond > kMaxExportFramesPerSecond)
    return "the frame rate must be from 1 to 120 frames per second";
  if (!std::isfinite(s.durationSeconds) || s.durationSeconds <= 0 ||
      s.durationSeconds > kMaxExportDurationSeconds)
    return "the duration must be more than 0 and at most 600 seconds";
  if (!std::isfinite(s.holdSeconds) || s.holdSeconds < 0 || s.holdSeconds > kMaxExportHoldSeconds)
    return "the hold must be from 0 to 60 seconds";
  if (s.threads < 0) return "the number of encoder threads cannot be negative";
  if (!format->IsMovie()) return {};

  if (format->maxFramesPerSecond > 0 && s.framesPerSecond > format->maxFramesPerSecond) {
    s.framesPerSecond = format->maxFramesPerSecond;
    const std::string fps = std::to_string(format->maxFramesPerSecond);
    if (notes)
      notes->push_back(std::string("a ") + format->codecName + " shows at most " + fps +
                       " frames per second: it is made at " + fps);
  }
  if (std::llround(s.durationSeconds * s.framesPerSecond) < 2)
    return "the duration must last at least two frames (the empty page and the drawing)";
  if (format->evenSize && (s.width % 2 || s.height % 2)) {
    s.width += s.width % 2;
    s.height += s.height % 2;
    if (notes)
      notes->push_back(std::string(format->codecName) + " needs an even size: the movie is " +
                       std::to_string(s.width) + " x " + std::to_string(s.height));
  }
  return {};
}

ExportResult ExportDrawing(ExportSettings settings, const ExportProgressCallback& progress,
                           const std::atomic<bool>* cancel) {
  std::string problem = CheckExportSettings(settings, nullptr);
  if (!problem.empty()) {
    ExportResult r;
    r.error = problem;
    return r;
  }
  Export run(settings, *ExportFormatRowForPath(settings.outputPath), progress, cancel);
  return run.Run();
}

}  // namespace plimsy
