// platform/worker_lanes.h: threads of our own that run jobs off the frame loop, fed through lanes.
// Post, Waiting and WaitIdle: any thread. RunAsync: main thread only (its work runs on a worker).
// Destruction: once nothing posts to the pool any more (a process-wide pool: at process exit).
// Backends: [x] any (std::thread; the thread-exit hook lets a backend free what it keeps per
//           thread, as SDL does for the picture decoders, see platform/images.h)
//
// A pool has one or more lanes and a number of threads; every thread serves every lane of its
// pool. Work that must never wait behind other work gets a pool of its own (the file writes,
// the gallery's drawing of thumbnails): pools never hold each other up.
//   - Order: a free thread takes the next job of the first lane that has one (lane 0 first), so
//     a job of an earlier lane overtakes every job waiting in a later one, never one that has
//     begun. Within a lane jobs start oldest first, or newest first for a lane that says so
//     (the page of thumbnails the child looks at now). With one thread, jobs of a lane run one
//     at a time in that order, each finished before the next begins; with more, jobs start in
//     that order and may run side by side.
//   - Threads start with the first jobs posted (one more per post, up to the pool's number), so
//     a pool that is never used costs nothing.
//   - Cancelling: every job has a flag (Post makes one, or takes the caller's, which may be
//     shared by several jobs). A job whose flag is set before it begins is dropped; a running job
//     is handed the flag, so a long one may stop early. Nothing is ever stopped from outside.
//   - Errors: an exception escaping a posted job ends that job only and is logged as an error
//     (a job that has something to say catches and reports it itself); the lane goes on.
//     RunAsync carries it to the awaiter instead.
//   - Results: a posted job hands its results back through state it shares with the poster,
//     which the main thread reads from the frame loop. RunAsync does that for you: the task
//     resumes in step 4 of the first frame after the work finished (platform/engine.h), with work()'s
//     result or with the exception it threw rethrown at the co_await.
//   - Shutdown: destroying the pool (a process-wide pool is destroyed at process exit) waits
//     for every running job to finish, then either runs every job still queued, in order, before
//     the threads stop (AtExit::FinishQueued: the file writes and the recovery files, so that a
//     write or a removal accepted just before the program closes is never lost), or drops them
//     (AtExit::DropQueued: pictures nobody will look at). Dropped jobs never run, and their
//     RunAsync tasks never resume (there is no frame loop left to resume them anyway).
//   - Each thread calls the pool's onThreadExit hook (if any) on itself after its last job.
//
// As with every task here (platform/tasks.h), build a RunAsync task in its own statement: a capturing
// lambda passed straight inside a co_await expression is what g++ 12 miscompiles.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/tasks.h"

namespace plimsy::platform {

class WorkerLanes {
 public:
  enum class Order { OldestFirst, NewestFirst };
  enum class AtExit { FinishQueued, DropQueued };
  struct Options {
    std::vector<Order> lanes{Order::OldestFirst};  // by priority: lane 0 is served first
    size_t threads = 1;
    AtExit atExit = AtExit::FinishQueued;
    void (*onThreadExit)() = nullptr;  // called on each worker thread as it ends
  };

  using CancelFlag = std::shared_ptr<std::atomic<bool>>;
  using Job = std::function<void(const std::atomic<bool>& cancelled)>;

  explicit WorkerLanes(Options options);
  // See "Shutdown" above; returns once every thread has ended.
  ~WorkerLanes();
  WorkerLanes(const WorkerLanes&) = delete;
  WorkerLanes& operator=(const WorkerLanes&) = delete;

  // Queues job on `lane`, with a new flag (returned) or the caller's.
  CancelFlag Post(size_t lane, Job job);
  void Post(size_t lane, CancelFlag cancelled, Job job);

  // Jobs waiting (not running) in all lanes, cancelled ones not yet dropped included.
  size_t Waiting() const;
  // Blocks until no job is waiting or running, at most `seconds`; true when that happened.
  // For tests and benchmarks (the frame loop never blocks on a pool).
  bool WaitIdle(double seconds) const;

  // Runs work() on `lane` and resumes the awaiting task on the main thread (see "Results").
  // Awaiting it with no engine running throws std::logic_error "<what> needs a running engine",
  // as every frame wait does. Destroying the task does not stop work that has begun: it runs
  // to its end and its result is dropped. Without `cancelled` the work is done even if the task
  // is destroyed before it began. With it, destroying the task before the work is done sets the
  // flag, so work that has not begun is dropped; setting the flag from outside drops it too,
  // and then the task never resumes: do that only when its awaiter goes away as well.
  template <class T>
  Task<T> RunAsync(size_t lane, std::function<T()> work, const char* what,
                   CancelFlag cancelled = nullptr);

 private:
  struct Queued {
    Job run;
    CancelFlag cancelled;
  };
  static void RequireScheduler(const char* what);
  void Serve();
  bool Next(Queued& job);  // with the lock held
  bool Idle() const;       // with the lock held

  const Options options_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  mutable std::condition_variable idle_;
  std::vector<std::deque<Queued>> lanes_;
  size_t running_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

template <class T>
Task<T> WorkerLanes::RunAsync(size_t lane, std::function<T()> work, const char* what,
                              CancelFlag cancelled) {
  RequireScheduler(what);
  struct State {
    std::function<T()> work;
    std::optional<T> value;
    std::exception_ptr error;
    std::atomic<bool> done{false};
  };
  auto state = std::make_shared<State>();
  state->work = std::move(work);
  Job job = [state](const std::atomic<bool>&) {
    try {
      state->value.emplace(state->work());
    } catch (...) {
      state->error = std::current_exception();
    }
    state->work = nullptr;
    state->done.store(true, std::memory_order_release);
  };
  // A task destroyed before its work is done leaves work that has not begun undone.
  struct CancelWhenAbandoned {
    CancelFlag flag;
    std::shared_ptr<State> state;
    ~CancelWhenAbandoned() {
      if (flag && !state->done.load(std::memory_order_acquire)) flag->store(true);
    }
  } guard{cancelled, state};
  if (cancelled)
    Post(lane, std::move(cancelled), std::move(job));
  else
    Post(lane, std::move(job));
  // Built in its own statement: g++ 12 miscompiles a capturing lambda inside co_await.
  ConditionAwaiter finished =
      WaitUntil([state] { return state->done.load(std::memory_order_acquire); });
  co_await finished;
  if (state->error) std::rethrow_exception(state->error);
  co_return std::move(*state->value);
}

}  // namespace plimsy::platform
