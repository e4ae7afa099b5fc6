// Taps with several fingers on the board: two fingers undo, three redo, and the first finger's
// stroke of such a tap leaves no trace. Driven with the headless engine's finger events, one
// frame of 1/60 s at a time (the board's clock is the frame time).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "board/board_test_support.h"
#include "board/scene_support.h"
#include "board/touch_gestures.h"
#include "platform/camera.h"
#include "util/ids.h"

namespace plimsy {
namespace {

using testing::BoardScene;

// Fingers that go down one after the other, `gapFrames` apart, stay for `holdFrames` and go
// up together, each at its own spot 100 px apart.
void Tap(BoardScene& s, int fingers, int gapFrames = 2, int holdFrames = 6, float x = 300,
         float y = 300) {
  for (int i = 0; i < fingers; ++i) {
    s.Down(x + 100.0f * i, y, 10 + i);
    for (int f = 0; f < gapFrames; ++f) s.Frame();
  }
  for (int f = 0; f < holdFrames; ++f) s.Frame();
  for (int i = 0; i < fingers; ++i) s.Up(x + 100.0f * i, y, 10 + i);
  s.Frame();
}

PolylineBased* Polylines(BoardScene& s, const char* name = "A") {
  return dynamic_cast<PolylineBased*>(s.Drawer(name));
}

struct Snapshot {
  size_t recorded, undo, redo, strokes, undone;
  bool dirty;
  int32_t lastId;
};
Snapshot Take(BoardScene& s) {
  auto* d = Polylines(s);
  return {s.Recorded().size(),     s.board->UndoCount(),      s.board->RedoCount(),
          d->Strokes().size(),     d->UndoneStrokes().size(), s.board->IsDirty,
          Utilities::LastInteger()};
}

TEST(BoardGestures, ATwoFingerTapUndoesOnceAndLeavesNoTraceOfItsFirstFinger) {
  BoardScene s;
  s.Stroke(200, 200);
  s.Stroke(200, 400);
  auto second = s.board->LastStrokeCommand();
  s.board->IsDirty = false;  // as after saving
  Snapshot before = Take(s);

  Tap(s, 2);
  EXPECT_TRUE(second->IsUndone());
  EXPECT_EQ(s.Recorded().size(), before.recorded);  // the tap's stroke was never recorded
  EXPECT_EQ(s.board->UndoCount(), before.undo - 1);
  EXPECT_EQ(s.board->RedoCount(), 1u);  // the undone stroke only, no entry for the tap
  EXPECT_EQ(Polylines(s)->Strokes().size(), before.strokes - 1);
  EXPECT_EQ(Polylines(s)->UndoneStrokes().size(), 1u);
  EXPECT_EQ(Utilities::LastInteger(), before.lastId);  // no gap in the numbering
  EXPECT_FALSE(s.board->HasTentativeStroke());

  // The next stroke takes the next number, as if the tap had not happened.
  s.Stroke(500, 500);
  EXPECT_EQ(s.board->LastStrokeCommand()->Id(), before.lastId + 1);
}

TEST(BoardGestures, ATapOnAnUntouchedPageLeavesItCleanAndEmpty) {
  BoardScene s;
  auto page = s.board->NewPageAsync();
  page.Start();
  s.Frame();
  Snapshot before = Take(s);
  for (int fingers : {2, 3, 5}) {
    Tap(s, fingers);
    Snapshot after = Take(s);
    EXPECT_EQ(after.recorded, before.recorded) << fingers;
    EXPECT_EQ(after.strokes, 0u) << fingers;
    EXPECT_EQ(after.undo, 0u) << fingers;
    EXPECT_EQ(after.redo, 0u) << fingers;
    EXPECT_FALSE(after.dirty) << fingers;
    EXPECT_EQ(after.lastId, before.lastId) << fingers;
  }
}

TEST(BoardGestures, AThreeFingerTapRedoesAndTheRedoSideOutlivesTheTapsOwnFirstFinger) {
  BoardScene s;
  s.Stroke(200, 200);
  s.Stroke(200, 400);
  auto first = Polylines(s)->Strokes()[0]->Command();
  auto second = s.board->LastStrokeCommand();
  Tap(s, 2);
  Tap(s, 2);
  EXPECT_TRUE(first->IsUndone());
  EXPECT_EQ(s.board->RedoCount(), 2u);
  Tap(s, 3);
  EXPECT_FALSE(first->IsUndone());
  EXPECT_TRUE(second->IsUndone());
  size_t recorded = s.Recorded().size();
  Tap(s, 3);
  EXPECT_FALSE(second->IsUndone());
  EXPECT_EQ(s.board->RedoCount(), 0u);
  EXPECT_EQ(Polylines(s)->Strokes().size(), 2u);
  EXPECT_EQ(s.Recorded().size(), recorded);
  Tap(s, 3);  // nothing left to redo: nothing happens
  EXPECT_EQ(Polylines(s)->Strokes().size(), 2u);
}

TEST(BoardGestures, AFourFingerTapDoesNothingAndLeavesNoDot) {
  BoardScene s;
  s.Stroke(200, 200);
  Snapshot before = Take(s);
  Tap(s, 4, 1);
  Snapshot after = Take(s);
  EXPECT_EQ(after.recorded, before.recorded);
  EXPECT_EQ(after.strokes, before.strokes);
  EXPECT_EQ(after.undo, before.undo);
  EXPECT_EQ(after.redo, 0u);
}

TEST(BoardGestures, AStrokeStartedAfterAnUndoEndsTheChanceToRedoAsBefore) {
  BoardScene s;
  s.Stroke(200, 200);
  Tap(s, 2);
  EXPECT_EQ(s.board->RedoCount(), 1u);
  s.Stroke(300, 300);  // moves 40 px at once: a stroke, not a tap
  EXPECT_EQ(s.board->RedoCount(), 0u);
  EXPECT_FALSE(Polylines(s)->CanRedo());
  Tap(s, 3);
  EXPECT_EQ(Polylines(s)->Strokes().size(), 1u);
}

TEST(BoardGestures, ALoneFingerHeldStillIsADotOnceTheWindowHasPassed) {
  BoardScene s;
  s.Stroke(200, 200);
  Tap(s, 2);  // something on the redo side
  s.Down(400, 400);
  s.Frame();
  EXPECT_TRUE(s.board->HasTentativeStroke());
  EXPECT_EQ(s.board->RedoCount(), 1u);  // kept while it may still be a tap
  s.engine.StepFrames(20);              // a third of a second
  EXPECT_FALSE(s.board->HasTentativeStroke());
  EXPECT_EQ(s.board->RedoCount(), 0u);
  // A second finger now is too late for a tap: nothing is undone.
  s.Down(600, 400, 2);
  s.Frame();
  s.Up(600, 400, 2);
  s.Up(400, 400);
  s.Frame();
  EXPECT_EQ(Polylines(s)->Strokes().size(), 1u);
  EXPECT_FALSE(s.board->LastStrokeCommand()->IsUndone());
}

TEST(BoardGestures, TapsThatAreTooSlowTooLateOrMovingAreNotTaps) {
  struct Case {
    const char* what;
    int gapFrames, holdFrames;
    float fingerMove;  // pixels the second finger moves while down
  };
  for (const Case& c : {Case{"fingers down 300 ms apart", 18, 2, 0},
                        Case{"held for 600 ms", 2, 36, 0}, Case{"moved 25 px", 2, 6, 25}}) {
    BoardScene s;
    s.Stroke(200, 200);
    s.Down(300, 300, 10);
    for (int f = 0; f < c.gapFrames; ++f) s.Frame();
    s.Down(400, 300, 11);
    s.Frame();
    if (c.fingerMove > 0) s.Move(400 + c.fingerMove, 300, 11);
    for (int f = 0; f < c.holdFrames; ++f) s.Frame();
    s.Up(300, 300, 10);
    s.Up(400 + c.fingerMove, 300, 11);
    s.Frame();
    EXPECT_EQ(s.board->UndoCount(), 2u) << c.what;  // the first stroke and the dot
    EXPECT_EQ(s.board->RedoCount(), 0u) << c.what;
    EXPECT_EQ(Polylines(s)->Strokes().size(), 2u) << c.what;
  }
}

TEST(BoardGestures, ASlowTwoFingerDragDoesNotUndoAndDrawsOnlyTheFirstFinger) {
  BoardScene s;
  s.Stroke(200, 600);
  s.Down(300, 300, 10);
  s.Down(400, 300, 11);
  s.Frame();
  for (int i = 1; i <= 30; ++i) {  // 3 px a frame, both fingers
    s.Move(300 + 3.0f * i, 300, 10);
    s.Move(400 + 3.0f * i, 300, 11);
    s.Frame();
  }
  s.Up(390, 300, 10);
  s.Up(490, 300, 11);
  s.Frame();
  EXPECT_EQ(s.board->RedoCount(), 0u);
  auto* d = Polylines(s);
  ASSERT_EQ(d->Strokes().size(), 2u);
  const auto& line = *d->Strokes()[1]->Element();
  ASSERT_GT(line.VertexCount(), 2u);
  for (size_t i = 0; i < line.VertexCount(); ++i)
    EXPECT_LT(line.Vertex(i).position.x, -3.1f) << i;  // the first finger's (x <= 390 px)
}

TEST(BoardGestures, APinchDrawsOneStrokeNotTwo) {
  BoardScene s;
  s.Down(600, 400, 10);
  s.Down(680, 400, 11);
  s.Frame();
  for (int i = 1; i <= 20; ++i) {  // the fingers spread apart
    s.Move(600 - 8.0f * i, 400 - 4.0f * i, 10);
    s.Move(680 + 8.0f * i, 400 + 4.0f * i, 11);
    s.Frame();
  }
  s.Up(440, 320, 10);
  s.Up(840, 480, 11);
  s.Frame();
  int strokes = 0;
  for (const auto& c : s.Recorded()) {
    if (dynamic_cast<StrokeCommand*>(c.get())) ++strokes;
    if (auto* p = dynamic_cast<ProccessPointCommand*>(c.get())) {
      EXPECT_LE(p->InputPoint().x, 0.0f);  // the first finger's side of the screen centre
    }
  }
  EXPECT_EQ(strokes, 1);
}

TEST(BoardGestures, ASecondFingerDuringARealStrokeNeitherDrawsNorUndoes) {
  BoardScene s;
  s.Down(200, 200, 10);
  s.Frame();
  for (int i = 1; i <= 5; ++i) {
    s.Move(200 + 30.0f * i, 200, 10);
    s.Frame();
  }
  size_t recorded = s.Recorded().size();
  s.Down(700, 500, 11);  // a quick tap of a second finger while the first draws on
  s.Frame();
  s.Move(705, 500, 11);
  s.Up(705, 500, 11);
  s.Move(380, 200, 10);
  s.Frame();
  EXPECT_EQ(s.Recorded().size(), recorded + 1);  // the first finger's move only
  EXPECT_EQ(Polylines(s)->Strokes().size(), 1u);
  EXPECT_FALSE(s.board->LastStrokeCommand()->IsUndone());
}

TEST(BoardGestures, TheFingersMayLiftInAnyOrder) {
  BoardScene s;
  s.Stroke(200, 200);
  size_t recorded = s.Recorded().size();
  s.Down(300, 300, 10);
  s.Frame();
  s.Down(400, 300, 11);
  s.Frame();
  s.Up(300, 300, 10);  // the first finger lifts first
  s.Frame();
  s.Frame();
  s.Up(400, 300, 11);
  s.Frame();
  EXPECT_EQ(s.board->RedoCount(), 1u);
  EXPECT_EQ(s.Recorded().size(), recorded);
}

TEST(BoardGestures, ReplayModeAndAnInactiveBoardTakeNoTaps) {
  BoardScene s;
  s.Stroke(200, 200);
  s.board->IsReplayMode = true;
  Tap(s, 2);
  EXPECT_EQ(s.board->RedoCount(), 0u);
  s.board->IsReplayMode = false;
  s.boardObject->SetActive(false);
  Tap(s, 2);
  s.boardObject->SetActive(true);
  EXPECT_EQ(s.board->RedoCount(), 0u);
  EXPECT_EQ(Polylines(s)->Strokes().size(), 1u);
}

TEST(BoardGestures, HundredsOfFingersAndStrayEventsLoseNoDrawing) {
  BoardScene s;
  s.Stroke(200, 200);
  s.Stroke(200, 400);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Ups and moves of fingers that never went down, and a finger down at NaN.
  s.Up(10, 10, 77);
  s.Move(20, 20, 78);
  s.Down(nan, 300, 79);
  s.Move(nan, nan, 79);
  s.Frame();
  s.Up(nan, nan, 79);
  s.Frame();
  // Three hundred fingers at once, lifted over a few frames.
  for (int i = 0; i < 300; ++i) s.Down(50.0f + 4 * i, 100.0f + (i % 7), 1000 + i);
  s.Frame();
  for (int i = 0; i < 300; ++i) {
    s.Up(50.0f + 4 * i, 100, 1000 + i);
    if (i % 100 == 99) s.Frame();
  }
  s.Frame();
  EXPECT_EQ(s.board->RedoCount(), 0u);
  EXPECT_FALSE(s.board->HasTentativeStroke());
  int live = 0;
  for (const auto& stroke : Polylines(s)->Strokes()) live += stroke->Command()->IsUndone() ? 0 : 1;
  EXPECT_GE(live, 2);  // the two strokes are still there (the crowd's first finger may add one)
  for (const auto& c : s.Recorded()) {
    if (auto* p = dynamic_cast<ProccessPointCommand*>(c.get())) {
      EXPECT_TRUE(IsFinite(p->InputPoint()));
    }
  }
  // Afterwards taps work as before.
  Tap(s, 2);
  EXPECT_EQ(s.board->RedoCount(), 1u);
}

// The recogniser alone, with its own clock.
TEST(TouchGesturesTest, RecognisesTapsFromAnySequence) {
  using Tap = TouchGestures::Tap;
  TouchGestures g;
  auto tap = [&](std::vector<int> fingers, double gap, double hold) {
    double t = 0;
    for (int f : fingers) {
      g.Down(f, {100.0f * f, 0}, t, true);
      t += gap;
    }
    t += hold;
    Tap last = Tap::None;
    for (int f : fingers) last = g.Up(f, t);
    return last;
  };
  EXPECT_EQ(tap({0}, 0, 0.1), Tap::None);
  EXPECT_EQ(tap({0, 1}, 0.1, 0.1), Tap::Undo);
  EXPECT_EQ(tap({0, 1, 2}, 0.05, 0.1), Tap::Redo);
  EXPECT_EQ(tap({0, 1, 2, 3}, 0.01, 0.1), Tap::Other);
  EXPECT_EQ(tap({0, 1}, 0.3, 0.1), Tap::None);   // down too far apart
  EXPECT_EQ(tap({0, 1}, 0.1, 0.45), Tap::None);  // up too late
  EXPECT_EQ(g.Up(5, 1), Tap::None);              // an up without a down
  EXPECT_FALSE(g.InSession());

  // A repeated down of a finger that is down counts as a move, not as another finger.
  EXPECT_TRUE(g.Down(0, {0, 0}, 0, true));
  EXPECT_FALSE(g.Down(1, {50, 0}, 0.05, true));
  EXPECT_FALSE(g.Down(1, {52, 0}, 0.06, true));
  EXPECT_EQ(g.FingersSeen(), 2);
  EXPECT_EQ(g.Up(0, 0.2), Tap::None);
  EXPECT_EQ(g.Up(1, 0.2), Tap::Undo);

  // The first finger down on a widget makes no tap; a NaN position spoils one.
  g.Down(0, {0, 0}, 0, false);
  g.Down(1, {9, 0}, 0.01, true);
  g.Up(0, 0.1);
  EXPECT_EQ(g.Up(1, 0.1), Tap::None);
  g.Down(0, {0, 0}, 0, true);
  g.Down(1, {9, 0}, 0.01, true);
  g.Move(1, {std::nanf(""), 0}, 0.02);
  g.Up(0, 0.1);
  EXPECT_EQ(g.Up(1, 0.1), Tap::None);
}

TEST(TouchGesturesTest, OnlyTheFirstFingersMovesReachTheBoardWhileATapIsPossible) {
  TouchGestures g;
  EXPECT_TRUE(g.Down(0, {0, 0}, 0, true));
  EXPECT_TRUE(g.Move(0, {5, 0}, 0.01));
  EXPECT_FALSE(g.Down(1, {100, 0}, 0.02, true));
  EXPECT_FALSE(g.Move(1, {105, 0}, 0.03));
  EXPECT_TRUE(g.MayBeTap());
  g.Up(0, 0.05);
  EXPECT_FALSE(g.Down(0, {300, 0}, 0.06, true));  // a new finger taking index 0 joins the tap
  EXPECT_FALSE(g.Move(0, {301, 0}, 0.07));
  EXPECT_TRUE(g.Move(1, {150, 0}, 0.08));  // 50 px: no tap any more, everything is ordinary
  EXPECT_FALSE(g.MayBeTap());
  EXPECT_TRUE(g.Down(2, {0, 0}, 0.09, true));
}

TEST(TouchGesturesTest, ALoneFingerStopsBeingATapCandidateWhenTheWindowPasses) {
  TouchGestures g;
  g.Down(0, {0, 0}, 10.0, true);
  g.Tick(10.2);
  EXPECT_TRUE(g.MayBeTap());
  g.Tick(10.3);
  EXPECT_FALSE(g.MayBeTap());
  EXPECT_TRUE(g.InSession());
}

}  // namespace
}  // namespace plimsy

