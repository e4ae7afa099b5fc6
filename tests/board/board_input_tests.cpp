#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "board/board_test_support.h"
#include "platform/crash_reporting.h"
#include "recording/drawing_json.h"
#include "support/test_support.h"

namespace plimsy {
namespace {

using testing::BoardScene;

template <class T>
T* As(const std::shared_ptr<Command>& c) {
  return dynamic_cast<T*>(c.get());
}

TEST(BoardInput, AFingerBecomesARecordedStrokeOnTheSelectedBrush) {
  BoardScene s;
  int started = 0;
  s.board->onStartDrawing.AddListener([&] { ++started; });
  s.Down(640, 400);  // the screen centre: world (0, 0)
  s.Move(720, 400);
  s.Move(800, 480);
  s.Frame();
  ASSERT_EQ(s.Recorded().size(), 3u);
  auto* stroke = As<StrokeCommand>(s.Recorded()[0]);
  ASSERT_NE(stroke, nullptr);
  EXPECT_EQ(stroke->BrushDrawer(), "A");
  EXPECT_EQ(stroke->InputPoint(), (Vector3{0, 0, 0}));
  EXPECT_EQ(stroke->Layer(), stroke->Id());
  EXPECT_FLOAT_EQ(stroke->StartPressure(), 0.5f);
  auto* p2 = As<ProccessPointCommand>(s.Recorded()[2]);
  ASSERT_NE(p2, nullptr);
  EXPECT_NEAR(p2->InputPoint().x, 2.0f, 1e-5);  // 160 px at 80 px per world unit
  EXPECT_NEAR(p2->InputPoint().y, 1.0f, 1e-5);
  EXPECT_FLOAT_EQ(p2->InputPoint().z, stroke->Layer() / -10.0f);
  EXPECT_EQ(p2->Stroke().get(), stroke);
  EXPECT_TRUE(s.board->IsDirty);
  EXPECT_EQ(started, 1);
  EXPECT_FALSE(s.toolbar->activeSelf());  // hidden while drawing
  s.Up(800, 480);
  s.Frame();
  EXPECT_TRUE(s.toolbar->activeSelf());
  EXPECT_FALSE(s.engine.input().MergeRedundantMoves());  // every move reaches the board
}

TEST(BoardInput, ASecondFingerNeitherStartsNorExtendsAStroke) {
  BoardScene s;
  s.Down(100, 100, 1);
  s.Down(600, 600, 2);  // finger index 1
  s.Move(650, 600, 2);
  s.Move(700, 600, 2);
  s.Frame();
  EXPECT_EQ(s.Recorded().size(), 1u);
  s.Up(700, 600, 2);  // lifting either finger shows the toolbar again
  s.Frame();
  EXPECT_TRUE(s.toolbar->activeSelf());
}

class BoardWithWidget : public ::testing::Test {
 protected:
  BoardWithWidget() {
    auto* canvas = platform::ui::CreateCanvas();
    canvas->scaleMode = platform::ui::CanvasScaleMode::ConstantPixelSize;
    platform::GameObject* button = platform::ui::CreateUiObject("Button", &canvas->gameObject());
    auto* rt = button->GetComponent<platform::ui::RectTransform>();
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->pivot = {0, 0};
    rt->anchoredPosition = {0, 0};
    rt->sizeDelta = {200, 100};  // covers (0, 0) to (200, 100)
    button->AddComponent<platform::ui::Image>();
  }
  BoardScene s;
};

TEST_F(BoardWithWidget, APressOnAWidgetStartsNoStrokeAndAMoveOverOneAddsNoPoint) {
  s.Down(50, 50);
  s.Move(100, 50);
  s.Frame();
  EXPECT_TRUE(s.Recorded().empty());
  EXPECT_TRUE(s.toolbar->activeSelf());
  s.Up(100, 50);
  s.Stroke(400, 400, 1);
  size_t before = s.Recorded().size();
  s.Down(500, 500);
  s.Move(100, 50);  // over the widget
  s.Frame();
  EXPECT_EQ(s.Recorded().size(), before + 1);  // the new stroke, no point
}

TEST_F(BoardWithWidget, AFingerThatWentDownOnAWidgetAddsItsPointsToTheLastStroke) {
  s.Stroke(400, 400, 1);
  auto last = s.board->LastStrokeCommand();
  s.Down(50, 50);    // on the widget
  s.Move(600, 400);  // then onto the board
  s.Frame();
  auto* p = As<ProccessPointCommand>(s.Recorded().back());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Stroke(), last);
}

TEST(BoardInput, AMoveBeforeAnyStrokeProducesNothing) {
  BoardScene s;
  s.board->OnPointerMove({300, 300}, 0);
  EXPECT_TRUE(s.Recorded().empty());
  EXPECT_FALSE(s.board->IsDirty);
}

TEST(BoardInput, NonFinitePositionsAreDroppedBeforeTheyBecomeCommands) {
  BoardScene s;
  float nan = std::numeric_limits<float>::quiet_NaN();
  float inf = std::numeric_limits<float>::infinity();
  s.board->OnPointerDown({nan, 10}, 0);
  EXPECT_TRUE(s.Recorded().empty());
  s.Stroke(300, 300, 1);
  size_t before = s.Recorded().size();
  s.board->OnPointerMove({inf, 300}, 0);
  s.board->OnPointerMove({300, -inf}, 0);
  EXPECT_EQ(s.Recorded().size(), before);
}

TEST(BoardInput, ARejectedPointIsNotRecordedAndACollectedCurvePointIs) {
  BoardScene s;
  s.Down(640, 400);
  s.Move(641, 400);  // 1/80 of a unit: below the minimum distance of 0.1
  s.Frame();
  EXPECT_EQ(s.Recorded().size(), 1u);

  // Curve mode at high speed: the first fast points are only collected, yet recorded.
  BoardScene c;
  auto* a = static_cast<PolylineBased*>(c.templates->Child(0)->GetComponent<PolylineBased>());
  a->fillRateAsset->useCurvesAtHighSpeed = true;
  a->fillRateAsset->slowSpeedThreshold = 0;  // every point counts as fast
  c.Down(640, 400);
  c.Move(700, 400);
  c.Frame();
  ASSERT_EQ(c.Recorded().size(), 2u);
  auto* drawer = static_cast<PolylineBased*>(c.Drawer("A"));
  EXPECT_EQ(drawer->CurrentStroke()->Element()->VertexCount(), 1u);  // nothing drawn for it yet
}

// Moves a finger at `pixelsPerSecond` for `seconds` at `fps` and returns the board's smoothed
// speed after each frame.
std::vector<float> SpeedsWhileMoving(BoardScene& s, float pixelsPerSecond, double seconds,
                                     int fps) {
  double dt = 1.0 / fps;
  std::vector<float> out;
  float x = 100;
  s.Down(x, 400);
  s.Frame(dt);
  for (int i = 0; i < static_cast<int>(seconds * fps); ++i) {
    x += pixelsPerSecond * static_cast<float>(dt);
    s.Move(x, 400);
    s.Frame(dt);
    out.push_back(s.board->SmoothSpeed());
  }
  return out;
}

TEST(BoardInput, SpeedSmoothingCovers95PercentOfAStepInAboutAFifthOfASecondAtAnyFrameRate) {
  for (int fps : {30, 60, 144}) {
    BoardScene s;
    std::vector<float> speeds = SpeedsWhileMoving(s, 1500, 0.6, fps);  // raw speed clamps to 1
    double at95 = -1, at99 = -1;
    for (size_t i = 0; i < speeds.size(); ++i) {
      double t = static_cast<double>(i + 1) / fps;
      if (at95 < 0 && speeds[i] >= 0.95f) at95 = t;
      if (at99 < 0 && speeds[i] >= 0.99f) at99 = t;
    }
    EXPECT_NEAR(at95, 0.2, 0.035) << fps << " fps";
    EXPECT_NEAR(at99, 0.27, 0.035) << fps << " fps";
    EXPECT_LE(speeds.back(), 1.0f);
    // A still finger: raw speed 0, the smoothed value falls back towards 0.
    for (int i = 0; i < fps; ++i) s.Frame(1.0 / fps);
    EXPECT_LT(s.board->SmoothSpeed(), 0.01f) << fps << " fps";
  }
}

TEST(BoardInput, SmoothDampNeverOvershootsItsTarget) {
  float v = 0;
  float x = 0;
  for (int i = 0; i < 100; ++i) {
    x = BoardController::SmoothDamp(x, 1, v, 0.08f, 0.5f);  // huge steps
    ASSERT_LE(x, 1.0f);
  }
  EXPECT_EQ(x, 1.0f);
  EXPECT_EQ(v, 0.0f);
}

TEST(BoardInput, PressureIsNormalisedFromTheDeviceRange) {
  struct Case {
    float device, normalised;
  };
  for (Case c : std::vector<Case>{{0.01f, 0}, {0.02f, 0}, {0.055f, 0.5f}, {0.09f, 1}, {0.5f, 1}}) {
    BoardScene s;
    s.Down(100, 100, 1, c.device);
    for (int i = 0; i < 60; ++i) s.Frame();
    EXPECT_NEAR(s.board->SmoothPressure(), c.normalised, 1e-3) << c.device;
  }
}

TEST(BoardInput, FakePressureIsCarriedByEveryPointAndEveryStrokeStart) {
  BoardScene s;
  s.board->useFakePressure = true;
  s.Down(100, 100);
  for (int i = 0; i < 60; ++i) s.Frame();
  s.Move(200, 100);
  s.Frame();
  auto* stroke = As<StrokeCommand>(s.Recorded()[0]);
  auto* point = As<ProccessPointCommand>(s.Recorded()[1]);
  EXPECT_FLOAT_EQ(stroke->StartPressure(), 1.5f);
  EXPECT_NEAR(point->Pressure(), 1.5f, 1e-4);
}

TEST(BoardInput, UndoAndRedoFollowTheDrawersAcrossBrushesAndANewStrokeEndsRedo) {
  BoardScene s;
  std::vector<std::shared_ptr<StrokeCommand>> strokes;
  for (const char* brush : {"A", "B", "C"}) {
    s.factory->SelectDrawerForDrawing(brush);
    s.Stroke(200, 200, 1);
    strokes.push_back(s.board->LastStrokeCommand());
  }
  s.board->IsDirty = false;
  s.board->Undo();
  s.board->Undo();
  EXPECT_TRUE(strokes[2]->IsUndone());
  EXPECT_TRUE(strokes[1]->IsUndone());
  EXPECT_FALSE(strokes[0]->IsUndone());
  EXPECT_TRUE(s.board->IsDirty);
  EXPECT_TRUE(s.Drawer("B")->CanRedo());
  EXPECT_TRUE(s.Drawer("C")->CanRedo());

  s.factory->SelectDrawerForDrawing("A");
  s.Stroke(300, 300, 1);  // D: the undone strokes of B and C are disposed
  EXPECT_FALSE(s.Drawer("B")->CanRedo());
  EXPECT_FALSE(s.Drawer("C")->CanRedo());
  EXPECT_EQ(s.board->RedoCount(), 0u);
  s.board->Redo();  // nothing to redo
  EXPECT_TRUE(strokes[1]->IsUndone());
}

TEST(BoardInput, RedoBringsBackTheNewestUndoneStroke) {
  BoardScene s;
  s.Stroke(200, 200, 1);
  s.factory->SelectDrawerForDrawing("B");
  s.Stroke(300, 300, 1);
  auto second = s.board->LastStrokeCommand();
  s.board->Undo();
  s.board->Redo();
  EXPECT_FALSE(second->IsUndone());
  EXPECT_TRUE(s.Drawer("B")->CanUndo());
  EXPECT_EQ(s.board->UndoCount(), 2u);
}

// Undo or redo while the finger is still down ends the stroke there: the moves after it add
// nothing that could not be undone or that the file would miss.
TEST(BoardInput, UndoAndRedoInTheMiddleOfADragLeaveNothingOrphaned) {
  BoardScene s;
  s.Down(200, 200);
  s.Move(240, 200);
  s.Move(280, 200);
  s.Frame();
  auto* drawer = dynamic_cast<PolylineBased*>(s.Drawer("A"));
  ASSERT_NE(drawer, nullptr);
  auto stroke = s.board->LastStrokeCommand();
  size_t recorded = s.Recorded().size();
  size_t vertices = drawer->CurrentDrawable()->VertexCount();
  s.board->Undo();
  s.Move(320, 200);
  s.Move(360, 220);
  s.Frame();
  EXPECT_TRUE(stroke->IsUndone());
  EXPECT_EQ(s.Recorded().size(), recorded);  // no point of an undone stroke
  EXPECT_EQ(drawer->CurrentDrawable()->VertexCount(), vertices);
  EXPECT_EQ(s.board->LastStrokeCommand(), nullptr);
  s.board->Redo();
  s.Move(400, 200);
  s.Up(400, 200);
  s.Frame();
  EXPECT_FALSE(stroke->IsUndone());
  EXPECT_EQ(s.Recorded().size(), recorded);
  EXPECT_EQ(drawer->CurrentDrawable()->VertexCount(), vertices);
  // The next finger starts a new stroke as usual, and undo takes exactly that one.
  s.Stroke(200, 300, 2);
  EXPECT_EQ(s.board->UndoCount(), 2u);
  s.board->Undo();
  s.board->Undo();
  EXPECT_FALSE(drawer->CanUndo());
}

TEST(BoardInput, UndoWithNothingToUndoLeavesTheDirtyFlag) {
  BoardScene s;
  s.board->Undo();
  s.board->Redo();
  EXPECT_FALSE(s.board->IsDirty);
}

TEST(BoardInput, AStrokeWhoseDrawerIsGoneIsIgnored) {
  BoardScene s;
  s.Stroke(200, 200, 1);
  size_t recorded = s.Recorded().size();
  // The selected drawer's object is destroyed; its pool entry reads as empty.
  platform::GameObject::Destroy(&s.Drawer("A")->gameObject());
  s.Frame();
  s.board->OnPointerMove({500, 500}, 0);
  EXPECT_EQ(s.Recorded().size(), recorded);
  s.board->Undo();  // the undo entry of the gone drawer is dropped, nothing crashes
  s.board->Undo();
  EXPECT_EQ(s.board->UndoCount(), 0u);
}

// Fails on every point after the first.
class Throwing : public PolylineBased {
 public:
  PLIMSY_COMPONENT(Throwing)
  int points = 0;

