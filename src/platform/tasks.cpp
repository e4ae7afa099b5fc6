#include "platform/tasks.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/log.h"

namespace plimsy::platform {

// ---- Fire and forget ----------------------------------------------------------------------

namespace {

// A self-destroying coroutine that owns one fire-and-forget task. Its frame registers itself so
// that engine shutdown can destroy what is still waiting.
struct Detached {
  struct promise_type {
    promise_type();
    ~promise_type();
    Detached get_return_object() noexcept { return {}; }
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { std::terminate(); }
  };
};

// Each frame with the scheduler that was current when it started: an engine that goes away
// ends only what was started under it (an offscreen engine made for a moment on the main
// thread leaves the window's tasks alone).
std::unordered_map<void*, const Scheduler*>& DetachedFrames() {
  thread_local std::unordered_map<void*, const Scheduler*> frames;  // each thread its own
  return frames;
}

Detached::promise_type::promise_type() {
  DetachedFrames().emplace(std::coroutine_handle<promise_type>::from_promise(*this).address(),
                           Scheduler::Current());
}
Detached::promise_type::~promise_type() {
  DetachedFrames().erase(std::coroutine_handle<promise_type>::from_promise(*this).address());
}

Detached RunDetached(Task<void> task, std::string name) {
  try {
    co_await task;
  } catch (const std::exception& e) {
    LogError(name + " failed: " + e.what());
  } catch (...) {
    LogError(name + " failed: unknown error");
  }
}

}  // namespace

Task<void> CompletedTask() {
  co_return;
}

void FireAndForget(Task<void> task, std::string name) {
  if (!task.Valid()) return;
  RunDetached(std::move(task), std::move(name));
}

void CancelAllFireAndForget() {
  // Destroying a frame removes it from the set; copy first.
  while (!DetachedFrames().empty()) {
    void* address = DetachedFrames().begin()->first;
    std::coroutine_handle<>::from_address(address).destroy();
  }
}

void CancelFireAndForgetOf(const Scheduler& scheduler) {
  for (;;) {
    auto& frames = DetachedFrames();
    auto it = std::find_if(frames.begin(), frames.end(),
                           [&](const auto& f) { return f.second == &scheduler; });
    if (it == frames.end()) return;
    // Destroying a frame may end others (and remove them): look again from the start.
    std::coroutine_handle<>::from_address(it->first).destroy();
  }
}

int RunningFireAndForgetCount() {
  return static_cast<int>(DetachedFrames().size());
}

// ---- Scheduler ----------------------------------------------------------------------------

namespace {
enum class WaitKind { Seconds, NextFrame, EndOfFrame, Condition };

struct Wait {
  WaitKind kind;
  std::coroutine_handle<> handle;
  int64_t frame;   // frame in which the wait began
  uint64_t epoch;  // step in which it began (see State::epoch)
  double due = 0;  // seconds waits
  std::function<bool()>* condition = nullptr;
};

thread_local Scheduler* g_current = nullptr;  // the current engine's, per thread
}  // namespace

struct Scheduler::State {
  std::unordered_map<uint64_t, Wait> waits;
  std::vector<uint64_t> order;  // registration order of the ids still in `waits` (lazily pruned)
  std::vector<std::pair<uint64_t, std::function<void()>>> pollers;
  uint64_t nextId = 1;
  int64_t frame = 0;
  double time = 0;
  // Bumped at the start of steps 4 and 7, so that a wait registered while a step runs is
  // never resumed by that same step.
  uint64_t epoch = 0;

  uint64_t Add(Wait w) {
    uint64_t id = nextId++;
    w.frame = frame;
    w.epoch = epoch;
    waits.emplace(id, w);
    order.push_back(id);
    return id;
  }

