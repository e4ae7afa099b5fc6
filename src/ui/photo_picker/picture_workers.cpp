// The gallery's worker threads (ui/photo_picker/picture_workers.h).
#include "ui/photo_picker/picture_workers.h"

#include <SDL.h>

#include <algorithm>

namespace plimsy::platform {

namespace {
// Two threads: a long listing never holds up the thumbnails, and a two-core machine keeps a
// core for the frame loop most of the time.
constexpr size_t kThreads = 2;
}  // namespace

PictureWorkers& PictureWorkers::Instance() {
  static PictureWorkers workers;
  return workers;
}

PictureWorkers::~PictureWorkers() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    for (auto& lane : lanes_) lane.clear();  // nothing waiting is worth doing at exit
  }
  wake_.notify_all();
  for (std::thread& t : threads_)
    if (t.joinable()) t.join();
}

PictureWorkers::CancelFlag PictureWorkers::Post(Lane lane, Job job) {
  CancelFlag flag = std::make_shared<std::atomic<bool>>(false);
  {
    std::lock_guard lock(mutex_);
    lanes_[static_cast<int>(lane)].push_back({std::move(job), flag});
    if (threads_.size() < kThreads) threads_.emplace_back([this] { Run(); });
  }
  wake_.notify_one();
  return flag;
}

size_t PictureWorkers::Waiting() const {
  std::lock_guard lock(mutex_);
  size_t n = 0;
  for (const auto& lane : lanes_) n += lane.size();
  return n;
}

bool PictureWorkers::Next(Queued& job) {
  for (int i = 0; i < 3; ++i) {
    std::deque<Queued>& lane = lanes_[i];
    while (!lane.empty()) {
      const bool newestFirst = i == static_cast<int>(Lane::Thumbnail);
      Queued candidate = std::move(newestFirst ? lane.back() : lane.front());
      if (newestFirst)
        lane.pop_back();
      else
        lane.pop_front();
      if (candidate.cancelled->load(std::memory_order_relaxed)) continue;
      job = std::move(candidate);
      return true;
    }
  }
  return false;
}

void PictureWorkers::Run() {
  for (;;) {
    Queued job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] {
        return stopping_ || std::any_of(std::begin(lanes_), std::end(lanes_),
                                        [](const std::deque<Queued>& l) { return !l.empty(); });
      });
      if (stopping_) break;
      if (!Next(job)) continue;
    }
    try {
      job.run(*job.cancelled);
    } catch (...) {
      // Jobs report their own failures; this only keeps a stray one from ending the process.
    }
  }
  // The decoders report errors through SDL, which keeps them per thread; SDL frees that only
  // for threads it started itself.
  SDL_TLSCleanup();
}

}  // namespace plimsy::platform
