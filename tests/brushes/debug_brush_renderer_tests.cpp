#include "brushes/debug_brush_renderer.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

#include "brushes/brush_test_support.h"
#include "brushes/registry_support.h"

namespace plimsy {
namespace {

using testing::MakePoint;
using testing::MakeStroke;

class DebugBrushTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Utilities::ResetIntegerGenerator(0);
    parts = platform::GameObject::Create("Parts");
    parts->SetActive(false);
    auto* line =
        platform::GameObject::Create("Line", parts)->AddComponent<platform::LineRenderer>();
    line->SetWidth(0.05f);
    auto marker = [&](const char* name) {
      platform::GameObject* m = platform::GameObject::Create(name, parts);
      m->AddComponent<platform::SpriteRenderer>();
      return m;
    };
    fill = std::make_shared<FillRateAsset>();
    fill->minDrawDistance = 0.01f;
    DebugBrushRenderer* t = registry.AddTemplate<DebugBrushRenderer>("Debug", fill);
    t->DrawerAsset = fill;
    t->lineTemplate = line;
    t->addedPointTemplate = marker("Added");
    t->debugPointTemplate = marker("Curve");
    drawer = registry.ForDrawing<DebugBrushRenderer>("Debug");
  }
  // The stroke's points: the start point, then points[1..].
  void Draw(const std::vector<Vector3>& points) {
    stroke = MakeStroke("Debug", points[0]);
    drawer->ProccessStroke(stroke);
    for (size_t i = 1; i < points.size(); ++i) {
      auto p = MakePoint(stroke, points[i]);
      ASSERT_TRUE(drawer->ProccessPoint(p));
    }
  }
  // n zig-zag points on the given stroke layer (the first stroke's layer is 1).
  static std::vector<Vector3> Points(int n, int layer = 1) {
    std::vector<Vector3> out;
    for (int i = 0; i < n; ++i)
      out.push_back({static_cast<float>(i), static_cast<float>(i % 2), layer / -10.0f});
    return out;
  }
  // The curve points t = 0, 0.1, ... (accumulated in single precision) while t <= 1.
  static std::vector<Vector3> Curve(const std::vector<Vector3>& p, size_t from) {
    std::vector<Vector3> out;
    for (float t = 0; t <= 1; t += 0.1f)
      out.push_back(
          BezierUtils::GetPointOnBezierCurve(t, p[from], p[from + 1], p[from + 2], p[from + 3]));
    return out;
  }
  static size_t NamedChildren(const platform::GameObject& o, const std::string& name) {
    size_t n = 0;
    for (size_t i = 0; i < o.ChildCount(); ++i) n += o.Child(i)->name() == name ? 1 : 0;
    return n;
  }

  platform::HeadlessEngine engine;
  testing::TestRegistry registry;
  platform::GameObject* parts = nullptr;
  std::shared_ptr<FillRateAsset> fill;
  DebugBrushRenderer* drawer = nullptr;
  std::shared_ptr<StrokeCommand> stroke;
};

TEST_F(DebugBrushTest, ThreePointsAreAStraightLineWithAMarkerEach) {
  auto points = Points(3);
  Draw(points);
  const platform::LineRenderer* line = drawer->CurrentLineRenderer();
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->positions(), points);
  EXPECT_FLOAT_EQ(line->width(), 0.05f) << "a copy of the template";
  EXPECT_EQ(line->gameObject().parent(), &drawer->gameObject());
  EXPECT_EQ(NamedChildren(line->gameObject(), "Added"), 3u);
  EXPECT_EQ(NamedChildren(drawer->gameObject(), "Curve"), 0u);
  EXPECT_EQ(line->gameObject().Child(2)->position(), points[2]);
}

