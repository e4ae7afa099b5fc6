/*
 * Checks the drawers that turn a stroke into a single polyline: its width, colour and texture,
 * then undo and redo, disposal, hiding and error reports. Drawers come from Make, which hands them
 * the fixture's assets by pointer, so a change made to an asset after Make still reaches the
 * drawer. A live stroke enters through ProccessStroke, followed by its points through
 * ProccessPoint, and the outcome is read from CurrentStroke()->Element(). What gets rendered is
 * judged by the renderer's last frame, so those tests step the engine before counting.
 */
#include "brushes/polyline_brushes.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "brushes/brush_test_support.h"
#include "platform/crash_reporting.h"
#include "render/world_renderer.h"
#include "support/test_support.h"

namespace plimsy {
namespace {

using testing::MakePalette;
using testing::MakePoint;
using testing::MakeStroke;

class PolylineBrushTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Numbering restarts for each test, so the stroke ids, and the layers and depths that follow
    // from them, do not depend on which tests ran before.
    Utilities::ResetIntegerGenerator(0);
    asset = std::make_shared<PolylineAsset>();
    colors = std::make_shared<ColorsAsset>();
    colors->colorsDescriptorsAsset = MakePalette({{1, 0, 0, 1}, {0, 0, 1, 1}});
    // The chosen colour is the palette's first entry itself, red, and not a copy: a texture set
    // through PrefferedStrokeColor is set on that palette entry as well.
    colors->PrefferedStrokeColor = colors->colorsDescriptorsAsset->colorsDescriptors[0];
  }
  template <class T>
  T* Make(const std::string& name = "Brush") {
    // Both assets are assigned here, so a test that wants other colours, or none, has to replace
    // brushColorsAsset after this call.
    T* d = testing::MakeDrawer<T>(name);
    d->polylineAsset = asset;
    d->brushColorsAsset = colors;
    return d;
  }
  // Draws a stroke of n points 0.5 apart along x at the given speed and pressure.
  template <class T>
  std::shared_ptr<StrokeCommand> Draw(T* d, int n, float speed = 0, float pressure = 0,
                                      float y = 0) {
    // The start pressure of 0.9 differs from the pressures the tests pass for the moves, so a
    // width wrongly taken from the start would show.
    auto s = MakeStroke(d->gameObject().name(), {0, y, 0}, 0.9f);
    d->ProccessStroke(s);
    // Counting begins at 1 because the stroke's start already stands at x = 0. With n = 3 the line
    // has vertices at 0, 0.5, 1 and 1.5, four in all; with n = 0 it is a tap and speed and
    // pressure go unused.
    for (int i = 1; i <= n; ++i) {
      auto p = MakePoint(s, {0.5f * static_cast<float>(i), y, 0}, speed, pressure);
      d->ProccessPoint(p);
    }
    return s;
  }
  // Counts what the latest frame submitted, so a change to the strokes shows here only after
  // another engine.Step.
  size_t SubmittedLastFrame() { return platform::WorldRenderer::Of(engine).LastFrame().size(); }

  platform::HeadlessEngine engine;
  std::shared_ptr<PolylineAsset> asset;
  std::shared_ptr<ColorsAsset> colors;
};

TEST_F(PolylineBrushTest, TheWidthAveragesSpeedAndPressureBetweenMinAndMax) {
  struct Case {
    float speed, pressure, width;
  };
  // The mean of speed and pressure runs from the minimum width 0.1 to the maximum 0.2: for 0.2 and
  // 0.6 the mean is 0.4, giving 0.1 + 0.4 * 0.1 = 0.14. For 1.5 and 1 the mean of 1.25 would give
  // 0.225, but the width stops at 0.2.
  for (Case c : std::vector<Case>{{0.2f, 0.6f, 0.14f}, {1, 1, 0.2f}, {1.5f, 1, 0.2f}, {0, 0, 0.1f}})
    EXPECT_NEAR(asset->GetWidth(c.speed, c.pressure), c.width, 1e-6)
        << c.speed << "," << c.pressure;
}

