#include "brushes/mandala.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "brushes/brush_test_support.h"
#include "brushes/registry_support.h"
#include "render/world_renderer.h"

namespace plimsy {
namespace {

using testing::MakePalette;
using testing::MakePoint;
using testing::MakeStroke;

class MandalaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Utilities::ResetIntegerGenerator(0);
    asset = std::make_shared<PolylineAsset>();
    asset->feather = 0.3f;
    colors = std::make_shared<ColorsAsset>();
    colors->colorsDescriptorsAsset = MakePalette({{1, 0, 0, 1}, {0, 0, 1, 1}});
    colors->PrefferedStrokeColor = colors->colorsDescriptorsAsset->colorsDescriptors[1];
    Mandala* t = registry.AddTemplate<Mandala>("Mandala");
    t->mandalaAsset = asset;
    t->brushColorsAsset = colors;
    registry.AddTemplate<PolylineBased>("Other")->polylineAsset = asset;
    drawer = registry.ForDrawing<Mandala>("Mandala");
  }
  std::shared_ptr<StrokeCommand> Draw(Mandala& d, Vector3 start, std::vector<Vector3> moves = {},
                                      float speed = 0, float pressure = 0) {
    auto s = MakeStroke(d.name(), start);
    d.ProccessStroke(s);
    for (Vector3 m : moves) {
      auto p = MakePoint(s, m, speed, pressure);
      d.ProccessPoint(p);
    }
    return s;
  }
  const std::vector<std::shared_ptr<platform::LineDrawable>>& Frame() {
    engine.Step(1.0 / 60);
    return platform::WorldRenderer::Of(engine).LastFrame();
  }
  // How many of the drawer's guide rays the last frame drew.
  size_t GuidesIn(const std::vector<std::shared_ptr<platform::LineDrawable>>& frame,
                  const Mandala& d) {
    size_t n = 0;
    for (const auto& guide : d.MirrorAxisDrawables())
      n += static_cast<size_t>(std::count(frame.begin(), frame.end(), guide));
    return n;
  }

  platform::HeadlessEngine engine;
  testing::TestRegistry registry;
  std::shared_ptr<PolylineAsset> asset;
  std::shared_ptr<ColorsAsset> colors;
  Mandala* drawer = nullptr;
};

TEST_F(MandalaTest, TwelveMirrorNormalsLie30DegreesApart) {
  ASSERT_EQ(drawer->ReflectionAxisCount(), 6);
  const auto& normals = drawer->MirrorAxis();
  ASSERT_EQ(normals.size(), 12u);
  for (size_t i = 0; i < normals.size(); ++i) {
    float a = static_cast<float>(30 * i) * std::numbers::pi_v<float> / 180;
    EXPECT_NEAR(normals[i].x, -std::sin(a), 1e-6) << i;
    EXPECT_NEAR(normals[i].y, std::cos(a), 1e-6) << i;
    EXPECT_EQ(normals[i].z, 0) << i;
  }
}

TEST_F(MandalaTest, SixWhiteGuideRaysRunFromTheCentre60DegreesApart) {
  const auto& guides = drawer->MirrorAxisDrawables();
  ASSERT_EQ(guides.size(), 6u);
  for (size_t i = 0; i < guides.size(); ++i) {
    const auto& g = *guides[i];
    ASSERT_EQ(g.VertexCount(), 2u);
    float a = static_cast<float>(60 * i) * std::numbers::pi_v<float> / 180;
    EXPECT_EQ(g.Vertex(0).position, (Vector3{0, 0, 0}));
    EXPECT_NEAR(g.Vertex(1).position.x, 10 * std::cos(a), 1e-5);
    EXPECT_NEAR(g.Vertex(1).position.y, 10 * std::sin(a), 1e-5);
    for (const auto& v : g.Vertices()) {
      EXPECT_EQ(v.color, Color::White());
      EXPECT_FLOAT_EQ(v.width, 0.02f);
    }
    EXPECT_FLOAT_EQ(g.feather(), 0.01f);
    EXPECT_EQ(g.renderOrder(), 0);
  }
}

TEST_F(MandalaTest, APointLandsInTwelveMirroredAndRotatedCopies) {
  struct Case {
    Vector3 point;
    std::vector<Vector2> copies;
  };
  const Case cases[] = {
      {{1, 0.5f, 0},
       {{1, 0.5f},
        {1, -0.5f},
        {0.067f, 1.116f},
        {0.933f, 0.616f},
        {-0.933f, 0.616f},
        {-0.067f, 1.116f},
        {-1, -0.5f},
        {-1, 0.5f},
        {-0.067f, -1.116f},
        {-0.933f, -0.616f},
        {0.933f, -0.616f},
        {0.067f, -1.116f}}},
      {{1, 0, 0},
       {{1, 0},
        {1, 0},
        {0.5f, 0.866f},
        {0.5f, 0.866f},
        {-0.5f, 0.866f},
        {-0.5f, 0.866f},
        {-1, 0},
        {-1, 0},
        {-0.5f, -0.866f},
        {-0.5f, -0.866f},
        {0.5f, -0.866f},
        {0.5f, -0.866f}}},
      {{0, 0, 0}, std::vector<Vector2>(12, Vector2{0, 0})},
  };
  for (const Case& c : cases) {
    auto s = Draw(*drawer, c.point);
    const auto& copies = drawer->CurrentStroke()->Elements();
    ASSERT_EQ(copies.size(), 12u);
    for (size_t i = 0; i < 12; ++i) {
      ASSERT_EQ(copies[i]->VertexCount(), 1u);
      Vector3 p = copies[i]->Vertex(0).position;
      EXPECT_NEAR(p.x, c.copies[i].x, 5e-4) << ToText(c.point) << " copy " << i;
      EXPECT_NEAR(p.y, c.copies[i].y, 5e-4) << ToText(c.point) << " copy " << i;
      EXPECT_FLOAT_EQ(p.z, s->Layer() / -10.0f) << "the depth is kept";
    }
  }
}

