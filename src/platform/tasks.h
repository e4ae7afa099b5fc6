// platform/tasks.h: asynchronous operations on the main thread, as C++20 coroutines.
// Main thread only. Backends: [x] engine frame loop (sdl and headless alike)
//
// Task<T> is lazy (nothing runs until it is awaited or started), move-only and [[nodiscard]].
// Its promise holds the value or the exception: an exception thrown inside a task reaches the
// awaiting caller at its co_await, through any number of levels. Destroying a task destroys its
// whole chain (the frames of everything it awaits), and cancels the wait it was suspended in.
//
// A child that completes without suspending runs inline inside the parent's co_await (no
// symmetric transfer), so a loop of a million synchronously completing awaits does not grow the
// stack in any build (g++ 12 only turns symmetric transfer into a tail call at -O2).
//
// Awaitables, resumed by the engine's frame loop at the steps numbered in platform/engine.h:
//   co_await WaitSeconds(s)   step 4 of the first frame, after the one it began in, whose frame
//                             time is at least the start time + s (never in the frame it began)
//   co_await NextFrame()      step 4 of the next frame
//   co_await EndOfFrame()     step 7 of this frame (or of the next one when awaited in step 7)
//   co_await WaitUntil(f)     step 4 of the first frame in which f() holds; f is tested exactly
//                             once per frame, the first time in the frame the wait began unless it
//                             began in step 4 or later
//
// g++ 12 pitfall: do not write co_await F(Aggregate{...}) or pass a capturing lambda as a
// std::function argument inside a co_await expression; build the task in its own statement
// first (auto t = F(args); co_await std::move(t);) or use named variables.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace plimsy::platform {

template <class T = void>
class Task;

namespace detail {

struct PromiseBase {
  std::coroutine_handle<> continuation;
  std::exception_ptr error;
  bool started = false;
  bool parentSuspended = false;
  bool done = false;

  std::suspend_always initial_suspend() noexcept { return {}; }

  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    template <class P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> self) noexcept {
      PromiseBase& p = self.promise();
      p.done = true;
      // Asynchronous completion: hand control to the parent that is suspended on us. A
      // synchronous completion returns into the parent's await_suspend instead.
      if (p.parentSuspended && p.continuation) return p.continuation;
      return std::noop_coroutine();
    }
    void await_resume() noexcept {}
  };
  FinalAwaiter final_suspend() noexcept { return {}; }
  void unhandled_exception() noexcept { error = std::current_exception(); }
};

template <class T>
struct Promise : PromiseBase {
  std::optional<T> value;
  Task<T> get_return_object() noexcept;
  template <class U>
  void return_value(U&& v) {
    value.emplace(std::forward<U>(v));
  }
};

template <>
struct Promise<void> : PromiseBase {
  Task<void> get_return_object() noexcept;
  void return_void() noexcept {}
};

}  // namespace detail

template <class T>
class [[nodiscard]] Task {
 public:
  using promise_type = detail::Promise<T>;
  using Handle = std::coroutine_handle<promise_type>;

  Task() = default;
  explicit Task(Handle h) noexcept : handle_(h) {}
  Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() { Reset(); }

  bool Valid() const noexcept { return static_cast<bool>(handle_); }
  bool IsDone() const noexcept { return handle_ && handle_.promise().done; }

  // Starts a task that nobody awaits (tests and the fire-and-forget runner). It runs until its
  // first suspension; the frame loop resumes it from there.
  void Start() {
    if (!handle_) throw std::logic_error("Task::Start on an empty task");
    if (handle_.promise().started) throw std::logic_error("Task::Start on a started task");
    handle_.promise().started = true;
    handle_.resume();
  }

  // The result of a finished task; rethrows its exception.
  T Get() {
    if (!IsDone()) throw std::logic_error("Task::Get before the task finished");
    return TakeResult();
  }

  // Awaiting a task starts it inside the awaiting coroutine.
  bool await_ready() const noexcept { return !handle_ || handle_.promise().done; }
  bool await_suspend(std::coroutine_handle<> parent) {
    promise_type& p = handle_.promise();
    if (p.started) throw std::logic_error("a started task cannot be awaited");
    p.started = true;
    p.continuation = parent;
    handle_.resume();
    if (p.done) return false;  // completed synchronously: continue the parent inline
    p.parentSuspended = true;
    return true;
  }
  T await_resume() {
    if (!handle_) throw std::logic_error("awaiting an empty task");
    return TakeResult();
  }

 private:
  T TakeResult() {
    promise_type& p = handle_.promise();
    if (p.error) std::rethrow_exception(p.error);
    if constexpr (std::is_void_v<T>) {
      return;
    } else {
      return std::move(*p.value);
    }
  }
  void Reset() noexcept {
    if (handle_) handle_.destroy();
    handle_ = {};
  }