// A tap is a dot of the minimum width; once the stroke moves, its start takes the width of the
// first move, so the line does not narrow at its start.
TEST_F(PolylineBrushTest, AStrokeIsOnePolylineOnItsLayerStartingAtMinimumWidthUntilItMoves) {
  auto* d = Make<PolylineBased>();
  asset->feather = 0.3f;
  Draw(d, 0, 1, 1);  // a tap
  ASSERT_EQ(d->CurrentStroke()->Element()->VertexCount(), 1u);
  EXPECT_FLOAT_EQ(d->CurrentStroke()->Element()->Vertex(0).width, asset->minWidth);
  // The same drawer begins a second stroke, so CurrentStroke() has to be read again; the tap's
  // line is a different element.
  auto s = Draw(d, 3, 1, 1);
  auto line = d->CurrentStroke()->Element();
  ASSERT_EQ(line->VertexCount(), 4u);
  EXPECT_FLOAT_EQ(line->Vertex(0).width, asset->maxWidth);  // start pressure 0.9 is not used
  EXPECT_FLOAT_EQ(line->Vertex(1).width, asset->maxWidth);
  EXPECT_EQ(line->Vertex(0).color, Color::White());
  EXPECT_EQ(line->renderOrder(), s->Layer());
  EXPECT_FLOAT_EQ(line->feather(), 0.3f);
  EXPECT_EQ(line->widthMode(), platform::LineWidthMode::WorldXY);
  // Depth comes from the layer, not from the z of the input: layer 2, for example, lies at z =
  // -0.2.
  EXPECT_FLOAT_EQ(line->Vertex(2).position.z, s->Layer() / -10.0f);
}

TEST_F(PolylineBrushTest, TheColouredBrushTakesThePaletteColourOnceAtStrokeStart) {
  auto* d = Make<ColoredPolylineAtEachStroke>();
  auto s = MakeStroke("Brush");
  d->ProccessStroke(s);
  // The choice moves from red to blue between the stroke's start and its first point, the only
  // moment at which a brush that looked up the colour per point would give itself away.
  colors->PrefferedStrokeColor = colors->colorsDescriptorsAsset->colorsDescriptors[1];
  auto p = MakePoint(s, {1, 0, 0});
  d->ProccessPoint(p);
  auto line = d->CurrentStroke()->Element();
  EXPECT_EQ(line->Vertex(1).color, (Color{1, 0, 0, 1}));  // the change applies next stroke
  Draw(d, 1);
  EXPECT_EQ(d->CurrentStroke()->Element()->Vertex(0).color, (Color{0, 0, 1, 1}));
}

TEST_F(PolylineBrushTest, TheRainbowBrushCyclesWithDistanceAndDrawsWhiteWithoutDistanceColours) {
  auto rainbow = std::make_shared<DistantsColors>();
  // With points 0.5 apart, 0.9 is first passed after two steps, at x = 1, and again two steps
  // later, at x = 2. The expected list still has red at 1 and turns green only at 2.
  rainbow->minDistanceToChangeColor = 0.9f;
  rainbow->colorsDescriptorsAsset = MakePalette({{1, 0, 0, 1}, {0, 1, 0, 1}});
  auto* d = Make<RandomColoreAtEachPointBrush>();
  d->brushColorsAsset = rainbow;
  Draw(d, 4);  // points at 0, 0.5, 1, 1.5, 2
  auto line = d->CurrentStroke()->Element();
  std::vector<Color> got;
  for (size_t i = 0; i < line->VertexCount(); ++i) got.push_back(line->Vertex(i).color);
  Color r{1, 0, 0, 1}, g{0, 1, 0, 1};
  EXPECT_EQ(got, (std::vector<Color>{r, r, r, r, g}));

  // Make gave this drawer the fixture's ColorsAsset, which is no DistantsColors and so has no
  // change distance to cycle by.
  auto* plain = Make<RandomColoreAtEachPointBrush>("Plain");  // ordinary colour settings
  Draw(plain, 2);
  EXPECT_EQ(plain->CurrentStroke()->Element()->Vertex(1).color, Color::White());
}

TEST_F(PolylineBrushTest, TheTexturedBrushLaysThePreferredTextureAndDrawsWhiteVertices) {
  auto tex = platform::Texture::Create(platform::Image(4, 4, {1, 0, 0, 1}));
  colors->PrefferedStrokeColor->texture = tex;
  colors->PrefferedStrokeColor->textureOffset = 0.25f;
  auto* d = Make<TexturedLineAtEachStroke>();
  Draw(d, 2);
  auto line = d->CurrentStroke()->Element();
  EXPECT_EQ(line->texture(), tex);
  EXPECT_FLOAT_EQ(line->textureOffset(), 0.25f);
  EXPECT_EQ(line->Vertex(1).color, Color::White());

  // Without any colour settings the brush must still draw its line, only with no texture on it.
  auto* bare = Make<TexturedLineAtEachStroke>("Bare");
  bare->brushColorsAsset = nullptr;
  Draw(bare, 2);
  EXPECT_EQ(bare->CurrentStroke()->Element()->texture(), nullptr);
}

