/*
 * Checks a brush that draws an outer polyline through the stroke's points and a set of chords
 * joining earlier points to later ones. Each accepted point extends the polyline and may fill the
 * next chord slot, once it lies far enough from the point where the next chord starts. The first
 * fixture checks geometry, limits and the rendered list through DrawRow, SetSlots and Frame; the
 * last one compares whole screens, live against replayed. Drawers share their asset objects with
 * the tests, so a setting changed before a stroke takes effect in it.
 */
#include "brushes/meshed_corners.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "brushes/brush_test_support.h"
#include "brushes/registry_support.h"
#include "platform/camera.h"
#include "platform/images.h"
#include "render/world_renderer.h"
#include "support/test_support.h"

namespace plimsy {
namespace {

using testing::MakePalette;
using testing::MakePoint;
using testing::MakeStroke;

class MeshedCornersTest : public ::testing::Test {
 protected:
  // The minimum draw distance of 0.01 is below the smallest spacing used by the tests, 0.02, so no
  // point of a row is dropped for being too close. The texture offset and feather are set to
  // values the tests can recognise on the line set.
  void SetUp() override {
    Utilities::ResetIntegerGenerator(0);
    asset = std::make_shared<MeshedCornersAsset>();
    asset->innerLineTexture = platform::Texture::Create(platform::Image(4, 2, {1, 1, 1, 1}));
    asset->innerLineTextureOffset = 0.25f;
    asset->feather = 0.4f;
    colors = std::make_shared<ColorsAsset>();
    colors->colorsDescriptorsAsset = MakePalette({{1, 0, 0, 1}, {0, 0, 1, 1}});
    colors->PrefferedStrokeColor = colors->colorsDescriptorsAsset->colorsDescriptors[0];
    fill = std::make_shared<FillRateAsset>();
    fill->minDrawDistance = 0.01f;
    MeshedCorners* t = registry.AddTemplate<MeshedCorners>("Web", fill);
    t->meshedCornersAsset = asset;
    t->brushColorsAsset = colors;
    drawer = registry.ForDrawing<MeshedCorners>("Web");
  }
  // n points `spacing` apart along x; returns how many moves were accepted.
  int DrawRow(int n, float spacing, float speed = 0, float pressure = 0, float y = 0) {
    // The start is the first of the n points, so at most n - 1 moves can be accepted and n = 1
    // sends none.
    auto s = MakeStroke("Web", {0, y, 0});
    drawer->ProccessStroke(s);
    int accepted = 0;
    for (int i = 1; i < n; ++i) {
      auto p = MakePoint(s, {spacing * static_cast<float>(i), y, 0}, speed, pressure);
      accepted += drawer->ProccessPoint(p) ? 1 : 0;
    }
    return accepted;
  }
  // The line set has its full number of slots from the start, so the chords drawn are counted by
  // the set flag and not by LineCount.
  int SetSlots() const {
    int n = 0;
    for (int i = 0; i < drawer->InnerLines()->LineCount(); ++i)
      n += drawer->InnerLines()->Line(i).set ? 1 : 0;
    return n;
  }
  const std::vector<std::shared_ptr<platform::LineDrawable>>& Frame() {
    engine.Step(1.0 / 60);
    return platform::WorldRenderer::Of(engine).LastFrame();
  }