  Handle handle_;
};

namespace detail {
template <class T>
Task<T> Promise<T>::get_return_object() noexcept {
  return Task<T>(std::coroutine_handle<Promise<T>>::from_promise(*this));
}
inline Task<void> Promise<void>::get_return_object() noexcept {
  return Task<void>(std::coroutine_handle<Promise<void>>::from_promise(*this));
}
}  // namespace detail

// A task that completes at once with a value, for functions that sometimes need not wait.
template <class T>
Task<T> FromResult(T value) {
  co_return value;
}
Task<void> CompletedTask();

// Starts a task that nobody awaits. An exception escaping it is logged at error level as
// "<name> failed: <what>" (once) and so reaches the error hook that crash reporting uses;
// nothing is silently lost. The task lives until it completes or the engine shuts down.
void FireAndForget(Task<void> task, std::string name);
template <class T>
void FireAndForget(Task<T> task, std::string name) {
  auto wrap = [](Task<T> t) -> Task<void> { (void)co_await t; };
  FireAndForget(wrap(std::move(task)), std::move(name));
}
// Destroys every fire-and-forget task of this thread still running (tests).
void CancelAllFireAndForget();
class Scheduler;
// Destroys the fire-and-forget tasks started while `scheduler` was current (its engine's
// shutdown); those of other engines on the same thread go on.
void CancelFireAndForgetOf(const Scheduler& scheduler);
int RunningFireAndForgetCount();

// ---- Awaitables -------------------------------------------------------------------------

class Scheduler;

namespace detail {
// Shared part of the frame-loop awaitables: registers with the current scheduler when it
// suspends and cancels the registration if its coroutine is destroyed before it resumed.
class SchedulerWait {
 public:
  SchedulerWait() = default;
  SchedulerWait(SchedulerWait&& o) noexcept
      : id_(std::exchange(o.id_, 0)), scheduler_(std::move(o.scheduler_)) {}
  SchedulerWait(const SchedulerWait&) = delete;
  ~SchedulerWait();

 protected:
  void Registered(uint64_t id, std::weak_ptr<void> scheduler) {
    id_ = id;
    scheduler_ = std::move(scheduler);
  }

 private:
  uint64_t id_ = 0;
  std::weak_ptr<void> scheduler_;
};
}  // namespace detail

class SecondsAwaiter : public detail::SchedulerWait {
 public:
  explicit SecondsAwaiter(double seconds) : seconds_(seconds) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h);
  void await_resume() const noexcept {}

 private:
  double seconds_;
};

class NextFrameAwaiter : public detail::SchedulerWait {
 public:
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h);
  void await_resume() const noexcept {}
};

class EndOfFrameAwaiter : public detail::SchedulerWait {
 public:
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h);
  void await_resume() const noexcept {}
};

class ConditionAwaiter : public detail::SchedulerWait {
 public:
  explicit ConditionAwaiter(std::function<bool()> condition) : condition_(std::move(condition)) {}
  ConditionAwaiter(ConditionAwaiter&&) = default;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h);
  void await_resume() const noexcept {}

 private:
  std::function<bool()> condition_;
};

inline SecondsAwaiter WaitSeconds(double seconds) {
  return SecondsAwaiter(seconds);
}
inline NextFrameAwaiter NextFrame() {
  return {};
}
inline EndOfFrameAwaiter EndOfFrame() {
  return {};
}
inline ConditionAwaiter WaitUntil(std::function<bool()> condition) {
  return ConditionAwaiter(std::move(condition));
}

// The scheduler behind the awaitables. The engine owns one and drives it from its frame loop;
// awaiting with no engine running throws std::logic_error.
class Scheduler {
 public:
  Scheduler();
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  static Scheduler* Current();
  void MakeCurrent();

  // Frame steps (platform/engine.h numbers them).
  void BeginFrame(int64_t frame, double time);  // step 2: the frame's number and time
  void RunStep4();                              // conditions, second and next-frame waits, pollers
  void RunEndOfFrame();                         // step 7

  // A function called once per frame at the end of step 4 (HTTP transfers). Returns an id.
  uint64_t AddFramePoller(std::function<void()> poller);
  void RemoveFramePoller(uint64_t id);

  size_t PendingWaitCount() const;

  // Registration, used by the awaitables.
  uint64_t AddSecondsWait(std::coroutine_handle<> h, double seconds);
  uint64_t AddNextFrameWait(std::coroutine_handle<> h);
  uint64_t AddEndOfFrameWait(std::coroutine_handle<> h);
  uint64_t AddConditionWait(std::coroutine_handle<> h, std::function<bool()>* condition);
  std::weak_ptr<void> Liveness() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace plimsy::platform