// A stroke is drawn in the colour recorded with it, whichever entry is chosen now and also when
// the palette no longer holds that colour; only a stroke without a colour takes the chosen one.
TEST_F(PolylineBrushTest, EveryColouredBrushDrawsTheRecordedColourOverTheChosenOne) {
  // Each entry's texture is filled with that entry's own colour, so a single texel later tells
  // which colour a textured line really shows.
  for (const auto& d : colors->colorsDescriptorsAsset->colorsDescriptors)
    d->texture = platform::Texture::Create(platform::Image(4, 4, d->color));
  const Color foreign{0.3f, 0.7f, 0.2f, 1};
  auto* marker = Make<ColoredPolylineAtEachStroke>("Marker");
  auto* textured = Make<TexturedLineAtEachStroke>("Textured");
  // The rainbow brush needs DistantsColors to draw anything but white. It shares the palette and
  // the chosen entry with the other two brushes, so the same expectations hold for all three.
  auto rainbowColours = std::make_shared<DistantsColors>();
  rainbowColours->colorsDescriptorsAsset = colors->colorsDescriptorsAsset;
  rainbowColours->PrefferedStrokeColor = colors->PrefferedStrokeColor;
  auto* rainbow = Make<RandomColoreAtEachPointBrush>("Rainbow");
  rainbow->brushColorsAsset = rainbowColours;
  struct Case {
    PolylineBased* drawer;
    bool vertexColour;  // false: white vertices, the colour is the texture's
  };
  for (Case c : std::vector<Case>{{marker, true}, {textured, false}, {rainbow, true}}) {
    SCOPED_TRACE(c.drawer->name());
    // The first colour is in no palette entry; the second is the palette's blue, while red is the
    // chosen one. Drawing red in either case would mean the recorded colour was ignored.
    for (Color recorded : {foreign, Color{0, 0, 1, 1}}) {
      auto s = std::make_shared<StrokeCommand>(7, c.drawer->name(), 7, recorded, Vector3{}, 0.5f);
      c.drawer->ReplayStroke(s);
      auto line = c.drawer->CurrentStroke()->Element();
      ASSERT_GE(line->VertexCount(), 1u);
      if (c.vertexColour) {
        EXPECT_EQ(line->Vertex(0).color, recorded);
      } else {
        ASSERT_NE(line->texture(), nullptr);
        Color texel = line->texture()->image().GetPixel(0, 0);
        // Image channels may be rounded to steps of 1/255, so 0.3 need not come back exactly;
        // vertex colours above are compared exactly.
        EXPECT_NEAR(texel.r, recorded.r, 1.0f / 255);
        EXPECT_NEAR(texel.g, recorded.g, 1.0f / 255);
        EXPECT_NEAR(texel.b, recorded.b, 1.0f / 255);
      }
    }
    // Without a recorded colour, the chosen entry's.
    auto fresh = MakeStroke(c.drawer->name());
    c.drawer->ProccessStroke(fresh);
    // ProccessStroke writes the chosen colour into the command itself, which is how a later replay
    // can find it there.
    EXPECT_EQ(fresh->StrokeColor(), (Color{1, 0, 0, 1}));
  }
}

TEST_F(PolylineBrushTest, LiveStrokesAreSubmittedEveryFrameAndUndoneOnesAreNot) {
  auto* d = Make<PolylineBased>();
  Draw(d, 2);
  Draw(d, 2);
  Draw(d, 2);
  engine.Step(1.0 / 60);
  EXPECT_EQ(SubmittedLastFrame(), 3u);
  d->Undo();
  engine.Step(1.0 / 60);
  EXPECT_EQ(SubmittedLastFrame(), 2u);
  // Undo and redo also set the flag on the stroke's command, so whoever holds the command sees the
  // change.
  EXPECT_TRUE(d->UndoneStrokes().back()->Command()->IsUndone());
  d->Redo();
  EXPECT_FALSE(d->Strokes().back()->Command()->IsUndone());
  engine.Step(1.0 / 60);
  EXPECT_EQ(SubmittedLastFrame(), 3u);
}

TEST_F(PolylineBrushTest, UndoTwiceRedoOnceBringsTheSecondStrokeBack) {
  auto* d = Make<PolylineBased>();
  auto s1 = Draw(d, 1), s2 = Draw(d, 1), s3 = Draw(d, 1);
  d->Undo();
  d->Undo();
  // Undone strokes come back last undone first: s3 went first and s2 second, so one redo returns
  // s2 and leaves s3 waiting.
  d->Redo();
  ASSERT_EQ(d->Strokes().size(), 2u);
  EXPECT_EQ(d->Strokes()[0]->Command(), s1);
  EXPECT_EQ(d->Strokes()[1]->Command(), s2);
  ASSERT_EQ(d->UndoneStrokes().size(), 1u);
  EXPECT_EQ(d->UndoneStrokes()[0]->Command(), s3);
  EXPECT_TRUE(s3->IsUndone());
  EXPECT_FALSE(s2->IsUndone());
  // Two strokes are live here, so the first two calls empty the list and the rest must change
  // nothing.
  d->Undo();
  d->Undo();
  d->Undo();
  d->Undo();  // nothing left: does nothing
  EXPECT_FALSE(d->CanUndo());
  EXPECT_TRUE(d->CanRedo());
}