 protected:
  void DrawPoint(ProccessPointCommand& cmd) override {
    if (++points >= 2) throw std::runtime_error("no more ink");
    PolylineBased::DrawPoint(cmd);
  }
  using PolylineBased::DrawPoint;
};

TEST(BoardInput, ABrushThatThrowsNeverTakesTheBoardDown) {
  BoardScene s;
  testing::AddBrushTemplate<Throwing>(s.templates, *s.drawers, "Thrower");
  s.factory->SelectDrawerForDrawing("Thrower");
  testing::LogCapture log;
  s.Stroke(200, 200, 3);
  EXPECT_GE(log.Count(platform::LogLevel::Error), 1);
  s.factory->SelectDrawerForDrawing("A");
  s.Stroke(200, 400, 2);  // the board goes on
  EXPECT_EQ(s.board->LastStrokeCommand()->BrushDrawer(), "A");
  EXPECT_EQ(s.Recorded().size(), 2u /*first stroke and its one point*/ + 3u);
}

TEST(BoardInput, InputPointMarkersAreCopiedAtEveryPoint) {
  BoardScene s;
  auto* marker = platform::GameObject::Create("Marker", s.templates);
  s.board->markerTemplate = marker;
  s.board->DrawInputPoints = true;
  s.Stroke(640, 400, 2);
  ASSERT_EQ(s.board->DrawnInputPoints().size(), 3u);
  Vector3 first = s.board->DrawnInputPoints()[0]->position();
  EXPECT_NEAR(first.x, 0, 1e-5);
  EXPECT_EQ(s.board->DrawnInputPoints()[1]->parent(), s.boardObject);
}

TEST(BoardInput, DebugSettersWriteIntoTheSelectedDrawersFillRate) {
  BoardScene s;
  s.factory->SelectDrawerForDrawing("B");
  FillRateAsset& f = *s.Drawer("B")->fillRateAsset;
  s.board->UseDynamicDrawDistance(true);
  s.board->FillEmptySpaces(true);
  s.board->UseCurves(true);
  s.board->CurveResolution(3);
  s.board->DrawDistanceAtLowerSpeed(0.2f);
  s.board->DrawDistanceAtHigerSpeed(0.9f);
  EXPECT_TRUE(f.useDynamicFillRate);
  EXPECT_TRUE(f.fillEmptySpaces);
  EXPECT_TRUE(f.useCurvesAtHighSpeed);
  EXPECT_FLOAT_EQ(f.curveResolution, 3);
  EXPECT_FLOAT_EQ(f.minDrawDistance, 0.2f);
  EXPECT_FLOAT_EQ(f.minDrawDistanceAtHighSpeed, 0.9f);
  EXPECT_FALSE(s.Drawer("A") && s.Drawer("A")->fillRateAsset->fillEmptySpaces);
}

TEST(BoardInput, AnInactiveBoardDrawsNothing) {
  BoardScene s;
  s.boardObject->SetActive(false);
  s.Stroke(300, 300, 2);
  EXPECT_TRUE(s.Recorded().empty());
}

}  // namespace
}  // namespace plimsy

