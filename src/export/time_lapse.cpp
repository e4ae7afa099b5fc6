#include "export/time_lapse.h"

#include <chrono>
#include <climits>
#include <limits>
#include <utility>

#include "platform/camera.h"
#include "recording/commands_recorder.h"

namespace plimsy {

namespace {
double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// A board that draws nothing, for counting what a replay would do.
class NothingDrawn final : public ReplayBoard {
 public:
  platform::Task<void> ReplayPageCommandAsync(std::shared_ptr<PageCommand>, bool) override {
    co_return;
  }
  void ReplayStrokeCommand(const std::shared_ptr<StrokeCommand>&, bool, bool) override {}
  void ReplayProccessPointCommand(ProccessPointCommand&) override {}
};

platform::Task<void> Count(int64_t* count) {
  ++*count;
  co_return;
}

// The pacing points of an animated replay of the recorder's list: the recorder's own loop run
// on a board that draws nothing, every pacing point passing at once, so the count follows the
// loop's rules for what it skips exactly. Nothing in the loop waits then, so it is done here.
int64_t CountPacingPoints(CommandsRecorder& recorder) {
  NothingDrawn board;
  int64_t count = 0;
  ReplayBoard* drawing = std::exchange(recorder.replayBoard, &board);
  auto pacing = std::exchange(recorder.pacingWait, [&count] { return Count(&count); });
  auto run = recorder.StartReplayAsync(false);
  run.Start();
  recorder.replayBoard = drawing;
  recorder.pacingWait = std::move(pacing);
  return run.IsDone() ? count : 0;
}
}  // namespace

TimeLapse::TimeLapse(OffscreenDrawing& drawing, const std::string& drawingPath,
                     MovieTimeline timeline, double frameSeconds)
    : drawing_(drawing), path_(drawingPath), timeline_(timeline), dt_(frameSeconds) {
  CommandsRecorder& recorder = *drawing_.scene().recorder;
  savedSpeedMultiplier_ = recorder.speedMultiplier;
  recorder.speedMultiplier = 1;
  recorder.pacingWait = [this] { return Pace(); };
  // The rendering of a frame runs from the first render pass to the end of the step (the
  // software renderer draws what was queued when the backend flushes after the passes).
  platform::Engine& engine = drawing_.engine();
  passBefore_ = engine.AddRenderPass(
      INT_MIN, [this](const platform::RenderContext&) { renderStart_ = Now(); });
}

TimeLapse::~TimeLapse() {
  waiter_ = {};
  replay_ = {};  // destroys the replay loop where it waits
  CommandsRecorder& recorder = *drawing_.scene().recorder;
  recorder.pacingWait = nullptr;
  recorder.speedMultiplier = savedSpeedMultiplier_;
  drawing_.engine().RemoveRenderPass(passBefore_);
}

platform::Task<void> TimeLapse::Pace() {
  if (passed_ >= allowed_) co_await Gate{this};
  ++passed_;
}

void TimeLapse::Advance() {
  if (waiter_ && passed_ < allowed_) std::exchange(waiter_, {}).resume();
}

void TimeLapse::Step() {
  double start = Now();
  renderStart_ = -1;
  drawing_.engine().Step(dt_);
  double end = Now();
  stepSeconds_ += end - start;
  if (renderStart_ >= 0) renderSeconds_ += end - renderStart_;
}

bool TimeLapse::ReplayFailed(std::string& error) {
  if (!replay_.Valid() || !replay_.IsDone()) return false;
  try {
    replay_.Get();
  } catch (const DrawingFileError& e) {
    error = "cannot read " + QuotedPath(path_) + ": " + DrawingFileErrorDetail(e.what(), path_);
    return true;
  } catch (const std::exception& e) {
    error = "cannot re-create " + QuotedPath(path_) + ": " + e.what();
    return true;
  }
  return false;
}

bool TimeLapse::Capture(platform::Image& out, std::string& error) {
  double start = Now();
  bool ok = drawing_.engine().mainCamera().CaptureScreen(out);
  renderSeconds_ += Now() - start;
  stepSeconds_ += Now() - start;
  if (!ok) error = "cannot read back the picture";
  return ok;
}

bool TimeLapse::Begin(std::string& error, const std::atomic<bool>* cancel) {
  DrawingScene& scene = drawing_.scene();
  platform::HeadlessEngine& engine = drawing_.engine();
  // A clean page: the strokes of the re-created drawing go, the page stays as opening made it
  // (the list's page command, replayed first, sets it again; a list without one keeps it).
  scene.factory->DisposeNonReplayDrawers();
  scene.factory->DisposeReplayDrawers();
  scene.recorder->SetRecordedCommands(drawing_.commands());
  points_ = CountPacingPoints(*scene.recorder);
  const auto& list = drawing_.commands().CapturedCommands();
  if (!list.empty() && dynamic_cast<const PageCommand*>(list.front().get())) {
    // The page command comes first: replay it (colour, picture) up to the first pacing point.
    replay_ = scene.recorder->StartReplayAsync(false);
    replay_.Start();
    started_ = true;
    double start = Now();
    bool reached = StepUntil(
        engine, [&] { return waiting_ || replay_.IsDone(); }, dt_, cancel);
    stepSeconds_ += Now() - start;
    if (!reached) {
      error = cancel && cancel->load() ? "stopped" : "cannot re-create " + QuotedPath(path_);
      return false;
    }
    if (ReplayFailed(error)) return false;
  }
  Step();
  return true;
}

bool TimeLapse::NextFrame(platform::Image& out, std::string& error,
                          const std::atomic<bool>* cancel) {
  if (frame_ >= timeline_.drawingFrames) {
    error = "no frames left";
    return false;
  }
  if (cancel && cancel->load()) {
    error = "stopped";
    return false;
  }
  if (frame_ == 0) {
    if (!Begin(error, cancel)) return false;
  } else {
    if (!started_) {
      replay_ = drawing_.scene().recorder->StartReplayAsync(false);
      replay_.Start();
      started_ = true;
    }
    const bool last = frame_ == timeline_.drawingFrames - 1;
    // The last frame lets everything pass, whatever the count said.
    allowed_ =
        last ? std::numeric_limits<int64_t>::max() : timeline_.PointsPassedBy(frame_, points_);
    double start = Now();
    Advance();
    stepSeconds_ += Now() - start;
    Step();
    if (last && !replay_.IsDone()) {
      // A picture still loading held the replay up: the last frame is the finished drawing.
      start = Now();
      bool done = StepUntil(
          drawing_.engine(),
          [&] {
            Advance();
            return replay_.IsDone();
          },
          dt_, cancel);
      stepSeconds_ += Now() - start;
      if (!done) {
        error = cancel && cancel->load() ? "stopped" : "cannot re-create " + QuotedPath(path_);
        return false;
      }
      Step();
    }
    if (ReplayFailed(error)) return false;
  }
  if (!Capture(out, error)) return false;
  ++frame_;
  return true;
}

}  // namespace plimsy