TEST_F(PolylineBrushTest, DisposeReleasesLiveAndUndoneStrokes) {
  auto* d = Make<PolylineBased>();
  Draw(d, 1);
  // The lines are kept in locals because Dispose empties both stroke lists and they could not be
  // reached through the drawer afterwards. The second is undone before disposal, so both lists
  // have something to release.
  auto line1 = d->CurrentStroke()->Element();
  Draw(d, 1);
  auto line2 = d->CurrentStroke()->Element();
  d->Undo();
  d->Dispose();
  EXPECT_TRUE(d->Strokes().empty());
  EXPECT_TRUE(d->UndoneStrokes().empty());
  EXPECT_TRUE(line1->IsDisposed());
  EXPECT_TRUE(line2->IsDisposed());
  EXPECT_NE(d->CurrentStroke(), nullptr);  // stays set after disposal
  Draw(d, 1);                              // the drawer goes on working
  engine.Step(1.0 / 60);
  // Exactly one: the new stroke is drawn and neither disposed line is submitted any more.
  EXPECT_EQ(SubmittedLastFrame(), 1u);
}

TEST_F(PolylineBrushTest, DisposeLeftStrokesEndsTheChanceToRedo) {
  auto* d = Make<PolylineBased>();
  Draw(d, 1);
  Draw(d, 1);
  d->Undo();
  // Fetched before the call, since DisposeLeftStrokes empties the list it is taken from.
  auto undone = d->UndoneStrokes().back()->Element();
  d->DisposeLeftStrokes();
  EXPECT_TRUE(undone->IsDisposed());
  EXPECT_FALSE(d->CanRedo());
  EXPECT_EQ(d->Strokes().size(), 1u);
}

TEST_F(PolylineBrushTest, AHiddenDrawerKeepsItsStrokesAndShowsThemAgainNextFrame) {
  auto* d = Make<PolylineBased>();
  Draw(d, 1);
  Draw(d, 1);
  // One stroke is live and one undone when the drawer hides, so showing it again must bring back
  // one line and not two.
  d->Undo();
  d->Hide();
  engine.Step(1.0 / 60);
  EXPECT_EQ(SubmittedLastFrame(), 0u);
  EXPECT_EQ(d->Strokes().size(), 1u);
  EXPECT_TRUE(d->CanRedo());
  d->Show();
  engine.Step(1.0 / 60);
  EXPECT_EQ(SubmittedLastFrame(), 1u);
}

// Fails while drawing its second point.
class FlakyPolyline : public PolylineBased {
 public:
  PLIMSY_COMPONENT(FlakyPolyline)
  int calls = 0;

 protected:
  void DrawPoint(Vector3 position, Color color, float width) override {
    // The count goes up before the check, so only call 2 throws; calls 3 and 4 reach the base
    // class and add their vertices.
    if (++calls == 2) throw std::runtime_error("mesh exploded");
    PolylineBased::DrawPoint(position, color, width);
  }
  using PolylineBased::DrawPoint;
};

TEST_F(PolylineBrushTest, AnErrorWhileDrawingOnePointIsReportedAndTheStrokeGoesOn) {
  testing::LogCapture log;
  // Reports are kept outside the fixture, so any left by an earlier test would upset the count of
  // two below.
  platform::CrashReporting::ClearReports();
  auto* d = Make<FlakyPolyline>();
  Draw(d, 3);  // start (call 1), point 1 fails (call 2), points 2 and 3 drawn
  // Four calls less the failed one leave three vertices: the start and points 2 and 3.
  EXPECT_EQ(d->CurrentStroke()->Element()->VertexCount(), 3u);
  const auto& reports = platform::CrashReporting::Reports();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].kind, platform::CrashReport::Kind::LogLine);
  // rfind with position 0 matches only at the very beginning, which makes this a test for the
  // prefix; the rest of the text holds values not fixed here.
  EXPECT_EQ(reports[0].text.rfind("PolylineBased.DrawPoint(ProccessPointCommand "
                                  "proccessPointCommand) crashed, proccessPointCommand:"
                                  "ProccessPointCommand(",
                                  0),
            0u);
  EXPECT_NE(reports[0].text.find(", CurrentStroke:Stroke(StrokeCommand("), std::string::npos);
  EXPECT_EQ(reports[1].kind, platform::CrashReport::Kind::Exception);
  EXPECT_EQ(reports[1].text, "mesh exploded");
  EXPECT_EQ(log.Count(platform::LogLevel::Error), 1);
}

}  // namespace
}  // namespace plimsy
