#include <gtest/gtest.h>

#include <vector>

#include "brushes/brush_drawer_base.h"
#include "brushes/brush_test_support.h"

namespace plimsy {
namespace {

using testing::MakePoint;
using testing::MakeStroke;

// Records where it was asked to draw.
class RecordingDrawer : public BrushDrawerBase {
 public:
  PLIMSY_COMPONENT(RecordingDrawer)
  std::vector<Vector3> starts, drawn;
  std::vector<Vector3> previous;  // PreviousDrawnPoint seen by each DrawPoint

  bool CanUndo() override { return false; }
  bool CanRedo() override { return false; }
  void Undo() override {}
  void Redo() override {}
  void Dispose() override {}
  void Hide() override {}
  void Show() override {}
  void DisposeLeftStrokes() override {}

 protected:
  void SetBrushColorsAsset() override {}
  void InitializeNewStroke(const std::shared_ptr<StrokeCommand>&) override {}
  void DrawStartPoint(const std::shared_ptr<StrokeCommand>& cmd) override {
    starts.push_back(cmd->DrawnPoint());
  }
  void DrawPoint(ProccessPointCommand& cmd) override {
    drawn.push_back(cmd.DrawnPoint());
    previous.push_back(cmd.PreviousDrawnPoint());
  }
};

class PipelineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Utilities::ResetIntegerGenerator(0);
    fill = std::make_shared<FillRateAsset>();
    drawer = testing::MakeDrawer<RecordingDrawer>("Rec", fill);
    stroke = MakeStroke("Rec", {0, 0, 0});
    drawer->ProccessStroke(stroke);
  }
  bool Move(float x, float y, float speed = 0) {
    auto p = MakePoint(stroke, {x, y, 0}, speed, 0);
    return drawer->ProccessPoint(p);
  }
  std::vector<float> DrawnX() const {
    std::vector<float> xs;
    for (auto& p : drawer->drawn) xs.push_back(p.x);
    return xs;
  }

  platform::HeadlessEngine engine;
  std::shared_ptr<FillRateAsset> fill;
  RecordingDrawer* drawer = nullptr;
  std::shared_ptr<StrokeCommand> stroke;
};

TEST_F(PipelineTest, AStrokeStartDrawsItsInputPointOnTheStrokesLayer) {
  ASSERT_EQ(drawer->starts.size(), 1u);
  EXPECT_EQ(drawer->starts[0], (Vector3{0, 0, stroke->Layer() / -10.0f}));
  EXPECT_EQ(drawer->CurrentStrokeCommand(), stroke);
  EXPECT_EQ(drawer->LastFourInputPoints().size(), 1u);
}

TEST_F(PipelineTest, ARejectedPointChangesNothingButTheComputedDistance) {
  fill->minDrawDistance = 0.3f;
  EXPECT_FALSE(Move(0.2f, 0));
  EXPECT_TRUE(drawer->drawn.empty());
  EXPECT_EQ(drawer->LastDrawnPoint().x, 0);
  EXPECT_EQ(drawer->LastFourInputPoints().size(), 1u);
  EXPECT_FLOAT_EQ(drawer->CurrentMinDrawDistance(), 0.3f);
}

TEST_F(PipelineTest, APointAtExactlyTheMinimumDistanceIsAccepted) {
  fill->minDrawDistance = 0.5f;
  EXPECT_TRUE(Move(0.5f, 0));
  EXPECT_EQ(DrawnX(), (std::vector<float>{0.5f}));
}

TEST_F(PipelineTest, TheDynamicRateMovesTowardsTheHighSpeedDistanceBySpeed) {
  fill->useDynamicFillRate = true;
  fill->minDrawDistance = 0.1f;
  fill->minDrawDistanceAtHighSpeed = 1;
  Move(10, 0, 0.1f);  // slow: resets the drawer's value to 0.1
  EXPECT_FLOAT_EQ(drawer->CurrentMinDrawDistance(), 0.1f);
  Move(20, 0, 0.5f);  // not below the threshold 0.5
  EXPECT_FLOAT_EQ(drawer->CurrentMinDrawDistance(), 0.55f);
  Move(30, 0, 1.0f);
  EXPECT_FLOAT_EQ(drawer->CurrentMinDrawDistance(), 1.0f);
  Move(40, 0, 0.4f);
  EXPECT_FLOAT_EQ(drawer->CurrentMinDrawDistance(), 0.1f);
}