namespace plimsy {
namespace {

// Near the largest file that can be read again the page stops taking strokes and says so; what
// was drawn is saved and opens again. (A small limit stands in for the real 256 MiB.)
TEST(BoardPageFull, NearTheFileLimitThePageStopsTakingStrokesAndEverythingDrawnIsSavedWhole) {
  testing::BoardScene s;
  testing::TempDir dir;
  auto page = s.board->NewPageAsync();
  page.Start();
  s.Frame();
  s.recorder->maxFileBytes = 60000;
  int full = 0;
  s.board->onPageFull.AddListener([&] { ++full; });
  int strokes = 0;
  for (int i = 0; i < 40 && full == 0; ++i) {
    s.Down(100, 100 + 10.0f * (i % 60));
    for (int k = 1; k <= 40; ++k) s.Move(100 + 25.0f * k, 100 + 10.0f * (i % 60) + (k % 2));
    s.Up(1100, 100);
    s.Frame();
    ++strokes;
  }
  EXPECT_EQ(full, 1);
  EXPECT_TRUE(s.board->IsPageFull());
  EXPECT_LE(s.recorder->FileBytesBound(), 60000u);
  size_t recorded = s.Recorded().size();
  s.Stroke(300, 500, 3);  // refused: nothing drawn, nothing recorded
  EXPECT_EQ(s.Recorded().size(), recorded);
  EXPECT_EQ(full, 2);
  auto save = s.recorder->SerializeReplaysAsync(dir.File("full.json"));
  save.Start();
  for (int i = 0; i < 2000 && !save.IsDone(); ++i) {
    s.Frame();
    SDL_Delay(1);  // the write runs on the file thread
  }
  ASSERT_TRUE(save.IsDone());
  ASSERT_TRUE(save.Get());
  std::string text = testing::ReadRaw(dir.File("full.json"));
  EXPECT_LE(text.size(), 60000u);
  EXPECT_EQ(ParseDrawingJson(text, "Plimsy").size(), recorded);
  // A new page has room again.
  auto fresh = s.board->NewPageAsync();
  fresh.Start();
  s.Frame();
  EXPECT_FALSE(s.board->IsPageFull());
}

}  // namespace
}  // namespace plimsy
