// Worker pools and their lanes (platform/worker_lanes.h).
#include "platform/worker_lanes.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>

#include "platform/log.h"

namespace plimsy::platform {

WorkerLanes::WorkerLanes(Options options)
    : options_(std::move(options)), lanes_(std::max<size_t>(options_.lanes.size(), 1)) {}

WorkerLanes::~WorkerLanes() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    if (options_.atExit == AtExit::DropQueued)
      for (auto& lane : lanes_) lane.clear();
  }
  wake_.notify_all();
  for (std::thread& t : threads_)
    if (t.joinable()) t.join();
}

WorkerLanes::CancelFlag WorkerLanes::Post(size_t lane, Job job) {
  CancelFlag flag = std::make_shared<std::atomic<bool>>(false);
  Post(lane, flag, std::move(job));
  return flag;
}

void WorkerLanes::Post(size_t lane, CancelFlag cancelled, Job job) {
  if (lane >= lanes_.size()) throw std::out_of_range("WorkerLanes::Post: no such lane");
  if (!cancelled) cancelled = std::make_shared<std::atomic<bool>>(false);
  {
    std::lock_guard lock(mutex_);
    lanes_[lane].push_back({std::move(job), std::move(cancelled)});
    if (threads_.size() < std::max<size_t>(options_.threads, 1))
      threads_.emplace_back([this] { Serve(); });
  }
  // Every thread serves every lane, so any one of them will do.
  wake_.notify_one();
}

size_t WorkerLanes::Waiting() const {
  std::lock_guard lock(mutex_);
  size_t n = 0;
  for (const auto& lane : lanes_) n += lane.size();
  return n;
}

bool WorkerLanes::Idle() const {
  return running_ == 0 && std::all_of(lanes_.begin(), lanes_.end(),
                                      [](const std::deque<Queued>& l) { return l.empty(); });
}

bool WorkerLanes::WaitIdle(double seconds) const {
  std::unique_lock lock(mutex_);
  return idle_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return Idle(); });
}

bool WorkerLanes::Next(Queued& job) {
  for (size_t i = 0; i < lanes_.size(); ++i) {
    std::deque<Queued>& lane = lanes_[i];
    const bool newestFirst = i < options_.lanes.size() && options_.lanes[i] == Order::NewestFirst;
    while (!lane.empty()) {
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

void WorkerLanes::Serve() {
  for (;;) {
    Queued job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] {
        return stopping_ || std::any_of(lanes_.begin(), lanes_.end(),
                                        [](const std::deque<Queued>& l) { return !l.empty(); });
      });
      // Stopping: what is queued is still run unless the pool drops it at exit (then the lanes
      // were cleared and this finds nothing).
      if (!Next(job)) {
        if (Idle()) idle_.notify_all();  // only cancelled jobs were left
        if (stopping_) break;
        continue;
      }
      ++running_;
    }
    try {
      job.run(*job.cancelled);
    } catch (const std::exception& e) {
      // A job reports its own failures; a stray one ends the job, not the process, and is
      // not lost.
      LogError(std::string("A worker job failed: ") + e.what());
    } catch (...) {
      LogError("A worker job failed with an unknown error");
    }
    job = {};  // what the job holds goes before the pool counts it done
    {
      std::lock_guard lock(mutex_);
      --running_;
      if (Idle()) idle_.notify_all();
    }
  }
  if (options_.onThreadExit) options_.onThreadExit();
}

void WorkerLanes::RequireScheduler(const char* what) {
  if (!Scheduler::Current()) throw std::logic_error(std::string(what) + " needs a running engine");
}

}  // namespace plimsy::platform