TEST_F(PipelineTest, AFreshDrawerStartsTheDynamicRateFromZero) {
  fill->useDynamicFillRate = true;
  fill->minDrawDistanceAtHighSpeed = 1;
  Move(10, 0, 0.5f);
  EXPECT_FLOAT_EQ(drawer->CurrentMinDrawDistance(), 0.5f);  // 0 + 0.5 * (1 - 0)
}

TEST_F(PipelineTest, FillModeLeavesARowOfPointsOneMinimumDistanceApart) {
  fill->fillEmptySpaces = true;
  fill->minDrawDistance = 0.1f;
  EXPECT_TRUE(Move(0.35f, 0));
  ASSERT_EQ(drawer->drawn.size(), 3u);
  EXPECT_NEAR(drawer->drawn[0].x, 0.1f, 1e-6);
  EXPECT_NEAR(drawer->drawn[1].x, 0.2f, 1e-6);
  EXPECT_NEAR(drawer->drawn[2].x, 0.3f, 1e-6);
  for (auto& p : drawer->previous) EXPECT_EQ(p.x, 0);  // every step sees the same previous point
  // The next input point's steps start from 0.3; at 0.4 the input point is one step away, not
  // more, so the remainder waits for the next input point.
  drawer->drawn.clear();
  EXPECT_TRUE(Move(0.5f, 0));
  ASSERT_EQ(drawer->drawn.size(), 1u);
  EXPECT_NEAR(drawer->drawn[0].x, 0.4f, 1e-6);
  drawer->drawn.clear();
  EXPECT_TRUE(Move(0.75f, 0));
  ASSERT_EQ(drawer->drawn.size(), 3u);
  EXPECT_NEAR(drawer->drawn[2].x, 0.7f, 1e-5);
}

TEST_F(PipelineTest, FillModeOneMinimumDistanceAwayDrawsTheInputPointItself) {
  fill->fillEmptySpaces = true;
  fill->minDrawDistance = 0.25f;
  EXPECT_TRUE(Move(0, 0.25f));
  ASSERT_EQ(drawer->drawn.size(), 1u);
  EXPECT_FLOAT_EQ(drawer->drawn[0].y, 0.25f);
}

// A point read from a file keeps its z, which need not be its stroke's layer depth: every
// distance is measured in the drawing plane, so such a point draws what it would on its layer.
TEST_F(PipelineTest, DistancesAreMeasuredInTheDrawingPlaneWhateverTheInputDepth) {
  fill->fillEmptySpaces = true;
  fill->minDrawDistance = 0.1f;
  ProccessPointCommand offLayer(stroke->Id(), stroke, {0.35f, 0, 50}, 0, 0);
  EXPECT_TRUE(drawer->ProccessPoint(offLayer));
  ASSERT_EQ(drawer->drawn.size(), 3u);
  EXPECT_NEAR(drawer->drawn[2].x, 0.3f, 1e-6);
  for (auto& p : drawer->drawn) EXPECT_EQ(p.z, stroke->Layer() / -10.0f);
  drawer->drawn.clear();
  ProccessPointCommand nearButDeep(stroke->Id(), stroke, {0.35f, 0.05f, -1e6f}, 0, 0);
  EXPECT_FALSE(drawer->ProccessPoint(nearButDeep));  // 0.05 away in the plane
  EXPECT_TRUE(drawer->drawn.empty());
}

