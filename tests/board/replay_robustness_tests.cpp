// Replaying whatever list a drawing file may hold, on the shipped brushes: inline strokes,
// points out of place, repeated strokes, undone flags, plain commands, pages in the middle,
// ids and layers at the ends of their range, coordinates far away, and random lists of all of
// it. Nothing may crash, overflow or run away, and no brush may get a point of a stroke it did
// not start.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "board/scene_support.h"
#include "brushes/polyline_brushes.h"
#include "brushes/sprite_shape_based.h"
#include "brushes/sprites_based.h"
#include "render/sprites.h"
#include "support/test_support.h"

namespace plimsy {
namespace {

using testing::ReadPage;
using testing::ReadPoint;
using testing::ReadStroke;
using testing::ShippedScene;

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// A point written inline carries its whole stroke, which appears nowhere else in the list.
TEST(ReplayRobustness, AnInlineStrokeIsStartedWhereItFirstAppearsOnEveryBrush) {
  ShippedScene s;
  for (const std::string& brush : s.AllBrushes()) {
    auto stroke = ReadStroke(brush, 2, {-2, 0, 0});
    std::vector<std::shared_ptr<ProccessPointCommand>> points;
    for (int i = 1; i <= 3; ++i) points.push_back(ReadPoint(stroke, {-2 + 0.8f * i, 0.3f, 0}));
    s.Open({ReadPage(), points[0], points[1], points[2]});
    BrushDrawerBase* drawer = s.Drawer(brush);
    ASSERT_NE(drawer, nullptr) << brush;
    EXPECT_EQ(drawer->CurrentStrokeCommand(), stroke) << brush;
    // Every point drawn: the last one reaches 0.4, less what a fill step leaves over.
    EXPECT_GT(drawer->LastDrawnPoint().x, 0.4f - 0.65f) << brush;
    EXPECT_LE(drawer->LastDrawnPoint().x, 0.4f + 1e-5f) << brush;
  }
}

TEST(ReplayRobustness, APointBeforeItsStrokeStartsItAndTheStrokeIsNotStartedAgain) {
  ShippedScene s;
  auto stroke = ReadStroke("Marker", 2);
  auto early = ReadPoint(stroke, {1, 0, 0});
  auto late = ReadPoint(stroke, {2, 0, 0});
  s.Open({ReadPage(), early, stroke, late});
  EXPECT_EQ(s.LiveStrokes("Marker"), 1);
  EXPECT_NEAR(s.Drawer("Marker")->LastDrawnPoint().x, 2, 1e-5);
}

TEST(ReplayRobustness, PointsOfAStrokeNoLongerInHandAreSkippedWithOneLine) {
  ShippedScene s;
  testing::LogCapture log;
  auto first = ReadStroke("Marker", 2), second = ReadStroke("Chalk", 3);
  auto stray = ReadPoint(first, {3, 0, 0});  // after another stroke began
  auto own = ReadPoint(second, {1, 1, 0});
  auto stray2 = ReadPoint(first, {3, 1, 0});
  s.Open({ReadPage(), first, second, stray, own, stray2});
  EXPECT_EQ(stray->PreviousDrawnPoint(), (Vector3{}));  // never reached a brush
  EXPECT_EQ(stray2->PreviousDrawnPoint(), (Vector3{}));
  EXPECT_NEAR(s.Drawer("Chalk")->LastDrawnPoint().x, 1, 1e-5);
  EXPECT_EQ(log.CountContaining("points that do not follow their stroke"), 1);
}

TEST(ReplayRobustness, AStrokeRepeatedInTheListIsDrawnOnce) {
  ShippedScene s;
  auto a = ReadStroke("Marker", 2), b = ReadStroke("Marker", 3);
  s.Open({ReadPage(), a, ReadPoint(a, {1, 0, 0}), a, ReadPoint(a, {2, 0, 0}), b, a,
          ReadPoint(a, {3, 0, 0})});
  EXPECT_EQ(s.LiveStrokes("Marker"), 2);
  EXPECT_NEAR(s.Drawer("Marker")->LastDrawnPoint().x, 0, 1e-5);  // b's start; a's last point
}  // came after b: skipped

TEST(ReplayRobustness, UndoneStrokesPlainCommandsAndLatePagesAreHandledWherever) {
  ShippedScene s;
  auto undone = ReadStroke("Marker", 2);
  undone->SetIsUndone(true);
  auto kept = ReadStroke("Marker", 3);
  auto afterPage = ReadPoint(kept, {2, 0, 0});
  s.Open({ReadPoint(undone, {1, 0, 0}), std::make_shared<Command>(7), undone, kept,
          ReadPoint(undone, {1, 1, 0}), ReadPoint(kept, {1, 0, 0}), std::make_shared<Command>(kMin),
          ReadPage(9), afterPage});
  // The page in the middle cleared what came before it, and the point after it belongs to a
  // stroke that is gone.
  EXPECT_EQ(s.LiveStrokes("Marker"), 0);
  EXPECT_EQ(afterPage->PreviousDrawnPoint(), (Vector3{}));
}

TEST(ReplayRobustness, AStrokeOfABrushThisBuildLacksIsDrawnWithTheDefaultBrushAndKeepsItsName) {
  ShippedScene s;
  testing::LogCapture log;
  s.scene->recorder->SetRandomizeBrushesOnReplay(true);  // opening draws by name all the same
  auto glitter = ReadStroke("Glitter", 2), unnamed = ReadStroke("", 3);
  s.Open(
      {ReadPage(), glitter, ReadPoint(glitter, {1, 0, 0}), unnamed, ReadPoint(unnamed, {1, 1, 0})});
  EXPECT_EQ(s.LiveStrokes("Marker"), 2);
  EXPECT_EQ(glitter->BrushDrawer(), "Glitter");  // saved again as it was read
  EXPECT_EQ(log.CountContaining("there is no brush \"Glitter\""), 1);
  // An animated replay draws them on the default brush's replay twin.
  s.scene->recorder->SetRandomizeBrushesOnReplay(false);
  s.scene->board->StartReplay();
  for (int i = 0; i < 20; ++i) s.engine.Step(1.0 / 60);
  auto* twin =
      dynamic_cast<PolylineBased*>(s.Drawer("Marker" + BrushDrawerFactory::replayDrawerSuffix()));
  ASSERT_NE(twin, nullptr);
  EXPECT_EQ(twin->Strokes().size(), 2u);
}

TEST(ReplayRobustness, IdsAndLayersAtEitherEndOfTheRangeAreDrawnAndContinuedFrom) {
  ShippedScene s;
  std::vector<std::shared_ptr<Command>> list{ReadPage(kMin)};
  for (const std::string& brush : s.AllBrushes()) {
    for (int32_t end : {kMin, kMax}) {
      auto stroke = ReadStroke(brush, end, {-1, 0, 0}, end);
      list.push_back(stroke);
      list.push_back(ReadPoint(stroke, {0, 0.5f, 0}));
      list.push_back(ReadPoint(stroke, {1, 0, 0}));
    }
  }
  s.Open(list);
  // The Blob shape at the largest layer lies above the one at the smallest.
  std::vector<platform::SpriteShapeRenderer*> shapes;
  s.Drawer("Blob")->gameObject().GetComponentsInChildren(shapes, true);
  ASSERT_EQ(shapes.size(), 2u);
  EXPECT_LT(shapes[0]->renderQueue(), shapes[1]->renderQueue());
  EXPECT_GT(shapes[1]->renderQueue(), 0);
  // Drawing goes on from the last id without overflowing.
  s.scene->factory->SelectDrawerForDrawing("Blob");
  s.engine.input().PushFingerDown(1, {100, 100}, 0.055f, 0);
  s.engine.input().PushFingerMove(1, {140, 110}, 0.055f, 0);
  s.engine.Step(1.0 / 60);
  EXPECT_EQ(s.scene->board->LastStrokeCommand()->Id(), kMax);
  EXPECT_EQ(s.scene->board->LastStrokeCommand()->Layer(), kMax);
  shapes.clear();
  s.Drawer("Blob")->gameObject().GetComponentsInChildren(shapes, true);
  ASSERT_EQ(shapes.size(), 3u);
  EXPECT_GT(shapes[2]->renderQueue(), 0);
}

TEST(ReplayRobustness, PointsFarOutsideTheDrawingAreaAreSkippedWithOneLine) {
  ShippedScene s;
  testing::LogCapture log;
  auto farStroke = ReadStroke("Marker", 2, {1e30f, 0, 0});
  auto stroke = ReadStroke("Chalk", 3);
  auto far = ReadPoint(stroke, {0, -1e30f, 0});
  auto beyond = ReadPoint(stroke, {kDrawingAreaHalfSize * 1.5f, 0, 0});
  auto near = ReadPoint(stroke, {1, 1, 0});
  s.Open({ReadPage(), farStroke, ReadPoint(farStroke, {1, 0, 0}), stroke, far, beyond, near});
  EXPECT_EQ(s.LiveStrokes("Marker"), 0);
  EXPECT_EQ(s.LiveStrokes("Chalk"), 1);
  EXPECT_EQ(far->PreviousDrawnPoint(), (Vector3{}));
  EXPECT_EQ(beyond->PreviousDrawnPoint(), (Vector3{}));
  EXPECT_NEAR(s.Drawer("Chalk")->LastDrawnPoint().x, 1, 1e-5);
  EXPECT_EQ(log.CountContaining("outside the drawing area"), 1);
}

// Points whose depth is not their stroke's layer must not make fill mode run away (each
// point ran to the step cap and beyond the finger).
TEST(ReplayRobustness, StampsOfPointsOffTheirLayerStayBetweenTheFingersPositions) {
  ShippedScene s;
  auto stroke = ReadStroke("Eraser", 2, {-3, 0, 0});
  std::vector<std::shared_ptr<Command>> list{ReadPage(), stroke};
  for (int i = 1; i <= 20; ++i) list.push_back(ReadPoint(stroke, {-3 + 0.3f * i, 0, 40.0f}));
  s.Open(list);
  auto* eraser = dynamic_cast<SpritesBased*>(s.Drawer("Eraser"));
  ASSERT_NE(eraser, nullptr);
  ASSERT_EQ(eraser->CurrentStroke()->Element().size(), 1u);  // the stroke's one trail
  const platform::SpriteTrailRenderer& trail = *eraser->CurrentStroke()->Element().front();
  EXPECT_LT(trail.StampCount(), 100u);  // 6 units at 0.07 apart
  platform::Affine toWorld = trail.gameObject().LocalToWorld();
  for (const auto& stamp : trail.stamps()) EXPECT_LE(toWorld.Apply(stamp.position).x, 3.0f + 1e-4f);
}

// Speeds and pressures from a file may be anything finite: what a brush sizes by them stays
// within its own sizes.
TEST(ReplayRobustness, ExtremeSpeedsAndPressuresDrawWithinTheBrushesSizes) {
  ShippedScene s;
  for (const char* brush : {"Paws", "Eraser"}) {
    auto stroke = ReadStroke(brush, 2, {-3, 0, 0});
    std::vector<std::shared_ptr<Command>> list{ReadPage(), stroke};
    int i = 0;
    for (float speed : {3e20f, -3e20f, 1e-30f, 2.0f}) {
      auto point = std::make_shared<ProccessPointCommand>(2, stroke, Vector3{-3 + 0.7f * ++i, 0, 0},
                                                          speed, speed * 7);
      list.push_back(point);
    }
    s.Open(list);
    auto* drawer = dynamic_cast<SpritesBased*>(s.Drawer(brush));
    ASSERT_NE(drawer, nullptr);
    const SpritesBasedAsset& a = *drawer->spritesBasedAsset;
    ASSERT_EQ(drawer->CurrentStroke()->Element().size(), 1u);  // the stroke's one trail
    const platform::SpriteTrailRenderer& trail = *drawer->CurrentStroke()->Element().front();
    ASSERT_GT(trail.StampCount(), 4u);
    for (const auto& stamp : trail.stamps()) {
      float scale = stamp.scale;
      EXPECT_GE(scale, a.brushScale - 1e-6f) << brush;
      EXPECT_LE(scale, a.brushScale + a.sizeSpeedIncraseAmount + 1e-6f) << brush;
    }
  }
}

// Lists of everything the reader accepts, in random orders and combinations.
TEST(ReplayRobustness, RandomListsOfAnythingReplayWithoutFaultAndNumberingGoesOn) {
  ShippedScene s;
  std::vector<std::string> brushes = s.AllBrushes();
  brushes.push_back("NoSuchBrush");
  std::mt19937 random(20240611);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  auto coordinate = [&]() -> float {
    switch (pick(8)) {
      case 0:
        return 1e30f * (pick(2) ? 1 : -1);
      case 1:
        return kDrawingAreaHalfSize * (pick(2) ? 1 : -1);
      default:
        return static_cast<float>(pick(1000)) / 100.0f - 5.0f;
    }
  };
  auto id = [&]() -> int32_t {
    switch (pick(6)) {
      case 0:
        return kMax;
      case 1:
        return kMin;
      default:
        return pick(50) - 10;
    }
  };
  for (int list = 0; list < 40; ++list) {
    std::vector<std::shared_ptr<Command>> commands;
    std::vector<std::shared_ptr<StrokeCommand>> strokes;
    int length = 1 + pick(40);
    for (int i = 0; i < length; ++i) {
      int kind = pick(10);
      if (kind == 0) {
        commands.push_back(ReadPage(id()));
      } else if (kind == 1) {
        commands.push_back(std::make_shared<Command>(id()));
      } else if (kind <= 3 || strokes.empty()) {
        auto stroke =
            ReadStroke(brushes[static_cast<size_t>(pick(static_cast<int>(brushes.size())))], id(),
                       {coordinate(), coordinate(), coordinate()}, id());
        stroke->SetIsUndone(pick(5) == 0);
        strokes.push_back(stroke);
        if (pick(3)) commands.push_back(stroke);  // else written inline in its points only
      } else if (kind == 4) {
        commands.push_back(strokes[static_cast<size_t>(pick(static_cast<int>(strokes.size())))]);
      } else {
        auto& stroke = pick(4)
                           ? strokes.back()
                           : strokes[static_cast<size_t>(pick(static_cast<int>(strokes.size())))];
        commands.push_back(ReadPoint(stroke, {coordinate(), coordinate(), coordinate()},
                                     static_cast<float>(pick(3)) / 2));
      }
    }
    int32_t last = commands.back()->Id();
    ASSERT_NO_THROW(s.Open(commands)) << "list " << list;
    // An animated replay of the same list, half of them with random brushes.
    s.scene->recorder->SetRandomizeBrushesOnReplay(list % 2 == 1);
    s.scene->recorder->speedMultiplier = 1000;
    s.scene->board->StartReplay();
    for (int f = 0; f < 5 && s.scene->recorder->IsReplaying(); ++f) s.engine.Step(1.0 / 60);
    s.scene->board->StopReplay();
    s.engine.Step(1.0 / 60);
    EXPECT_FALSE(s.scene->recorder->IsReplaying());
    // Drawing goes on after the opened list's last id.
    s.scene->factory->SelectDrawerForDrawing("Marker");
    s.engine.input().PushFingerDown(1, {50, 50}, 0.055f, 0);
    s.engine.input().PushFingerMove(1, {90, 60}, 0.055f, 0);
    s.engine.input().PushFingerUp(1, {90, 60}, 0);
    s.engine.Step(1.0 / 60);
    bool hasPage = false;
    for (auto& c : commands) hasPage = hasPage || dynamic_cast<PageCommand*>(c.get());
    if (hasPage) {
      EXPECT_EQ(s.scene->board->LastStrokeCommand()->Id(), last == kMax ? kMax : last + 1)
          << "list " << list;
    }
  }
}

}  // namespace
}  // namespace plimsy

