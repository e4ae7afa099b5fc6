#include "platform/worker.h"

namespace plimsy::platform {
namespace detail {

WorkerLanes& Worker() {
  static WorkerLanes worker(WorkerLanes::Options{});
  return worker;
}

void RunOnWorker(std::function<void()> job) {
  Worker().Post(0, [work = std::move(job)](const std::atomic<bool>&) { work(); });
}

}  // namespace detail
}  // namespace plimsy::platform
