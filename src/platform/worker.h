// platform/worker.h: work done off the main thread and awaited from it (reading a large
// drawing file, for example, so that no frame waits for it).
// RunOnWorkerAsync: main thread only; the work itself runs on the worker thread.
// Backends: [x] any (one lane of platform/worker_lanes.h with one thread of our own, started on first
//           use, jobs one at a time in order)
//
// co_await RunOnWorkerAsync(work) runs work() on the worker thread and resumes the awaiting task
// in step 4 of the first frame after it finished (platform/engine.h), with work()'s result, or
// with the exception it threw rethrown. work must touch nothing that the main thread may use
// meanwhile (no engine, scene, log or shared generator). Destroying the task does not stop work
// that has started: it runs to its end and its result is dropped. Awaiting with no engine
// running throws std::logic_error, as every frame wait does.
// At process exit the worker finishes every job still queued before it stops, so work handed
// to it just before the program closes (the recovery file's removal) is not lost.
// As with every task here (platform/tasks.h), build it in its own statement: a capturing lambda
// passed straight inside a co_await expression is what g++ 12 miscompiles.
#pragma once

#include <functional>
#include <utility>

#include "platform/tasks.h"
#include "platform/worker_lanes.h"

namespace plimsy::platform {

namespace detail {
// The process-wide worker: one thread, one lane, queued jobs finished at exit.
WorkerLanes& Worker();
// Runs job on the worker thread (jobs in the order they were handed in).
void RunOnWorker(std::function<void()> job);
}  // namespace detail

template <class T>
Task<T> RunOnWorkerAsync(std::function<T()> work) {
  return detail::Worker().RunAsync<T>(0, std::move(work), "RunOnWorkerAsync");
}

}  // namespace plimsy::platform
