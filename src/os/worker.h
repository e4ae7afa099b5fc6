// os/worker.h: work done off the main thread and awaited from it (reading a large
// drawing file, for example, so that no frame waits for it).
// RunOnWorkerAsync: main thread only; the work itself runs on the worker thread.
// Backends: [x] any (a thread of our own, started on first use, jobs one at a time in order)
//
// co_await RunOnWorkerAsync(work) runs work() on the worker thread and resumes the awaiting task
// in step 4 of the first frame after it finished (os/engine.h), with work()'s result, or
// with the exception it threw rethrown. work must touch nothing that the main thread may use
// meanwhile (no engine, scene, log or shared generator). Destroying the task does not stop work
// that has started: it runs to its end and its result is dropped. Awaiting with no engine
// running throws std::logic_error, as every frame wait does.
// As with every task here (os/tasks.h), build it in its own statement: a capturing lambda
// passed straight inside a co_await expression is what g++ 12 miscompiles.
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "os/tasks.h"

namespace plimsy::platform {

namespace detail {
// Runs job on the worker thread (jobs in the order they were handed in).
void RunOnWorker(std::function<void()> job);
void RequireScheduler(const char* what);
}  // namespace detail

template <class T>
Task<T> RunOnWorkerAsync(std::function<T()> work) {
  detail::RequireScheduler("RunOnWorkerAsync");
  struct State {
    std::function<T()> work;
    std::optional<T> value;
    std::exception_ptr error;
    std::atomic<bool> done{false};
  };
  auto state = std::make_shared<State>();
  state->work = std::move(work);
  std::function<void()> job = [state] {
    try {
      state->value.emplace(state->work());
    } catch (...) {
      state->error = std::current_exception();
    }
    state->work = nullptr;
    state->done.store(true, std::memory_order_release);
  };
  detail::RunOnWorker(std::move(job));
  ConditionAwaiter finished =
      WaitUntil([state] { return state->done.load(std::memory_order_acquire); });
  co_await finished;
  if (state->error) std::rethrow_exception(state->error);
  co_return std::move(*state->value);
}

}  // namespace plimsy::platform