namespace plimsy {
namespace {

// The stamps of a stamp brush are scene objects of their own: none may stay visible after
// the stroke they belong to was undone mid-drag.
TEST(BoardUndo, UndoMidDragOfAStampBrushLeavesNoStampOnThePage) {
  testing::ShippedScene s;
  s.scene->factory->SelectDrawerForDrawing("Paws");
  platform::Input& input = s.engine.input();
  input.PushFingerDown(1, {60, 100}, 0.055f, 0);
  for (int i = 1; i <= 4; ++i) input.PushFingerMove(1, {60.0f + 25 * i, 100}, 0.055f, 0);
  s.engine.Step(1.0 / 60);
  s.scene->board->Undo();
  for (int i = 5; i <= 9; ++i) input.PushFingerMove(1, {60.0f + 25 * i, 100}, 0.055f, 0);
  input.PushFingerUp(1, {290, 100}, 0);
  s.engine.Step(1.0 / 60);
  std::vector<platform::SpriteRenderer*> stamps;
  s.Drawer("Paws")->gameObject().GetComponentsInChildren(stamps, /*includeInactive=*/false);
  EXPECT_TRUE(stamps.empty());
  for (const auto& c : s.Recorded()) {
    auto* point = dynamic_cast<ProccessPointCommand*>(c.get());
    if (point) {
      EXPECT_LT(point->InputPoint().x, 0.5f);  // only moves from before the undo
    }
  }
}

}  // namespace
}  // namespace plimsy