TEST_F(MandalaTest, EveryCopyIsAPolylineOfTheStrokeInThePaletteColour) {
  auto s = Draw(*drawer, {1, 1, 0}, {{2, 1, 0}}, 1, 1);
  colors->PrefferedStrokeColor = colors->colorsDescriptorsAsset->colorsDescriptors[0];
  auto p = MakePoint(s, {3, 1, 0}, 1, 1);
  drawer->ProccessPoint(p);
  for (const auto& copy : drawer->CurrentDrawables()) {
    ASSERT_EQ(copy->VertexCount(), 3u);
    EXPECT_EQ(copy->renderOrder(), s->Layer());
    EXPECT_FLOAT_EQ(copy->feather(), 0.3f);
    EXPECT_EQ(copy->widthMode(), platform::LineWidthMode::WorldXY);
    EXPECT_FLOAT_EQ(copy->Vertex(0).width, asset->maxWidth);  // the first move's width
    EXPECT_FLOAT_EQ(copy->Vertex(1).width, asset->maxWidth);
    for (const auto& v : copy->Vertices())
      EXPECT_EQ(v.color, (Color{0, 0, 1, 1})) << "the colour is taken at stroke start";
  }
  EXPECT_EQ(drawer->CurrentStroke()->Elements(), drawer->CurrentDrawables());
}

TEST_F(MandalaTest, GuidesShowWhileSelectedForDrawingAlsoWhenHiddenAndNeverOnAReplayDrawer) {
  Draw(*drawer, {1, 0.5f, 0}, {{2, 0.5f, 0}});
  auto frame = Frame();
  EXPECT_EQ(frame.size(), 12u + 6u);
  EXPECT_EQ(GuidesIn(frame, *drawer), 6u);

  drawer->Hide();
  frame = Frame();
  EXPECT_EQ(frame.size(), 6u) << "hidden strokes, guides still shown";
  EXPECT_EQ(GuidesIn(frame, *drawer), 6u);
  drawer->Show();

  auto* replay = registry.ForReplay<Mandala>("Mandala");
  ASSERT_NE(replay, drawer);
  Draw(*replay, {0, 1, 0});
  frame = Frame();
  EXPECT_EQ(GuidesIn(frame, *replay), 0u);
  EXPECT_EQ(GuidesIn(frame, *drawer), 0u) << "a replay deselects the drawing drawer";
  EXPECT_EQ(frame.size(), 24u);

  registry.ForDrawing<Mandala>("Mandala");
  EXPECT_EQ(GuidesIn(Frame(), *drawer), 6u);
  registry.ForDrawing<PolylineBased>("Other");
  EXPECT_EQ(GuidesIn(Frame(), *drawer), 0u) << "another brush is selected";
}

TEST_F(MandalaTest, UndoRemovesAllTwelveCopiesAndRedoBringsThemBack) {
  Draw(*drawer, {1, 0, 0}, {{2, 0, 0}});
  Draw(*drawer, {0, 1, 0}, {{0, 2, 0}});
  auto second = drawer->CurrentDrawables();
  registry.ForDrawing<PolylineBased>("Other");  // no guides in the counts below
  EXPECT_EQ(Frame().size(), 24u);
  drawer->Undo();
  auto frame = Frame();
  EXPECT_EQ(frame.size(), 12u);
  for (const auto& copy : second) EXPECT_EQ(std::count(frame.begin(), frame.end(), copy), 0);
  drawer->Redo();
  EXPECT_EQ(Frame().size(), 24u);
  drawer->Undo();
  drawer->DisposeLeftStrokes();
  for (const auto& copy : second) EXPECT_TRUE(copy->IsDisposed());
}

TEST_F(MandalaTest, ADrawerThatWasNeverInitialisedDrawsNothingAndDoesNotCrash) {
  auto* bare = testing::MakeDrawer<Mandala>("Bare");
  bare->mandalaAsset = asset;
  bare->brushColorsAsset = colors;
  Draw(*bare, {1, 0, 0}, {{2, 0, 0}});
  EXPECT_TRUE(bare->CurrentDrawables().empty());
}

}  // namespace
}  // namespace plimsy