TEST_F(PipelineTest, FillStepsNeverRunPastTheInputPoint) {
  fill->fillEmptySpaces = true;
  fill->minDrawDistance = 0.001f;
  EXPECT_TRUE(Move(50, 0));  // 50,000 steps' worth: bounded, so one event cannot stall
  EXPECT_EQ(drawer->drawn.size(), 10000u);
  EXPECT_NEAR(drawer->drawn.back().x, 10.0f, 0.01f);
  drawer->drawn.clear();
  fill->minDrawDistance = 0.3f;
  float from = drawer->LastDrawnPoint().x;
  EXPECT_TRUE(Move(from + 0.95f, 0));  // three steps, never beyond the input point
  EXPECT_EQ(drawer->drawn.size(), 3u);
  EXPECT_LE(drawer->drawn.back().x, from + 0.95f);
}

TEST_F(PipelineTest, OnlyPointsOfTheStrokeInHandWithinTheDrawingAreaAreTaken) {
  fill->minDrawDistance = 0.1f;
  auto other = MakeStroke("Rec", {0, 0, 0});
  auto foreign = MakePoint(other, {1, 0, 0});
  EXPECT_FALSE(drawer->ProccessPoint(foreign));
  ProccessPointCommand far(stroke->Id(), stroke, {1e30f, 0, 0}, 0, 0);
  EXPECT_FALSE(drawer->ProccessPoint(far));
  ProccessPointCommand edge(stroke->Id(), stroke, {kDrawingAreaHalfSize, -1, 0}, 0, 0);
  EXPECT_TRUE(drawer->ProccessPoint(edge));
  EXPECT_EQ(drawer->drawn.size(), 1u);
  EXPECT_TRUE(drawer->HasStrokeInHand());
}

TEST_F(PipelineTest, FillAndCurvesBothOnDrawDirectly) {
  fill->fillEmptySpaces = true;
  fill->useCurvesAtHighSpeed = true;
  fill->minDrawDistance = 0.1f;
  Move(0.35f, 0, 1);
  EXPECT_EQ(DrawnX(), (std::vector<float>{0.35f}));
}

TEST_F(PipelineTest, CurveModeDrawsTenPointsPerSegmentWithSinglePrecisionSteps) {
  fill->useCurvesAtHighSpeed = true;
  fill->minDrawDistance = 0.1f;
  Move(1, 0, 1);
  Move(2, 0, 1);
  EXPECT_TRUE(drawer->drawn.empty());  // one to three fast points draw nothing
  Move(3, 0, 1);
  ASSERT_EQ(drawer->drawn.size(), 10u);
  // Control points on a straight line at x = 0, 1, 2, 3: x(t) = 3t.
  float t = 0;
  for (size_t i = 0; i < 10; ++i, t += 0.1f) EXPECT_NEAR(drawer->drawn[i].x, 3 * t, 1e-5);
  // t reaches 1.0000001 after ten steps, so x = 3 itself is not drawn by this segment; it is
  // t = 0 of the next one.
  EXPECT_LT(drawer->drawn.back().x, 3);
  drawer->drawn.clear();
  Move(4, 0, 1);
  Move(5, 0, 1);
  Move(6, 0, 1);
  ASSERT_EQ(drawer->drawn.size(), 10u);
  EXPECT_FLOAT_EQ(drawer->drawn.front().x, 3);
}

TEST_F(PipelineTest, CurveResolutionThickensTheSegment) {
  fill->useCurvesAtHighSpeed = true;
  fill->curveResolution = 2;
  fill->minDrawDistance = 0.1f;
  for (int i = 1; i <= 3; ++i) Move(static_cast<float>(i), 0, 1);
  EXPECT_GE(drawer->drawn.size(), 20u);
  EXPECT_LE(drawer->drawn.size(), 21u);
}

