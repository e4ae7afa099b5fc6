// export/movie_timeline.h: which part of a drawing each frame of its time-lapse shows.
//
// The movie is `drawingFrames` frames of the drawing being made, then `holdFrames` frames of the
// finished picture. Time in the drawing part follows the recorder's pacing: an animated replay
// waits the same short time at every pacing point, so the pacing points are spread evenly over
// the drawing frames. Frame 0 shows the empty page (no pacing point passed yet), the last
// drawing frame the finished drawing (all of them passed).
#pragma once

#include <cstdint>

namespace plimsy {

struct MovieTimeline {
  int64_t drawingFrames = 2;  // at least 2: the empty page and the finished drawing
  int64_t holdFrames = 0;

  int64_t TotalFrames() const { return drawingFrames + holdFrames; }

  // How many of `points` pacing points have passed when drawing frame `frame` is shown.
  int64_t PointsPassedBy(int64_t frame, int64_t points) const {
    if (frame <= 0) return 0;
    if (frame >= drawingFrames - 1) return points;
    return frame * points / (drawingFrames - 1);
  }
};

}  // namespace plimsy
