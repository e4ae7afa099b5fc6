#include "recording/commands_recorder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine.h"
#include "util/ids.h"

namespace plimsy {
namespace {

// Records what the replay loop asks of the board, with the frame it asked in.
class FakeBoard : public ReplayBoard {
 public:
  struct Call {
    std::string what;
    int32_t id;
    int64_t frame;
  };
  std::vector<Call> calls;
  std::string failOnBrush;

  platform::Task<void> ReplayPageCommandAsync(std::shared_ptr<PageCommand> page,
                                              bool dispose) override {
    calls.push_back({dispose ? "page+dispose" : "page", page->Id(), Frame()});
    co_return;
  }
  void ReplayStrokeCommand(const std::shared_ptr<StrokeCommand>& s, bool original,
                           bool random) override {
    if (s->BrushDrawer() == failOnBrush)
      throw std::invalid_argument("no brush named " + failOnBrush);
    calls.push_back(
        {std::string("stroke") + (original ? "/original" : "") + (random ? "/random" : ""), s->Id(),
         Frame()});
  }
  void ReplayProccessPointCommand(ProccessPointCommand& p) override {
    calls.push_back({"point", p.Id(), Frame()});
  }
  static int64_t Frame() { return platform::Engine::Current().FrameCount(); }
};

class RecorderTest : public ::testing::Test {
 protected:
  RecorderTest() {
    Utilities::ResetIntegerGenerator(0);
    recorder = platform::GameObject::Create("Recorder")->AddComponent<CommandsRecorder>();
    recorder->replayBoard = &board;
  }
  // A page and `strokes` strokes of `points` points each.
  std::vector<std::shared_ptr<StrokeCommand>> Record(int strokes, int points) {
    recorder->CaptureNewPage(std::make_shared<PageCommand>(Color{1, 1, 1, 1}));
    std::vector<std::shared_ptr<StrokeCommand>> out;
    for (int s = 0; s < strokes; ++s) {
      auto stroke = std::make_shared<StrokeCommand>("Marker", Vector3{}, 0.5f);
      recorder->CaptureNewStroke(stroke);
      for (int p = 0; p < points; ++p)
        recorder->CapturePointProccess(
            std::make_shared<ProccessPointCommand>(stroke, Vector3{float(p), 0, 0}, 0, 0));
      out.push_back(stroke);
    }
    return out;
  }
  void RunToEnd(platform::Task<void>& t, int maxFrames = 1000) {
    for (int i = 0; i < maxFrames && !t.IsDone(); ++i) engine.Step(1.0 / 60);
    ASSERT_TRUE(t.IsDone());
  }
  // How many board calls happened in each frame, in order.
  std::vector<int> CallsPerFrame() const {
    std::vector<int> out;
    int64_t frame = -1;
    for (auto& c : board.calls) {
      if (c.frame != frame) {
        out.push_back(0);
        frame = c.frame;
      }
      ++out.back();
    }
    return out;
  }