  platform::HeadlessEngine engine;
  testing::TestRegistry registry;
  std::shared_ptr<MeshedCornersAsset> asset;
  std::shared_ptr<ColorsAsset> colors;
  std::shared_ptr<FillRateAsset> fill;
  MeshedCorners* drawer = nullptr;
};

// A single point has no earlier point to join, so no slot may be filled.
TEST_F(MeshedCornersTest, TheStartPointIsOneThinOuterVertexAndNoChord) {
  DrawRow(1, 0);
  const auto& line = drawer->CurrentPolyline();
  ASSERT_EQ(line->VertexCount(), 1u);
  EXPECT_FLOAT_EQ(line->Vertex(0).width, asset->outerLineMinWidth);
  EXPECT_EQ(line->Vertex(0).color, (Color{1, 0, 0, 1}));
  EXPECT_EQ(SetSlots(), 0);
}

TEST_F(MeshedCornersTest, ChordsJoinEarlierPointsOnceTheyAreThresholdApart) {
  // Points 0.3 apart with a threshold of 0.7: 0 to 3, then 1 to 4, then 2 to 5.
  DrawRow(6, 0.3f, 1, 0);
  // Point 3 is 0.9 from point 0, which fills slot 0 and moves the chord start to point 1. That one
  // is only 0.6 away, below 0.7, so point 3 adds no second chord. Points 4 and 5 repeat this from
  // points 1 and 2.
  const auto& lines = *drawer->InnerLines();
  ASSERT_EQ(SetSlots(), 3);
  for (int slot = 0; slot < 3; ++slot) {
    const auto& l = lines.Line(slot);
    EXPECT_NEAR(l.from.x, 0.3f * static_cast<float>(slot), 1e-6) << slot;
    EXPECT_NEAR(l.to.x, 0.3f * static_cast<float>(slot + 3), 1e-6) << slot;
    EXPECT_EQ(l.color, (Color{1, 0, 0, 1}));
    EXPECT_FLOAT_EQ(l.width, asset->GetInnerLinesWidth(1, 0));
  }
  // Also the next slot to fill: chords from points 0, 1 and 2 are done.
  EXPECT_EQ(drawer->LastStartIndex(), 3);
  EXPECT_FLOAT_EQ(drawer->CurrentPolyline()->Vertex(5).width, asset->GetOuterLineWidth(1, 0));
}

// With speed and pressure both 0.5 the widths are halfway: 0.09 between 0.08 and 0.1 for the outer
// line, 0.065 between 0.05 and 0.08 for the chords. Values of 2 must stop at the upper bound.
TEST_F(MeshedCornersTest, TheWidthsAverageSpeedAndPressureBetweenTheirBounds) {
  struct Case {
    float speed, pressure, outer, inner;
  };
  for (Case c :
       {Case{0, 0, 0.08f, 0.05f}, Case{0.5f, 0.5f, 0.09f, 0.065f}, Case{2, 2, 0.1f, 0.08f}}) {
    EXPECT_NEAR(asset->GetOuterLineWidth(c.speed, c.pressure), c.outer, 1e-6);
    EXPECT_NEAR(asset->GetInnerLinesWidth(c.speed, c.pressure), c.inner, 1e-6);
  }
}

TEST_F(MeshedCornersTest, TheChordsAreOneLineSetOfAThousandTexturedSlotsOnTheStrokesLayer) {
  // Two points 0.3 apart make no chord, so this also shows that the set and its settings exist
  // before any slot is filled.
  DrawRow(2, 0.3f);
  const auto& lines = *drawer->InnerLines();
  EXPECT_EQ(lines.LineCount(), MeshedCorners::MAXLinesCount);
  EXPECT_EQ(lines.texture(), asset->innerLineTexture);
  EXPECT_FLOAT_EQ(lines.textureOffset(), 0.25f);
  EXPECT_FLOAT_EQ(lines.feather(), 0.4f);
  EXPECT_EQ(lines.widthMode(), platform::LineWidthMode::WorldXY);
  EXPECT_EQ(lines.renderOrder(), drawer->CurrentStrokeCommand()->Layer());
  EXPECT_EQ(drawer->CurrentPolyline()->renderOrder(), lines.renderOrder());
  EXPECT_EQ(drawer->CurrentStroke()->polyline, drawer->CurrentPolyline());
  EXPECT_EQ(drawer->CurrentStroke()->lines, drawer->InnerLines());
}

TEST_F(MeshedCornersTest, AStrokeStopsAcceptingPointsAtAThousandDrawnPoints) {
  // Of the 1199 moves offered 999 are accepted, which makes 1000 drawn points with the start.
  EXPECT_EQ(DrawRow(1200, 0.02f), MeshedCorners::MAXLinesCount - 1);
  EXPECT_EQ(drawer->DrawnPoints().size(), 1000u);
  EXPECT_EQ(drawer->CurrentPolyline()->VertexCount(), 1000u);
  DrawRow(3, 0.02f, 0, 0, 1);  // the next stroke starts afresh
  EXPECT_EQ(drawer->DrawnPoints().size(), 3u);
}

// Curve mode draws ten points per completed segment, so the cap on accepted points lets a
// stroke pass a thousand drawn points: the chords then stop at the last slot.
TEST_F(MeshedCornersTest, PastTheLastSlotAStrokeGetsNoMoreChordsButItsOuterLineGoesOn) {
  fill->useCurvesAtHighSpeed = true;
  asset->threshold = 0;  // one chord per drawn point
  // Speed 1 brings in the curves. The 399 moves stay under the cap on accepted points, while about
  // ten drawn points for each take the stroke far past 1000.
  DrawRow(400, 0.05f, 1, 0);
  EXPECT_GT(drawer->DrawnPoints().size(), 1000u);
  EXPECT_EQ(drawer->CurrentPolyline()->VertexCount(), drawer->DrawnPoints().size());
  // The start index stops one past the last slot, 999, and must not grow with the outer line.
  EXPECT_EQ(drawer->LastStartIndex(), MeshedCorners::MAXLinesCount);
  EXPECT_EQ(SetSlots(), MeshedCorners::MAXLinesCount);
  EXPECT_EQ(drawer->InnerLines()->DirtySlots().size(), 1000u) << "no write outside the set";
}

TEST_F(MeshedCornersTest, UndoRemovesOuterLineAndChordsFromTheNextFrame) {
  DrawRow(6, 0.3f);
  DrawRow(6, 0.3f, 0, 0, 1);
  // The shared pointers of the second stroke outlive its removal, so the test can look for them in
  // later frames and check their disposal.
  auto polyline = drawer->CurrentPolyline();
  auto lines = drawer->InnerLines();
  auto frame = Frame();
  // Each stroke adds two drawables, so entries 2 and 3 belong to the second stroke.
  ASSERT_EQ(frame.size(), 4u);
  EXPECT_EQ(frame[2], polyline) << "the outer line, then its chords";
  EXPECT_EQ(frame[3], lines);
  drawer->Undo();
  frame = Frame();
  EXPECT_EQ(frame.size(), 2u);
  EXPECT_EQ(std::count(frame.begin(), frame.end(), polyline), 0);
  EXPECT_EQ(std::count(frame.begin(), frame.end(), lines), 0);
  drawer->Redo();
  EXPECT_EQ(Frame().size(), 4u);
  drawer->Hide();
  EXPECT_EQ(Frame().size(), 0u);
  drawer->Show();
  drawer->Dispose();
  EXPECT_TRUE(polyline->IsDisposed());
  EXPECT_TRUE(lines->IsDisposed());
  EXPECT_EQ(Frame().size(), 0u);
}

}  // namespace
}  // namespace plimsy

