// The gallery's worker threads (inside the platform only): listing folders, making thumbnails
// and loading picked pictures, off the frame loop. A pool of platform/worker_lanes.h with two threads
// and three lanes. Post from any thread; jobs run on a worker and hand their results back
// through state they share with the poster, which the main thread polls from the frame loop.
// At exit the jobs still waiting are dropped (nobody will look at their pictures); running ones
// finish, and each thread frees what the decoders kept for it as it ends.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>

#include "platform/worker_lanes.h"

namespace plimsy::platform {

class PictureWorkers {
 public:
  // Urgent jobs (a picked picture, a dropped file) run first, oldest first; then listings,
  // oldest first; then thumbnails, newest first (the page the child looks at now).
  enum class Lane { Urgent, Listing, Thumbnail };

  // Set it to drop a job that has not started yet; a running job is handed it to stop early.
  using CancelFlag = WorkerLanes::CancelFlag;
  using Job = WorkerLanes::Job;

  static PictureWorkers& Instance();

  CancelFlag Post(Lane lane, Job job);
  // Jobs waiting (not running) in all lanes.
  size_t Waiting() const;
  // The pool itself, for work awaited as a task (WorkerLanes::RunAsync on a Lane).
  WorkerLanes& Pool() { return pool_; }

 private:
  PictureWorkers();
  WorkerLanes pool_;
};

}  // namespace plimsy::platform