  platform::HeadlessEngine engine;
  FakeBoard board;
  CommandsRecorder* recorder = nullptr;
};

TEST_F(RecorderTest, CapturingBuildsThePagesListInOrder) {
  Record(2, 3);
  const auto& list = recorder->recordedCommands().CapturedCommands();
  ASSERT_EQ(list.size(), 9u);
  EXPECT_NE(dynamic_cast<PageCommand*>(list[0].get()), nullptr);
  recorder->CaptureChangingBackgroundImage("/pictures/cat.png");
  EXPECT_EQ(dynamic_cast<PageCommand*>(list[0].get())->BackgroundImage().value(),
            "/pictures/cat.png");
  recorder->CaptureNewPage(std::make_shared<PageCommand>(Color{0, 0, 0, 1}));
  EXPECT_EQ(recorder->recordedCommands().CapturedCommands().size(), 1u);
}

TEST_F(RecorderTest, OnlyTheNewestStrokeCanBeWithdrawnAndItsSizeGoesWithIt) {
  auto strokes = Record(2, 3);
  std::size_t withOne = 0;
  {
    CommandsRecorder other;
    other.CaptureNewPage(std::make_shared<PageCommand>(Color{1, 1, 1, 1}));
    const auto& list = recorder->recordedCommands().CapturedCommands();
    for (std::size_t i = 1; i < 5; ++i) {
      if (auto s = std::dynamic_pointer_cast<StrokeCommand>(list[i])) other.CaptureNewStroke(s);
      if (auto p = std::dynamic_pointer_cast<ProccessPointCommand>(list[i]))
        other.CapturePointProccess(p);
    }
    withOne = other.FileBytesBound();
  }
  EXPECT_FALSE(recorder->WithdrawStroke(strokes[0]));  // not the newest
  EXPECT_FALSE(recorder->WithdrawStroke(nullptr));
  EXPECT_TRUE(recorder->WithdrawStroke(strokes[1]));
  EXPECT_EQ(recorder->recordedCommands().CapturedCommands().size(), 5u);
  EXPECT_EQ(recorder->FileBytesBound(), withOne);
  EXPECT_FALSE(recorder->WithdrawStroke(strokes[1]));  // once only
  EXPECT_FALSE(recorder->WithdrawStroke(strokes[0]));  // still not: it was not the newest

  // A stroke followed by something else than its own points stays.
  auto third = std::make_shared<StrokeCommand>("Marker", Vector3{}, 0.5f);
  recorder->CaptureNewStroke(third);
  recorder->CapturePointProccess(
      std::make_shared<ProccessPointCommand>(strokes[0], Vector3{9, 0, 0}, 0, 0));
  EXPECT_FALSE(recorder->WithdrawStroke(third));
  EXPECT_EQ(recorder->recordedCommands().CapturedCommands().size(), 7u);
}

TEST_F(RecorderTest, ABackgroundPathIsRecordedOnlyWhenTheListStartsWithAPage) {
  auto stroke = std::make_shared<StrokeCommand>("Marker", Vector3{}, 0.5f);
  recorder->CaptureNewStroke(stroke);
  recorder->CaptureChangingBackgroundImage("/pictures/cat.png");  // nothing to store it in
  EXPECT_EQ(recorder->recordedCommands().CapturedCommands().size(), 1u);
}

TEST_F(RecorderTest, AnAnimatedReplayWaitsAfterEverySpeedMultiplierthCommand) {
  for (int multiplier : {6, 1, 4}) {
    board.calls.clear();
    recorder->speedMultiplier = multiplier;
    Record(3, 5);  // 1 + 3 * 6 = 19 commands
    auto t = recorder->StartReplayAsync(false);
    t.Start();
    RunToEnd(t);
    ASSERT_EQ(board.calls.size(), 19u);
    // A wait never ends within the frame it began: each frame draws `multiplier` commands.
    std::vector<int> expected(19 / multiplier, multiplier);
    if (19 % multiplier) expected.push_back(19 % multiplier);
    EXPECT_EQ(CallsPerFrame(), expected) << "multiplier " << multiplier;
    EXPECT_FALSE(recorder->IsReplaying());
  }
}

TEST_F(RecorderTest, AnUndoneStrokesCommandsAreSkippedWithoutAWait) {
  recorder->speedMultiplier = 3;
  auto strokes = Record(3, 2);    // page 1, stroke 2 + 2 points, stroke 3 + 2, stroke 4 + 2
  strokes[0]->SetIsUndone(true);  // commands 2, 3, 4: command 3 would have waited
  auto t = recorder->StartReplayAsync(false);
  t.Start();
  RunToEnd(t);
  ASSERT_EQ(board.calls.size(), 7u);
  for (auto& c : board.calls) EXPECT_NE(c.id, strokes[0]->Id());
  // Counting goes on over skipped commands: no wait after command 3 (skipped), waits after 6
  // and 9: the page and commands 5-6, then 7-9, then 10.
  EXPECT_EQ(CallsPerFrame(), (std::vector<int>{3, 3, 1}));
}

TEST_F(RecorderTest, APacingWaitOfItsOwnDecidesWhenEachPacingPointPasses) {
  // Undone strokes and a command of no kind among them: the hook is called exactly where the
  // seconds wait would have been.
  auto strokes = Record(4, 3);
  strokes[1]->SetIsUndone(true);
  std::vector<std::shared_ptr<Command>> list = recorder->recordedCommands().CapturedCommands();
  list.insert(list.begin() + 6, std::make_shared<Command>(99));
  list.push_back(std::make_shared<Command>(100));
  recorder->SetRecordedCommands(SerializableRecordedCommands(list));
  for (int multiplier : {1, 2, 5}) {
    SCOPED_TRACE(multiplier);
    board.calls.clear();
    recorder->speedMultiplier = multiplier;
    // The reference: where the seconds waits fall (one frame each).
    recorder->pacingWait = nullptr;
    auto plain = recorder->StartReplayAsync(false);
    plain.Start();
    RunToEnd(plain);
    std::vector<int> perWait = CallsPerFrame();
    size_t drawn = board.calls.size();

    // A hook that lets two pacing points pass per frame.
    board.calls.clear();
    int64_t passed = 0, allowed = 0;
    recorder->pacingWait = [&]() -> platform::Task<void> {
      if (passed >= allowed) {
        auto wait = platform::WaitUntil([&] { return passed < allowed; });
        co_await wait;
      }
      ++passed;
    };
    auto paced = recorder->StartReplayAsync(false);
    paced.Start();
    for (int frame = 0; frame < 1000 && !paced.IsDone(); ++frame) {
      allowed += 2;
      engine.Step(1.0 / 60);
    }
    ASSERT_TRUE(paced.IsDone());
    EXPECT_EQ(board.calls.size(), drawn);
    // What comes before the first pacing point is drawn at the start; after it, each frame
    // draws what two seconds waits drew.
    std::vector<int> expected{perWait[0]};
    for (size_t i = 1; i < perWait.size(); i += 2)
      expected.push_back(perWait[i] + (i + 1 < perWait.size() ? perWait[i + 1] : 0));
    EXPECT_EQ(CallsPerFrame(), expected);
  }
  recorder->pacingWait = nullptr;
}

TEST_F(RecorderTest, ReCreatingAnOpenedDrawingDrawsEverythingInOneFrameOnTheOriginalBrushes) {
  Record(5, 10);
  recorder->SetRandomizeBrushesOnReplay(true);
  auto t = recorder->StartReplayAsync(true);
  t.Start();
  EXPECT_TRUE(t.IsDone());  // no waits at all
  ASSERT_EQ(board.calls.size(), 56u);
  EXPECT_EQ(board.calls[0].what, "page+dispose");
  EXPECT_EQ(board.calls[1].what, "stroke/original/random");
}

TEST_F(RecorderTest, ReplayingAPageCommandContinuesTheNumberingAfterTheLastCommand) {
  SerializableRecordedCommands drawing(std::vector<std::shared_ptr<Command>>{
      std::make_shared<PageCommand>(1, Color{1, 1, 1, 1}, std::nullopt),
      std::make_shared<StrokeCommand>(40, "Marker", 40, Color{1, 0, 0, 1}, Vector3{}, 0.5f)});
  recorder->SetRecordedCommands(std::move(drawing));
  Utilities::ResetIntegerGenerator(0);
  auto t = recorder->StartReplayAsync(true);
  t.Start();
  ASSERT_TRUE(t.IsDone());
  EXPECT_EQ(StrokeCommand("Marker", Vector3{}, 0.5f).Id(), 41);
}

TEST_F(RecorderTest, AnEmptyListReplaysNothingAndASecondStartWhileOneRunsStartsNothing) {
  auto empty = recorder->StartReplayAsync(false);
  empty.Start();
  EXPECT_TRUE(empty.IsDone());
  EXPECT_TRUE(board.calls.empty());
  EXPECT_FALSE(recorder->IsReplaying());

  Record(2, 10);
  auto first = recorder->StartReplayAsync(false);
  first.Start();
  EXPECT_TRUE(recorder->IsReplaying());
  auto second = recorder->StartReplayAsync(false);
  second.Start();
  EXPECT_TRUE(second.IsDone());  // completes at once
  RunToEnd(first);
  EXPECT_EQ(board.calls.size(), 23u);  // played once
}

TEST_F(RecorderTest, PausingTwiceResumesAndStoppingAPausedReplayEndsItWithoutDrawingMore) {
  recorder->speedMultiplier = 1;
  Record(1, 30);
  auto t = recorder->StartReplayAsync(false);
  t.Start();
  engine.StepFrames(3);
  size_t before = board.calls.size();
  recorder->PauseReplay();
  engine.StepFrames(10);
  EXPECT_LE(board.calls.size(), before + 1);
  EXPECT_TRUE(recorder->IsPaused());
  recorder->PauseReplay();  // resume
  engine.StepFrames(5);
  EXPECT_GT(board.calls.size(), before + 2);

  recorder->PauseReplay();
  engine.StepFrames(5);
  size_t paused = board.calls.size();
  recorder->StopReplay();
  RunToEnd(t);
  EXPECT_EQ(board.calls.size(), paused);  // a stopped pause draws nothing more
  EXPECT_FALSE(recorder->IsReplaying());
}

// Stop, then start again within one frame (Esc and R, or the opening of a drawing during a
// replay): the stopped loop finishes first and the new start replays the whole list.
TEST_F(RecorderTest, AStartAfterAStopWaitsForTheStoppedReplayAndThenPlaysTheWholeList) {
  recorder->speedMultiplier = 2;
  Record(2, 4);  // 11 commands
  auto first = recorder->StartReplayAsync(false);
  first.Start();
  engine.StepFrames(2);
  ASSERT_TRUE(recorder->IsReplaying());
  recorder->StopReplay();
  auto second = recorder->StartReplayAsync(false);
  second.Start();
  EXPECT_FALSE(second.IsDone());
  size_t before = board.calls.size();
  RunToEnd(first);
  RunToEnd(second);
  ASSERT_GE(board.calls.size(), before + 11);
  std::vector<FakeBoard::Call> replayed(board.calls.end() - 11, board.calls.end());
  EXPECT_EQ(replayed.front().what, "page");  // from the start, all of it
  EXPECT_TRUE(recorder->LastReplayRanToTheEnd());
  EXPECT_FALSE(recorder->IsReplaying());
}

TEST_F(RecorderTest, AStopDuringTheWaitCancelsTheStartThatWaited) {
  recorder->speedMultiplier = 1;
  Record(1, 20);
  auto first = recorder->StartReplayAsync(false);
  first.Start();
  engine.StepFrames(2);
  recorder->StopReplay();
  auto second = recorder->StartReplayAsync(false);
  second.Start();
  recorder->StopReplay();  // left the replay again before it could begin
  RunToEnd(first);
  RunToEnd(second);
  size_t calls = board.calls.size();
  engine.StepFrames(5);
  EXPECT_EQ(board.calls.size(), calls);
  EXPECT_LT(calls, 21u);
  EXPECT_FALSE(recorder->LastReplayRanToTheEnd());
}

TEST_F(RecorderTest, AStopOfAPausedReplayDrawsNothingMoreAndWaitingForTheEndCompletes) {
  recorder->speedMultiplier = 1;
  Record(1, 20);
  auto t = recorder->StartReplayAsync(false);
  t.Start();
  engine.StepFrames(3);
  recorder->PauseReplay();
  engine.StepFrames(3);
  size_t paused = board.calls.size();
  recorder->StopReplay();
  auto ended = recorder->WaitForReplayToEndAsync();
  ended.Start();
  RunToEnd(ended);
  EXPECT_EQ(board.calls.size(), paused);
  EXPECT_FALSE(recorder->IsReplaying());
}

// A list read from a file: a point whose stroke appears nowhere before it starts that stroke
// there; a point of a stroke that is no longer the one in hand never reaches the board.
TEST_F(RecorderTest, AStrokeStartsWhereItFirstAppearsAndOnlyItsOwnPointsFollowIt) {
  auto a = std::make_shared<StrokeCommand>(2, "Marker", 2, Color{1, 0, 0, 1}, Vector3{}, 0.5f);
  auto b = std::make_shared<StrokeCommand>(3, "Marker", 3, Color{1, 0, 0, 1}, Vector3{}, 0.5f);
  auto point = [](const std::shared_ptr<StrokeCommand>& s, float x) {
    return std::make_shared<ProccessPointCommand>(s->Id(), s, Vector3{x, 0, 0}, 0.f, 0.f);
  };
  SerializableRecordedCommands drawing(std::vector<std::shared_ptr<Command>>{
      std::make_shared<PageCommand>(1, Color{1, 1, 1, 1}, std::nullopt), point(a, 1), point(a, 2),
      b, point(a, 3), a, point(b, 1), b});
  recorder->SetRecordedCommands(std::move(drawing));
  auto t = recorder->StartReplayAsync(true);
  t.Start();
  ASSERT_TRUE(t.IsDone());
  std::vector<std::string> seen;
  for (auto& c : board.calls) seen.push_back(c.what + " " + std::to_string(c.id));
  EXPECT_EQ(seen, (std::vector<std::string>{"page+dispose 1", "stroke/original 2", "point 2",
                                            "point 2", "stroke/original 3", "point 3"}));
}

TEST_F(RecorderTest, AnErrorEndsTheReplayAtThatStrokeAndReachesTheCaller) {
  Record(1, 2);
  auto bad = std::make_shared<StrokeCommand>("Gone", Vector3{}, 0.5f);
  recorder->CaptureNewStroke(bad);
  recorder->CapturePointProccess(std::make_shared<ProccessPointCommand>(bad, Vector3{}, 0, 0));
  board.failOnBrush = "Gone";
  auto t = recorder->StartReplayAsync(true);
  t.Start();
  ASSERT_TRUE(t.IsDone());
  EXPECT_THROW(t.Get(), std::invalid_argument);
  EXPECT_EQ(board.calls.size(), 4u);  // the commands before it stay drawn
  EXPECT_FALSE(recorder->IsReplaying());
}

TEST_F(RecorderTest, AListThatDoesNotBeginWithAPageReplaysItsStrokesOnly) {
  auto stroke = std::make_shared<StrokeCommand>("Marker", Vector3{}, 0.5f);
  recorder->CaptureNewStroke(stroke);
  recorder->CapturePointProccess(std::make_shared<ProccessPointCommand>(stroke, Vector3{}, 0, 0));
  auto t = recorder->StartReplayAsync(true);
  t.Start();
  ASSERT_TRUE(t.IsDone());
  ASSERT_EQ(board.calls.size(), 2u);
  EXPECT_EQ(board.calls[0].what, "stroke/original");
}

TEST_F(RecorderTest, AnOpenedDrawingIsRecreatedInOneFrameOrStrokeByStrokeUnderAWorkBudget) {
  Record(3, 2);
  auto at = recorder->StartReplayAsync(true);
  at.Start();
  RunToEnd(at);
  EXPECT_EQ(CallsPerFrame(), (std::vector<int>{10})) << "no budget: all in one frame";
  board.calls.clear();
  // A budget spent at once: each stroke waits for a frame of its own, its points with it.
  engine.SetWorkBudget(1e-9);
  auto spread = recorder->StartReplayAsync(true);
  spread.Start();
  engine.Step(1.0 / 60);
  // A stroke drawn meanwhile is not re-created: it is not part of the opened drawing.
  auto drawn = std::make_shared<StrokeCommand>("Marker", Vector3{}, 0.5f);
  recorder->CaptureNewStroke(drawn);
  RunToEnd(spread);
  EXPECT_EQ(CallsPerFrame(), (std::vector<int>{1, 3, 3, 3}));  // the page, then each stroke
  for (const auto& c : board.calls) EXPECT_NE(c.id, drawn->Id());
  engine.SetWorkBudget(0);
}

TEST_F(RecorderTest, ALoadThatFailsKeepsThePreviousList) {
  Record(1, 1);
  auto t = recorder->DeSerializeReplaysAsync(std::string(PLIMSY_SOURCE_DIR) + "/README.md");
  t.Start();
  for (int i = 0; i < 2000 && !t.IsDone(); ++i) {  // read on the worker thread
    engine.Step(1.0 / 60);
    if (!t.IsDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(t.IsDone());
  EXPECT_THROW(t.Get(), std::runtime_error);
  EXPECT_EQ(recorder->recordedCommands().CapturedCommands().size(), 3u);
}

}  // namespace
}  // namespace plimsy