namespace plimsy {
namespace {

// With a threshold of 0.5 and points 0.3 apart, the point at 0.6 fills slot 0, so there is a chord
// to compare with. The outer vertices must have alpha 1 * 0.5 while their blue stays 1, which
// shows that only alpha is scaled; the chord keeps alpha 1.
TEST(MeshedCornersOuterLine, ItsAlphaSettingScalesTheOuterLineOnlyAndDefaultsToOpaque) {
  platform::HeadlessEngine engine;
  testing::TestRegistry registry;
  auto asset = std::make_shared<MeshedCornersAsset>();
  EXPECT_EQ(asset->outerLineAlpha, 1.0f);
  asset->outerLineAlpha = 0.5f;
  asset->threshold = 0.5f;
  auto colors = std::make_shared<ColorsAsset>();
  colors->colorsDescriptorsAsset = testing::MakePalette({{0, 0.5f, 1, 1}});
  colors->PrefferedStrokeColor = colors->colorsDescriptorsAsset->colorsDescriptors[0];
  auto fill = std::make_shared<FillRateAsset>();
  fill->minDrawDistance = 0.01f;
  auto* t = registry.AddTemplate<MeshedCorners>("Web", fill);
  t->meshedCornersAsset = asset;
  t->brushColorsAsset = colors;
  auto* drawer = registry.ForDrawing<MeshedCorners>("Web");
  auto s = testing::MakeStroke("Web", {0, 0, 0});
  drawer->ProccessStroke(s);
  for (int i = 1; i <= 4; ++i) {
    auto p = testing::MakePoint(s, {0.3f * static_cast<float>(i), 0, 0}, 0, 0);
    drawer->ProccessPoint(p);
  }
  const auto& line = *drawer->CurrentPolyline();
  ASSERT_EQ(line.VertexCount(), 5u);
  for (size_t i = 0; i < line.VertexCount(); ++i) {
    EXPECT_FLOAT_EQ(line.Vertex(i).color.a, 0.5f);
    EXPECT_FLOAT_EQ(line.Vertex(i).color.b, 1.0f);
  }
  ASSERT_TRUE(drawer->InnerLines()->Line(0).set);
  EXPECT_FLOAT_EQ(drawer->InnerLines()->Line(0).color.a, 1.0f);
}

// The shipped look: a smooth translucent outer line under textured chords, on a screen.
class WebPictureTest : public ::testing::Test {
 protected:
  // Leaves the drawer to the test, which photographs the empty page before any brush is selected.
  void SetUp() override {
    Utilities::ResetIntegerGenerator(0);
    asset = std::make_shared<MeshedCornersAsset>();
    asset->feather = 0.3f;
    asset->outerLineMinWidth = 0.36f;
    asset->outerLineMaxWidth = 0.46f;
    asset->outerLineAlpha = 0.8f;
    asset->innerLinesMinWidth = 0.07f;
    asset->innerLinesLineMaxWidth = 0.1f;
    asset->threshold = 0.8f;
    asset->smooth = true;
    // Green changes along the picture and blue across it, so chords whose texture is shifted or
    // flipped either way give different pixels.
    platform::Image chord(8, 4);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 8; ++x)
        chord.SetPixel(x, y,
                       {1, 0.6f + 0.05f * static_cast<float>(x), 0.2f * static_cast<float>(y), 1});
    asset->innerLineTexture = platform::Texture::Create(std::move(chord));
    auto colors = std::make_shared<ColorsAsset>();
    colors->colorsDescriptorsAsset = MakePalette({{0.1f, 0.3f, 0.9f, 1}});
    colors->PrefferedStrokeColor = colors->colorsDescriptorsAsset->colorsDescriptors[0];
    auto fill = std::make_shared<FillRateAsset>();
    fill->minDrawDistance = 0.01f;
    MeshedCorners* t = registry.AddTemplate<MeshedCorners>("Web", fill);
    t->meshedCornersAsset = asset;
    t->brushColorsAsset = colors;
  }
  // Uses EXPECT_TRUE because the fatal ASSERT macros cannot be used in a function that returns a
  // value.
  platform::Image Screen() {
    engine.Step(1.0 / 60);
    platform::Image img;
    EXPECT_TRUE(engine.mainCamera().CaptureScreen(img));
    return img;
  }

