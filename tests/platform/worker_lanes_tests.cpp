#include "platform/worker_lanes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/engine.h"
#include "platform/log.h"
#include "support/test_support.h"

namespace plimsy::platform {
namespace {

using Order = WorkerLanes::Order;
using AtExit = WorkerLanes::AtExit;

constexpr double kDt = 1.0 / 60.0;
// A bound for the waits below, so that a broken pool fails the test instead of hanging it;
// nothing here depends on how long anything takes.
constexpr double kPatience = 60;

// Holds worker threads until opened: each job of Hold() keeps its thread until Open().
// Declared after the pool it holds, so that it opens (and sees every held job leave) before
// the pool is destroyed.
class Gate {
 public:
  ~Gate() {
    Open();
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return held_ == 0; });
  }
  WorkerLanes::Job Hold() {
    return [this](const std::atomic<bool>&) {
      std::unique_lock lock(mutex_);
      ++held_;
      changed_.notify_all();
      changed_.wait(lock, [this] { return open_; });
      --held_;
      changed_.notify_all();
    };
  }
  void WaitHeld(int n) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return held_ == n; });
  }
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int held_ = 0;
  bool open_ = false;
};

// What the jobs did, in the order they did it (any thread).
class Record {
 public:
  WorkerLanes::Job Add(std::string what) {
    return [this, what](const std::atomic<bool>&) {
      std::lock_guard lock(mutex_);
      done_.push_back(what);
    };
  }
  std::vector<std::string> Done() {
    std::lock_guard lock(mutex_);
    return done_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> done_;
};

TEST(WorkerLanes, AFreeThreadTakesTheFirstLanesJobInThatLanesOrder) {
  struct Post {
    size_t lane;
    std::string name;
  };
  struct Case {
    const char* what;
    std::vector<Order> lanes;
    std::vector<Post> posts;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"oldest first", {Order::OldestFirst}, {{0, "a"}, {0, "b"}, {0, "c"}}, {"a", "b", "c"}},
      {"newest first", {Order::NewestFirst}, {{0, "a"}, {0, "b"}, {0, "c"}}, {"c", "b", "a"}},
      {"an earlier lane overtakes what waits in a later one",
       {Order::OldestFirst, Order::OldestFirst},
       {{1, "late 1"}, {0, "early 1"}, {1, "late 2"}, {0, "early 2"}},
       {"early 1", "early 2", "late 1", "late 2"}},
      {"the picker's lanes: urgent, listings, thumbnails newest first",
       {Order::OldestFirst, Order::OldestFirst, Order::NewestFirst},
       {{2, "thumb 1"}, {1, "list 1"}, {2, "thumb 2"}, {0, "pick"}, {1, "list 2"}, {2, "thumb 3"}},
       {"pick", "list 1", "list 2", "thumb 3", "thumb 2", "thumb 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorkerLanes::Options options;
    options.lanes = c.lanes;
    WorkerLanes pool(options);
    Record record;
    Gate gate;
    // The one thread is busy with a job of the last lane: everything below waits behind it,
    // whatever its lane (a job that has begun is never overtaken).
    pool.Post(c.lanes.size() - 1, gate.Hold());
    gate.WaitHeld(1);
    for (const Post& p : c.posts) pool.Post(p.lane, record.Add(p.name));
    EXPECT_EQ(pool.Waiting(), c.posts.size());
    gate.Open();
    ASSERT_TRUE(pool.WaitIdle(kPatience));
    EXPECT_EQ(record.Done(), c.expected);
    EXPECT_EQ(pool.Waiting(), 0u);
  }
}

TEST(WorkerLanes, ACancelledJobIsDroppedAndARunningOneIsHandedItsFlag) {
  WorkerLanes pool(WorkerLanes::Options{});
  Record record;
  std::atomic<bool> started{false};
  std::atomic<bool> sawCancel{false};
  // Runs until it is cancelled: a long job stopping early.
  WorkerLanes::CancelFlag running = pool.Post(0, [&](const std::atomic<bool>& cancelled) {
    started.store(true);
    started.notify_all();
    cancelled.wait(false);
    sawCancel.store(cancelled.load());
  });
  started.wait(false);
  WorkerLanes::CancelFlag dropped = pool.Post(0, record.Add("dropped"));
  // One flag may stand for several jobs (all the jobs of one engine, say).
  auto shared = std::make_shared<std::atomic<bool>>(false);
  pool.Post(0, shared, record.Add("shared 1"));
  pool.Post(0, record.Add("kept"));
  pool.Post(0, shared, record.Add("shared 2"));
  dropped->store(true);
  shared->store(true);
  EXPECT_EQ(pool.Waiting(), 4u);  // cancelled jobs wait until a thread drops them
  running->store(true);
  running->notify_all();
  ASSERT_TRUE(pool.WaitIdle(kPatience));
  EXPECT_TRUE(sawCancel.load());
  EXPECT_EQ(record.Done(), std::vector<std::string>{"kept"});
}

TEST(WorkerLanes, AJobThatThrowsEndsAloneIsLoggedAndTheLaneGoesOn) {
  plimsy::testing::LogCapture log;
  WorkerLanes pool(WorkerLanes::Options{});
  Record record;
  pool.Post(0, record.Add("before"));
  pool.Post(0, [](const std::atomic<bool>&) { throw std::runtime_error("broken job"); });
  pool.Post(0, record.Add("after"));
  ASSERT_TRUE(pool.WaitIdle(kPatience));
  EXPECT_EQ(record.Done(), (std::vector<std::string>{"before", "after"}));
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
  EXPECT_NE(log.lines()[0].text.find("broken job"), std::string::npos);
}

TEST(WorkerLanes, DestroyingThePoolFinishesOrDropsWhatIsQueued) {
  struct Case {
    AtExit atExit;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {AtExit::FinishQueued, {"running", "queued 1", "queued 2", "queued 3"}},
      {AtExit::DropQueued, {"running"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.atExit == AtExit::FinishQueued ? "finish queued" : "drop queued");
    Record record;
    Gate gate;
    WorkerLanes::Options options;
    options.atExit = c.atExit;
    auto pool = std::make_unique<WorkerLanes>(options);
    pool->Post(0, [&, hold = gate.Hold()](const std::atomic<bool>& cancelled) {
      hold(cancelled);
      record.Add("running")(cancelled);
    });
    gate.WaitHeld(1);
    for (const char* name : {"queued 1", "queued 2", "queued 3"}) pool->Post(0, record.Add(name));
    WorkerLanes* raw = pool.get();
    std::atomic<bool> destroying{false};
    std::thread destroyer([&] {
      destroying.store(true);
      destroying.notify_all();
      pool.reset();
    });
    destroying.wait(false);
    if (c.atExit == AtExit::DropQueued) {
      // The queued jobs go as the destruction begins, before the running one is let go.
      while (raw->Waiting() != 0) std::this_thread::yield();
    }
    gate.Open();
    destroyer.join();
    // The destructor returned: every thread has ended, and with them every job.
    EXPECT_EQ(record.Done(), c.expected);
  }
}

// The thread-exit hook is a plain function: what it saw goes into globals.
std::mutex hookMutex;
std::multiset<std::thread::id> hookThreads;
void RecordThreadExit() {
  std::lock_guard lock(hookMutex);
  hookThreads.insert(std::this_thread::get_id());
}

TEST(WorkerLanes, ThreadsStartWithTheFirstPostsAndEachCallsTheExitHookAsItEnds) {
  {
    std::lock_guard lock(hookMutex);
    hookThreads.clear();
  }
  WorkerLanes::Options options;
  options.threads = 2;
  options.onThreadExit = RecordThreadExit;
  { WorkerLanes unused(options); }
  {
    std::lock_guard lock(hookMutex);
    EXPECT_TRUE(hookThreads.empty()) << "a pool never posted to started a thread";
  }
  std::multiset<std::thread::id> jobThreads;
  {
    WorkerLanes pool(options);
    // Two jobs that each wait for the other: they finish only when two threads run them.
    std::mutex mutex;
    std::condition_variable both;
    int arrived = 0;
    for (int i = 0; i < 2; ++i) {
      pool.Post(0, [&](const std::atomic<bool>&) {
        std::unique_lock lock(mutex);
        jobThreads.insert(std::this_thread::get_id());
        ++arrived;
        both.notify_all();
        both.wait(lock, [&] { return arrived == 2; });
      });
    }
    ASSERT_TRUE(pool.WaitIdle(kPatience));
  }
  std::lock_guard lock(hookMutex);
  EXPECT_EQ(hookThreads, jobThreads);
  EXPECT_EQ(std::set<std::thread::id>(jobThreads.begin(), jobThreads.end()).size(), 2u);
  EXPECT_EQ(hookThreads.count(std::this_thread::get_id()), 0u);
}

Task<int> Compute(WorkerLanes& pool, bool fail, std::thread::id* ranOn) {
  std::function<int()> work = [fail, ranOn] {
    *ranOn = std::this_thread::get_id();
    if (fail) throw std::runtime_error("work broke");
    return 42;
  };
  auto running = pool.RunAsync(0, std::move(work), "Compute");
  int value = co_await running;
  co_return value;
}

TEST(WorkerLanes, RunAsyncResumesOnTheMainThreadInAFrameWithTheResultOrTheError) {
  HeadlessEngine engine;
  WorkerLanes pool(WorkerLanes::Options{});
  for (bool fail : {false, true}) {
    SCOPED_TRACE(fail ? "the work throws" : "the work returns");
    std::thread::id ranOn;
    Task<int> task = Compute(pool, fail, &ranOn);
    task.Start();
    ASSERT_TRUE(pool.WaitIdle(kPatience));
    // The work is over, but the task goes on only in the frame loop.
    EXPECT_FALSE(task.IsDone());
    engine.Step(kDt);
    ASSERT_TRUE(task.IsDone());
    EXPECT_NE(ranOn, std::this_thread::get_id());
    if (fail) {
      EXPECT_THROW(task.Get(), std::runtime_error);
    } else {
      EXPECT_EQ(task.Get(), 42);
    }
  }
}

TEST(WorkerLanes, RunAsyncWithoutAnEngineFailsAndRunsNothing) {
  WorkerLanes pool(WorkerLanes::Options{});
  std::thread::id ranOn;
  Task<int> task = Compute(pool, false, &ranOn);
  task.Start();
  ASSERT_TRUE(task.IsDone());
  try {
    (void)task.Get();
    ADD_FAILURE() << "no error";
  } catch (const std::logic_error& e) {
    EXPECT_EQ(std::string(e.what()), "Compute needs a running engine");
  }
  EXPECT_EQ(pool.Waiting(), 0u);
  EXPECT_EQ(ranOn, std::thread::id());
}

TEST(WorkerLanes, ADestroyedRunAsyncTaskDropsWorkNotBegunOnlyWhenItHasAFlag) {
  HeadlessEngine engine;
  struct Case {
    bool withFlag;
    bool begun;  // the work had begun when the task was destroyed
    bool ran;
  };
  const Case cases[] = {{false, false, true}, {true, false, false}, {true, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.withFlag ? "with a flag, " : "without a flag, ") +
                 (c.begun ? "begun" : "not begun"));
    WorkerLanes pool(WorkerLanes::Options{});
    Gate gate;
    std::atomic<bool> ran{false};
    if (!c.begun) {
      pool.Post(0, gate.Hold());
      gate.WaitHeld(1);
    }
    WorkerLanes::Job hold = gate.Hold();
    std::function<int()> work = [&ran, &c, hold] {
      if (c.begun) hold(std::atomic<bool>(false));
      ran.store(true);
      return 1;
    };
    WorkerLanes::CancelFlag flag =
        c.withFlag ? std::make_shared<std::atomic<bool>>(false) : nullptr;
    {
      Task<int> task = pool.RunAsync(0, std::move(work), "Work", flag);
      task.Start();
      gate.WaitHeld(1);
    }
    if (flag) {
      EXPECT_TRUE(flag->load());
    }
    gate.Open();
    ASSERT_TRUE(pool.WaitIdle(kPatience));
    EXPECT_EQ(ran.load(), c.ran);
    engine.Step(kDt);  // nothing is left to resume
  }
}

}  // namespace
}  // namespace plimsy::platform