namespace plimsy {
namespace {

// Every shipped brush: a two-finger tap and then a three-finger tap give back exactly the
// picture before them, so the taps' own first fingers left nothing behind.
TEST(BoardGesturesOnShippedBrushes, UndoAndRedoByTapsLeaveThePictureAsItWas) {
  testing::ShippedScene s;
  platform::Input& input = s.engine.input();
  auto frame = [&](int n = 1) { s.engine.StepFrames(n); };
  auto tap = [&](int fingers) {
    for (int i = 0; i < fingers; ++i) {
      input.PushFingerDown(20 + i, {200.0f + 30 * i, 60}, 0.055f, 0);
      frame();
    }
    frame(4);
    for (int i = 0; i < fingers; ++i) input.PushFingerUp(20 + i, {200.0f + 30 * i, 60}, 0);
    frame();
  };
  for (const std::string& brush : s.AllBrushes()) {
    if (brush == "Debug") continue;  // keeps no strokes to undo
    s.scene->factory->SelectDrawerForDrawing(brush);
    input.PushFingerDown(1, {60, 120}, 0.055f, 0);
    frame();
    for (int i = 1; i <= 8; ++i) {
      input.PushFingerMove(1, {60.0f + 15 * i, 120.0f + 5 * (i % 3)}, 0.055f, 0);
      frame();
    }
    input.PushFingerUp(1, {180, 120}, 0);
    frame(3);
    platform::Image before, undone, after;
    ASSERT_TRUE(s.engine.mainCamera().CaptureScreen(before));
    size_t recorded = s.Recorded().size();
    tap(2);
    frame(3);
    ASSERT_TRUE(s.engine.mainCamera().CaptureScreen(undone));
    EXPECT_NE(undone, before) << brush << ": the stroke was undone";
    tap(3);
    frame(3);
    ASSERT_TRUE(s.engine.mainCamera().CaptureScreen(after));
    EXPECT_EQ(after, before) << brush;
    EXPECT_EQ(s.Recorded().size(), recorded) << brush;
  }
}

}  // namespace
}  // namespace plimsy