  platform::HeadlessEngine engine{320, 200, true};
  testing::TestRegistry registry;
  std::shared_ptr<MeshedCornersAsset> asset;
};

TEST_F(WebPictureTest, AStrokeDrawnLiveLooksAsReplayedAndUndoesHidesAndShows) {
  platform::Image empty = Screen();
  auto* drawer = registry.ForDrawing<MeshedCorners>("Web");
  // A scribble that loops back over itself, two points a frame.
  auto stroke = MakeStroke("Web", {-6, 0, 0});
  drawer->ProccessStroke(stroke);
  struct Move {
    Vector3 at;
    float speed;
  };
  // Every move is kept with its speed, since the replay needs the same positions and widths to
  // give the same picture.
  std::vector<Move> moves;
  for (int i = 1; i < 240; ++i) {
    // t runs to 11.95, so x goes from -6 to 6 near t = 6.28 and then back to about -4.2 while y
    // swings between -3.5 and 3.5. The speed varies between 0 and 1, which varies the widths.
    float t = static_cast<float>(i) * 0.05f;
    moves.push_back(
        {{-6 + 12 * std::sin(t * 0.25f), 3.5f * std::sin(t * 1.7f), 0}, 0.5f + 0.5f * std::sin(t)});
    auto move = MakePoint(stroke, moves.back().at, moves.back().speed, 0.5f);
    drawer->ProccessPoint(move);
    if (i % 2 == 0) Screen();
  }
  // Makes sure the picture holds over a hundred chords and not just an outer line.
  ASSERT_GT(drawer->LastStartIndex(), 100);
  // The last move, i = 239, came after the last frame of the loop, so this is the first frame to
  // include it.
  Screen();
  platform::Image live = Screen();
  // Without this check, a brush that draws nothing would pass all the comparisons below.
  EXPECT_FALSE(plimsy::testing::ImagesEqual(empty, live));

  drawer->Hide();
  EXPECT_TRUE(plimsy::testing::ImagesEqual(empty, Screen())) << "hidden";
  drawer->Show();
  EXPECT_TRUE(plimsy::testing::ImagesEqual(live, Screen())) << "shown again";
  drawer->Undo();
  EXPECT_TRUE(plimsy::testing::ImagesEqual(empty, Screen())) << "undone";
  drawer->Redo();
  EXPECT_TRUE(plimsy::testing::ImagesEqual(live, Screen())) << "redone";

  // Replayed by the replay twin in one frame, the drawing one hidden.
  drawer->Hide();
  auto* replay = registry.ForReplay<MeshedCorners>("Web");
  ASSERT_NE(replay, drawer);
  // The same stroke command is used again, so both drawers work from the same start and layer.
  replay->ReplayStroke(stroke);
  for (const Move& m : moves) {
    auto move = MakePoint(stroke, m.at, m.speed, 0.5f);
    replay->ReplayProccessPoint(move);
  }
  // Equal start indices mean that both drawers made the same number of chords, although one was
  // spread over more than a hundred frames.
  EXPECT_EQ(replay->LastStartIndex(), drawer->LastStartIndex());
  EXPECT_TRUE(plimsy::testing::ImagesEqual(live, Screen())) << "replayed";
}

}  // namespace
}  // namespace plimsy
