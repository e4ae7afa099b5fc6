// The gallery's worker threads (inside the platform only): listing folders, making thumbnails
// and loading picked pictures, off the frame loop. Post from any thread; jobs run on a worker
// and hand their results back through state they share with the poster, which the main
// thread polls from the frame loop.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace plimsy::platform {

class PictureWorkers {
 public:
  // Urgent jobs (a picked picture, a dropped file) run first, oldest first; then listings,
  // oldest first; then thumbnails, newest first (the page the child looks at now).
  enum class Lane { Urgent, Listing, Thumbnail };

  // Set it to drop a job that has not started yet; a running job is handed it to stop early.
  using CancelFlag = std::shared_ptr<std::atomic<bool>>;
  using Job = std::function<void(const std::atomic<bool>& cancelled)>;

  static PictureWorkers& Instance();

  CancelFlag Post(Lane lane, Job job);
  // Jobs waiting (not running) in all lanes.
  size_t Waiting() const;

  ~PictureWorkers();

 private:
  PictureWorkers() = default;
  struct Queued {
    Job run;
    CancelFlag cancelled;
  };
  void Run();
  bool Next(Queued& job);  // with the lock held

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Queued> lanes_[3];
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace plimsy::platform
