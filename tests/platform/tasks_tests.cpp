#include "platform/tasks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine.h"
#include "platform/worker.h"
#include "support/test_support.h"

namespace plimsy::platform {
namespace {

using plimsy::testing::LogCapture;

constexpr double kDt = 1.0 / 60.0;

Task<int> Leaf(bool fail) {
  co_await NextFrame();
  if (fail) throw std::runtime_error("leaf broke");
  co_return 7;
}

Task<int> Middle(bool fail) {
  int v = co_await Leaf(fail);
  co_return v + 1;
}

Task<std::string> Top(bool fail) {
  try {
    int v = co_await Middle(fail);
    co_return "value " + std::to_string(v);
  } catch (const std::runtime_error& e) {
    co_return std::string("caught ") + e.what();
  }
}

TEST(Tasks, AnErrorReachesTheAwaitingCallerTwoLevelsUp) {
  HeadlessEngine engine;
  Task<std::string> ok = Top(false);
  Task<std::string> bad = Top(true);
  ok.Start();
  bad.Start();
  EXPECT_FALSE(ok.IsDone());
  engine.Step(kDt);
  ASSERT_TRUE(ok.IsDone());
  ASSERT_TRUE(bad.IsDone());
  EXPECT_EQ(ok.Get(), "value 8");
  EXPECT_EQ(bad.Get(), "caught leaf broke");
}

TEST(Tasks, GetRethrowsTheErrorOfAFinishedRootTask) {
  HeadlessEngine engine;
  Task<int> t = Middle(true);
  t.Start();
  engine.Step(kDt);
  ASSERT_TRUE(t.IsDone());
  EXPECT_THROW(t.Get(), std::runtime_error);
}

TEST(Tasks, TasksAreLazy) {
  int runs = 0;
  auto body = [&]() -> Task<void> {
    ++runs;
    co_return;
  };
  Task<void> t = body();
  EXPECT_EQ(runs, 0);
  t.Start();
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(t.IsDone());
}

TEST(Tasks, AFireAndForgetErrorIsLoggedExactlyOnceWithItsName) {
  HeadlessEngine engine;
  LogCapture log;
  std::vector<std::string> hooked;
  auto previous = SetErrorHook([&](std::string_view line) { hooked.emplace_back(line); });
  auto failing = [](bool sync) -> Task<void> {
    if (!sync) co_await NextFrame();
    throw std::runtime_error("disk on fire");
  };
  FireAndForget(failing(true), "sync job");
  FireAndForget(failing(false), "gallery open");
  EXPECT_EQ(RunningFireAndForgetCount(), 1);
  engine.StepFrames(3);
  SetErrorHook(std::move(previous));
  EXPECT_EQ(log.Count(LogLevel::Error), 2);
  EXPECT_EQ(log.CountContaining("sync job failed: disk on fire"), 1);
  EXPECT_EQ(log.CountContaining("gallery open failed: disk on fire"), 1);
  EXPECT_EQ(hooked.size(), 2u);
  EXPECT_EQ(RunningFireAndForgetCount(), 0);
}

TEST(Tasks, SecondWaitsResumeOnTheFirstFrameAtOrPastTheirDueTime) {
  HeadlessEngine engine;
  constexpr double dt = 1.0 / 64;  // exact in binary, so frame times are exact
  struct Case {
    double seconds;
    int64_t expectedFrame;
  };
  // The waits begin after frame 1 (time 1/64); frame n has time n/64. A zero wait still waits
  // for the next frame.
  std::vector<Case> cases = {{0.0, 2}, {0.01, 2}, {0.125, 9}, {0.5, 33}};
  std::vector<int64_t> resumedAt(cases.size(), -1);
  std::vector<Task<void>> tasks;
  auto waiter = [&](size_t i) -> Task<void> {
    co_await WaitSeconds(cases[i].seconds);
    resumedAt[i] = Engine::Current().FrameCount();
  };
  engine.Step(dt);
  for (size_t i = 0; i < cases.size(); ++i) {
    tasks.push_back(waiter(i));
    tasks.back().Start();
  }
  engine.StepFrames(40, dt);
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(resumedAt[i], cases[i].expectedFrame) << "wait of " << cases[i].seconds << " s";
}

TEST(Tasks, NextFrameAndEndOfFrameResumeAtTheirSteps) {
  HeadlessEngine engine;
  std::vector<std::string> trace;
  auto body = [&]() -> Task<void> {
    co_await NextFrame();
    trace.push_back("next frame " + std::to_string(Engine::Current().FrameCount()) + " step " +
                    std::to_string(Engine::Current().CurrentStep()));
    co_await EndOfFrame();
    trace.push_back("end of frame " + std::to_string(Engine::Current().FrameCount()) + " step " +
                    std::to_string(Engine::Current().CurrentStep()));
    co_await EndOfFrame();  // awaited in step 7: the next frame's step 7
    trace.push_back("end of frame " + std::to_string(Engine::Current().FrameCount()));
  };
  Task<void> t = body();
  t.Start();
  engine.StepFrames(3);
  EXPECT_EQ(trace, (std::vector<std::string>{"next frame 1 step 4", "end of frame 1 step 7",
                                             "end of frame 2"}));
}

TEST(Tasks, AConditionIsTestedExactlyOncePerFrame) {
  HeadlessEngine engine;
  int tests = 0;
  bool flag = false;
  int64_t resumedAt = -1;
  auto body = [&]() -> Task<void> {
    co_await WaitUntil([&] {
      ++tests;
      return flag;
    });
    resumedAt = Engine::Current().FrameCount();
  };
  Task<void> t = body();
  t.Start();  // between frames: the first test comes in the next frame
  EXPECT_EQ(tests, 0);
  engine.StepFrames(5);
  EXPECT_EQ(tests, 5);
  flag = true;
  engine.Step(kDt);
  EXPECT_EQ(tests, 6);
  EXPECT_EQ(resumedAt, 6);
  engine.StepFrames(3);
  EXPECT_EQ(tests, 6);
}

TEST(Tasks, AConditionRegisteredDuringStep4IsFirstTestedNextFrame) {
  HeadlessEngine engine;
  int tests = 0;
  auto body = [&]() -> Task<void> {
    co_await NextFrame();  // resumes in step 4 of frame 1
    co_await WaitUntil([&] {
      ++tests;
      return true;
    });
  };
  Task<void> t = body();
  t.Start();
  engine.Step(kDt);
  EXPECT_EQ(tests, 0);
  EXPECT_FALSE(t.IsDone());
  engine.Step(kDt);
  EXPECT_EQ(tests, 1);
  EXPECT_TRUE(t.IsDone());
}

Task<int> Immediate(int v) {
  co_return v;
}

Task<long> SumOfManySynchronousAwaits(int count) {
  long sum = 0;
  for (int i = 0; i < count; ++i) sum += co_await Immediate(1);
  co_return sum;
}

TEST(Tasks, AMillionSynchronouslyCompletingAwaitsDoNotGrowTheStack) {
  // Under -O0 and ASan a symmetric-transfer chain of this length overflows the stack; the
  // inline completion keeps it flat.
  Task<long> t = SumOfManySynchronousAwaits(1'000'000);
  t.Start();
  ASSERT_TRUE(t.IsDone());
  EXPECT_EQ(t.Get(), 1'000'000);
}

struct Counted {
  static inline int alive = 0;
  Counted() { ++alive; }
  Counted(const Counted&) { ++alive; }
  ~Counted() { --alive; }
};

Task<void> Sleeper(int depth) {
  Counted c;
  if (depth == 0) {
    co_await WaitSeconds(100);
  } else {
    co_await Sleeper(depth - 1);
  }
}

TEST(Tasks, DestroyingATaskDestroysItsChainAndCancelsItsWait) {
  HeadlessEngine engine;
  {
    Task<void> root = Sleeper(3);
    root.Start();
    EXPECT_EQ(Counted::alive, 4);
    EXPECT_EQ(engine.scheduler().PendingWaitCount(), 1u);
  }
  EXPECT_EQ(Counted::alive, 0);
  EXPECT_EQ(engine.scheduler().PendingWaitCount(), 0u);
  engine.StepFrames(2);  // nothing dangling is resumed
}

TEST(Tasks, EngineShutdownEndsWaitingFireAndForgetTasks) {
  {
    HeadlessEngine engine;
    FireAndForget(Sleeper(2), "long sleep");
    EXPECT_EQ(Counted::alive, 3);
  }
  EXPECT_EQ(Counted::alive, 0);
  EXPECT_EQ(RunningFireAndForgetCount(), 0);
}

// An engine made for a moment on the same thread (a drawing re-created off screen) ends only the
// tasks started under it: the window's own tasks wait on and resume.
TEST(Tasks, AnEngineThatEndsLeavesAnotherEnginesFireAndForgetTasksRunning) {
  HeadlessEngine window;
  bool resumed = false;
  auto wait = [](bool* done) -> Task<void> {
    co_await NextFrame();
    *done = true;
  };
  FireAndForget(wait(&resumed), "the window's task");
  {
    HeadlessEngine offscreen;
    FireAndForget(Sleeper(2), "the offscreen engine's task");
    EXPECT_EQ(Counted::alive, 3);
    EXPECT_EQ(RunningFireAndForgetCount(), 2);
  }
  EXPECT_EQ(Counted::alive, 0);
  EXPECT_EQ(RunningFireAndForgetCount(), 1);
  window.Step(1.0 / 60);
  EXPECT_TRUE(resumed);
  EXPECT_EQ(RunningFireAndForgetCount(), 0);
}

Task<int> OnWorker(bool fail, std::thread::id* ranOn) {
  std::function<int()> work = [fail, ranOn] {
    *ranOn = std::this_thread::get_id();
    if (fail) throw std::runtime_error("work broke");
    return 42;
  };
  auto task = RunOnWorkerAsync(std::move(work));
  co_return co_await task;
}

TEST(Tasks, WorkOnTheWorkerThreadResumesOnTheMainThreadWithItsResultOrError) {
  HeadlessEngine engine;
  for (bool fail : {false, true}) {
    std::thread::id ranOn;
    Task<int> t = OnWorker(fail, &ranOn);
    t.Start();
    for (int i = 0; i < 5000 && !t.IsDone(); ++i) {
      engine.Step(kDt);
      if (!t.IsDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(t.IsDone());
    EXPECT_NE(ranOn, std::this_thread::get_id());
    if (fail)
      EXPECT_THROW(t.Get(), std::runtime_error);
    else
      EXPECT_EQ(t.Get(), 42);
  }
}

TEST(Tasks, AwaitingAFrameWaitWithoutAnEngineFails) {
  auto body = []() -> Task<void> { co_await NextFrame(); };
  Task<void> t = body();
  t.Start();
  ASSERT_TRUE(t.IsDone());
  EXPECT_THROW(t.Get(), std::logic_error);
}

}  // namespace
}  // namespace plimsy::platform
