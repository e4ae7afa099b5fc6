/*
 * Runs jobs one at a time, in arrival order, on a single thread that the first job starts.
 * RunOnWorker passes each job to one static Worker, where Enqueue and Run share a queue guarded by
 * a mutex. At program exit the destructor wakes the thread, lets it empty the queue and joins it.
 */
#include "os/worker.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace plimsy::platform {
namespace {

class Worker {
 public:
  static Worker& Instance() {
    static Worker worker;
    return worker;
  }
  ~Worker() {
    {
      std::lock_guard lock(mutex_);
      // Set under the mutex, so Run cannot miss it between testing its condition and going to
      // sleep.
      stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  void Enqueue(std::function<void()> job) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(job));
      if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    }
    wake_.notify_one();
  }

 private:
  Worker() = default;
  void Run() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping, and nothing left to do
        job = std::move(queue_.front());
        queue_.pop_front();
      }
      // Called without the lock, so a slow job does not block Enqueue. An exception leaving job
      // would end the process.
      job();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace

namespace detail {
void RunOnWorker(std::function<void()> job) {
  Worker::Instance().Enqueue(std::move(job));
}
void RequireScheduler(const char* what) {
  if (!Scheduler::Current()) throw std::logic_error(std::string(what) + " needs a running engine");
}
}  // namespace detail

}  // namespace plimsy::platform