  // Runs one pass over the waits that match `eligible`, in registration order.
  template <class F>
  void Pass(F eligible) {
    std::vector<uint64_t> batch;
    batch.swap(order);
    std::vector<uint64_t> kept;
    kept.reserve(batch.size());
    for (size_t i = 0; i < batch.size(); ++i) {
      uint64_t id = batch[i];
      auto it = waits.find(id);
      if (it == waits.end()) continue;  // cancelled or already resumed
      if (!eligible(it->second)) {
        kept.push_back(id);
        continue;
      }
      std::coroutine_handle<> h = it->second.handle;
      waits.erase(it);
      // Waits registered while resuming go to `order`; keep the untouched rest of the batch
      // ahead of them.
      h.resume();
    }
    // Rebuild: the kept ids first (older), then anything registered during the pass.
    kept.insert(kept.end(), order.begin(), order.end());
    order.swap(kept);
  }
};

Scheduler::Scheduler() : state_(std::make_shared<State>()) {
  if (!g_current) g_current = this;
}

Scheduler::~Scheduler() {
  if (g_current == this) g_current = nullptr;
}

Scheduler* Scheduler::Current() {
  return g_current;
}
void Scheduler::MakeCurrent() {
  g_current = this;
}

void Scheduler::BeginFrame(int64_t frame, double time) {
  state_->frame = frame;
  state_->time = time;
}

void Scheduler::RunStep4() {
  State& s = *state_;
  uint64_t step = ++s.epoch;
  // Conditions first, each tested exactly once.
  s.Pass([&](const Wait& w) {
    if (w.kind != WaitKind::Condition || w.epoch >= step) return false;
    return (*w.condition)();
  });
  // Then the seconds and next-frame waits that began in an earlier frame.
  s.Pass([&](const Wait& w) {
    if (w.frame >= s.frame) return false;
    if (w.kind == WaitKind::NextFrame) return true;
    return w.kind == WaitKind::Seconds && s.time >= w.due;
  });
  // Then the pollers (HTTP transfers resume their awaiting tasks from here).
  auto pollers = s.pollers;
  for (auto& [id, poll] : pollers) {
    bool stillThere = false;
    for (auto& p : s.pollers) stillThere |= p.first == id;
    if (stillThere) poll();
  }
}

void Scheduler::RunEndOfFrame() {
  State& s = *state_;
  uint64_t step = ++s.epoch;
  s.Pass([&](const Wait& w) { return w.kind == WaitKind::EndOfFrame && w.epoch < step; });
}

uint64_t Scheduler::AddFramePoller(std::function<void()> poller) {
  uint64_t id = state_->nextId++;
  state_->pollers.emplace_back(id, std::move(poller));
  return id;
}

void Scheduler::RemoveFramePoller(uint64_t id) {
  std::erase_if(state_->pollers, [id](auto& p) { return p.first == id; });
}

size_t Scheduler::PendingWaitCount() const {
  return state_->waits.size();
}

uint64_t Scheduler::AddSecondsWait(std::coroutine_handle<> h, double seconds) {
  Wait w{WaitKind::Seconds, h, 0, 0};
  w.due = state_->time + seconds;
  return state_->Add(w);
}
uint64_t Scheduler::AddNextFrameWait(std::coroutine_handle<> h) {
  return state_->Add(Wait{WaitKind::NextFrame, h, 0, 0});
}
uint64_t Scheduler::AddEndOfFrameWait(std::coroutine_handle<> h) {
  return state_->Add(Wait{WaitKind::EndOfFrame, h, 0, 0});
}
uint64_t Scheduler::AddConditionWait(std::coroutine_handle<> h, std::function<bool()>* condition) {
  Wait w{WaitKind::Condition, h, 0, 0};
  w.condition = condition;
  return state_->Add(w);
}

std::weak_ptr<void> Scheduler::Liveness() const {
  return state_;
}

// ---- Awaiters -------------------------------------------------------------------------------

namespace {
Scheduler& RequireScheduler() {
  Scheduler* s = Scheduler::Current();
  if (!s) throw std::logic_error("a frame wait needs a running engine");
  return *s;
}
}  // namespace

detail::SchedulerWait::~SchedulerWait() {
  if (id_ == 0) return;
  if (auto alive = scheduler_.lock()) {
    static_cast<Scheduler::State*>(alive.get())->waits.erase(id_);
  }
}

void SecondsAwaiter::await_suspend(std::coroutine_handle<> h) {
  Scheduler& s = RequireScheduler();
  Registered(s.AddSecondsWait(h, seconds_), s.Liveness());
}
void NextFrameAwaiter::await_suspend(std::coroutine_handle<> h) {
  Scheduler& s = RequireScheduler();
  Registered(s.AddNextFrameWait(h), s.Liveness());
}
void EndOfFrameAwaiter::await_suspend(std::coroutine_handle<> h) {
  Scheduler& s = RequireScheduler();
  Registered(s.AddEndOfFrameWait(h), s.Liveness());
}
void ConditionAwaiter::await_suspend(std::coroutine_handle<> h) {
  Scheduler& s = RequireScheduler();
  Registered(s.AddConditionWait(h, &condition_), s.Liveness());
}

}  // namespace plimsy::platform
