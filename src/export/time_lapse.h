// export/time_lapse.h: the frames of a drawing being made. The drawing's commands are replayed
// through the recorder's animated replay onto the replay brushes of an OffscreenDrawing, on a
// page cleared of its strokes, and the recorder's pacing is driven by a MovieTimeline: one engine
// frame per movie frame, each passing as many pacing points as the timeline gives it. The replay
// waits at a gate of its own between them and goes on before the frame begins, so the brushes
// submit everything drawn so far in that frame's update and the frame shows it. The replay paces
// every command (speedMultiplier 1, the finest grain of the recorder's pacing), so time is
// shared evenly among the drawn commands and undone strokes take none.
//
// Frame 0 is the page before any stroke (colour and picture as the drawing has them); the last
// drawing frame is the finished drawing. Runs on the OffscreenDrawing's thread.
#pragma once

#include <atomic>
#include <coroutine>
#include <cstdint>
#include <string>

#include "export/movie_timeline.h"
#include "export/offscreen_drawing.h"
#include "platform/images.h"
#include "platform/tasks.h"

namespace plimsy {

class TimeLapse {
 public:
  // frameSeconds: the engine's frame time (one movie frame).
  TimeLapse(OffscreenDrawing& drawing, const std::string& drawingPath, MovieTimeline timeline,
            double frameSeconds);
  ~TimeLapse();  // ends a replay still running and gives the recorder its own pacing back
  TimeLapse(const TimeLapse&) = delete;
  TimeLapse& operator=(const TimeLapse&) = delete;

  // Draws the next drawing frame into `out`. False when there is none left, the replay failed
  // ("cannot read PATH: what", as opening says), the picture cannot be read or `cancel` was set
  // (error "stopped").
  bool NextFrame(platform::Image& out, std::string& error, const std::atomic<bool>* cancel);
  int64_t FramesDone() const { return frame_; }
  int64_t PacingPoints() const { return points_; }

  // Seconds spent so far: in the frame's rendering and read-back, and in the rest of the
  // frames (the replay onto the brushes, their meshes, the scene's updates).
  double RenderSeconds() const { return renderSeconds_; }
  double ReplaySeconds() const { return stepSeconds_ - renderSeconds_; }

 private:
  // The wait at each pacing point: passes at once while the frame allows more, else suspends
  // at the gate until Advance.
  platform::Task<void> Pace();
  struct Gate {
    TimeLapse* lapse;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) noexcept {
      lapse->waiter_ = h;
      lapse->waiting_ = true;
    }
    void await_resume() const noexcept { lapse->waiting_ = false; }
  };
  // Lets the replay go on (between frames) when it waits at the gate and may pass.
  void Advance();
  bool Begin(std::string& error, const std::atomic<bool>* cancel);
  void Step();  // one engine frame, timed
  bool ReplayFailed(std::string& error);
  bool Capture(platform::Image& out, std::string& error);

  OffscreenDrawing& drawing_;
  std::string path_;
  MovieTimeline timeline_;
  double dt_;
  int savedSpeedMultiplier_;
  platform::Task<void> replay_;
  bool started_ = false;
  std::coroutine_handle<> waiter_;  // the replay, waiting at the gate
  bool waiting_ = false;
  int64_t points_ = 0, passed_ = 0, allowed_ = 0;
  int64_t frame_ = 0;
  uint64_t passBefore_ = 0, passAfter_ = 0;
  double renderStart_ = 0;
  double renderSeconds_ = 0, stepSeconds_ = 0;
};

}  // namespace plimsy