TEST_F(DebugBrushTest, TheFourthPointReplacesTheLineByTenCurvePointsAndItself) {
  auto points = Points(4);
  Draw(points);
  std::vector<Vector3> expected = Curve(points, 0);
  ASSERT_EQ(expected.size(), 10u) << "t reaches 1.0000001 after ten steps";
  expected.push_back(points[3]);
  EXPECT_EQ(drawer->CurrentLineRenderer()->positions(), expected);
  EXPECT_EQ(drawer->LastProccessedIndex(), 3);
  EXPECT_EQ(NamedChildren(drawer->gameObject(), "Curve"), 10u);
  EXPECT_EQ(NamedChildren(drawer->CurrentLineRenderer()->gameObject(), "Added"), 4u);
}

TEST_F(DebugBrushTest, EightPointsGiveTheFirstCurvePointFourTheSecondCurveAndPointEight) {
  auto points = Points(8);
  Draw(points);
  std::vector<Vector3> expected = Curve(points, 0);
  expected.push_back(points[3]);
  for (Vector3 p : Curve(points, 4)) expected.push_back(p);
  expected.push_back(points[7]);
  EXPECT_EQ(drawer->CurrentLineRenderer()->positions(), expected);
  EXPECT_EQ(drawer->AddedPoints(), points);
}

TEST_F(DebugBrushTest, EachStrokeHasItsOwnLineAndDisposeRemovesOnlyWhatThisDrawerMade) {
  Draw(Points(5));
  Draw(Points(2));
  EXPECT_EQ(drawer->AddedPoints().size(), 2u);
  EXPECT_EQ(drawer->LastProccessedIndex(), 0);
  auto* elsewhere =
      platform::GameObject::Create("Elsewhere")->AddComponent<platform::LineRenderer>();
  platform::Ref<platform::LineRenderer> mine = drawer->CurrentLineRenderer();
  drawer->Dispose();
  engine.Step(1.0 / 60);
  EXPECT_FALSE(mine);
  EXPECT_EQ(drawer->gameObject().ChildCount(), 0u) << "lines and every marker are gone";
  EXPECT_EQ(drawer->CurrentLineRenderer(), nullptr);
  EXPECT_TRUE(drawer->AddedPoints().empty());
  platform::Ref<platform::LineRenderer> other = elsewhere;
  EXPECT_TRUE(other) << "another owner's line is not this drawer's to destroy";
  EXPECT_EQ(parts->ChildCount(), 3u) << "the templates stay";
}

TEST_F(DebugBrushTest, UndoRedoHidingAndLeftStrokesAreNotImplemented) {
  Draw(Points(2));
  const std::vector<std::pair<const char*, std::function<void()>>> operations = {
      {"CanUndo", [&] { (void)drawer->CanUndo(); }},
      {"CanRedo", [&] { (void)drawer->CanRedo(); }},
      {"Undo", [&] { drawer->Undo(); }},
      {"Redo", [&] { drawer->Redo(); }},
      {"Hide", [&] { drawer->Hide(); }},
      {"Show", [&] { drawer->Show(); }},
      {"DisposeLeftStrokes", [&] { drawer->DisposeLeftStrokes(); }},
  };
  for (const auto& [name, call] : operations) EXPECT_THROW(call(), std::logic_error) << name;
  EXPECT_EQ(drawer->CurrentLineRenderer()->positionCount(), 2) << "nothing changed";
}

TEST_F(DebugBrushTest, TheDistanceFilterIsTheDrawerAssetsFixedDistance) {
  fill->useDynamicFillRate = true;
  fill->minDrawDistanceAtHighSpeed = 5;
  fill->minDrawDistance = 0.5f;
  stroke = MakeStroke("Debug", {0, 0, 0});
  drawer->ProccessStroke(stroke);
  auto p = MakePoint(stroke, {0.6f, 0, 0}, /*speed=*/1);
  EXPECT_TRUE(drawer->ProccessPoint(p));
  EXPECT_FLOAT_EQ(drawer->CurrentMinDrawDistance(), 0.5f);
}

}  // namespace
}  // namespace plimsy