TEST_F(PipelineTest, ASlowPointInCurveModeIsDrawnDirectlyAndDropsTheNewestCollectedPoint) {
  fill->useCurvesAtHighSpeed = true;
  fill->minDrawDistance = 0.1f;
  Move(1, 0, 1);
  Move(2, 0, 1);
  ASSERT_EQ(drawer->LastFourInputPoints().size(), 3u);
  Move(2.5f, 0, 0.1f);  // slow
  EXPECT_EQ(DrawnX(), (std::vector<float>{2.5f}));
  ASSERT_EQ(drawer->LastFourInputPoints().size(), 2u);
  EXPECT_EQ(drawer->LastFourInputPoints()[1].x, 1);
  drawer->drawn.clear();
  Move(3, 0, 1);
  EXPECT_TRUE(drawer->drawn.empty());
  Move(4, 0, 1);  // 0, 1, 3, 4 complete a segment
  EXPECT_EQ(drawer->drawn.size(), 10u);
}

TEST_F(PipelineTest, ANewStrokeDiscardsCollectedCurvePoints) {
  fill->useCurvesAtHighSpeed = true;
  Move(1, 0, 1);
  Move(2, 0, 1);
  auto next = MakeStroke("Rec", {5, 5, 0});
  drawer->ProccessStroke(next);
  ASSERT_EQ(drawer->LastFourInputPoints().size(), 1u);
  EXPECT_EQ(drawer->LastFourInputPoints()[0].x, 5);
}

class ColourDefaulting : public ::testing::Test {
 protected:
  platform::HeadlessEngine engine;
};

TEST_F(ColourDefaulting, AnUnsetColourTakesThePreferredColourAndARecordedOneIsKept) {
  auto colors = std::make_shared<ColorsAsset>();
  colors->colorsDescriptorsAsset = testing::MakePalette({{1, 0, 0, 1}, {0, 0, 1, 0.3f}});
  auto blue = colors->colorsDescriptorsAsset->colorsDescriptors[1];
  blue->isTransparant = true;
  blue->transparency = 0.6f;
  colors->PrefferedStrokeColor = blue;
  auto* d = testing::MakeDrawer<RecordingDrawer>("Rec");
  d->brushColorsAsset = colors;

  auto fresh = MakeStroke("Rec");
  d->ProccessStroke(fresh);
  EXPECT_EQ(fresh->StrokeColor(), (Color{0, 0, 1, 0.6f}));

  auto recorded = std::make_shared<StrokeCommand>(5, "Rec", 5, Color{0, 1, 0, 1}, Vector3{}, 0.5f);
  d->ReplayStroke(recorded);
  EXPECT_EQ(recorded->StrokeColor(), (Color{0, 1, 0, 1}));
}

TEST_F(ColourDefaulting, AnUnsetColourStaysUnsetWithoutColourSettings) {
  auto* d = testing::MakeDrawer<RecordingDrawer>("Rec");
  auto fresh = MakeStroke("Rec");
  d->ProccessStroke(fresh);
  EXPECT_EQ(fresh->StrokeColor(), (Color{0, 0, 0, 0}));
  auto colors = std::make_shared<ColorsAsset>();  // settings without a preferred colour
  d->brushColorsAsset = colors;
  d->ProccessStroke(fresh);
  EXPECT_EQ(fresh->StrokeColor(), (Color{0, 0, 0, 0}));
}

TEST(BezierUtils, IsTheCubicBezierPerComponent) {
  EXPECT_FLOAT_EQ(BezierUtils::GetPointOnBezierCurve(0.5f, 0.f, 1.f, 2.f, 3.f), 1.5f);
  Vector3 p = BezierUtils::GetPointOnBezierCurve(0.25f, {0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0});
  // (1-t)^3*0 + 3(1-t)^2 t*0 + 3(1-t)t^2*1 + t^3*1 for x; 3(1-t)^2 t + 3(1-t) t^2 for y.
  EXPECT_NEAR(p.x, 3 * 0.75f * 0.0625f + 0.015625f, 1e-6);
  EXPECT_NEAR(p.y, 3 * 0.5625f * 0.25f + 3 * 0.75f * 0.0625f, 1e-6);
}

}  // namespace
}  // namespace plimsy
