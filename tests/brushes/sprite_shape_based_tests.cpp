/*
 * Draws strokes with a SpriteShapeBased drawer, which copies a template shape for a stroke and
 * adds the stroke's points to the copy's spline. The fixture builds that template under an
 * inactive parent and takes a drawer from the registry; the tests then read the copy through the
 * current stroke. They check its placement and colour, the rules for inserting a point near the
 * outline's start, and how undo, hide and dispose switch or destroy the shape objects. The
 * insertion rules are also tested on bare splines, without a drawer.
 */
#include "brushes/sprite_shape_based.h"

#include <gtest/gtest.h>

#include <vector>

#include "brushes/brush_test_support.h"
#include "brushes/registry_support.h"

namespace plimsy {
namespace {

using testing::MakePalette;
using testing::MakePoint;
using testing::MakeStroke;

class SpriteShapeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Utilities::ResetIntegerGenerator(0);
    parts = platform::GameObject::Create("Parts");
    // The template lives under an inactive parent, so it is not active itself; a copy becomes
    // active by being placed under the drawer.
    parts->SetActive(false);
    platform::GameObject* shape = platform::GameObject::Create("Blob Shape", parts);
    // Position, rotation and the spline point are set to values that no stroke here uses, so the
    // first test can tell whether a copy still carries any of them.
    shape->SetLocalPosition({5, 5, 5});
    shape->SetLocalRotationZ(30);
    shape->AddComponent<platform::SpriteShapeController>()->spline.InsertPointAt(0, {9, 9, 0});
    fillTexture = platform::Texture::Create(platform::Image(4, 4, {1, 1, 1, 1}));
    shape->AddComponent<platform::SpriteShapeRenderer>()->fillTexture = fillTexture;
    asset = std::make_shared<SpriteShapeBasedAsset>();
    asset->spriteShapeTemplate = shape;
    colors = std::make_shared<ColorsAsset>();
    colors->colorsDescriptorsAsset = MakePalette({{1, 0, 0, 1}, {0, 0, 1, 1}});
    // The second palette entry is preferred, so a drawer that simply took the first one would draw
    // red and fail the colour checks.
    colors->PrefferedStrokeColor = colors->colorsDescriptorsAsset->colorsDescriptors[1];
    fill = std::make_shared<FillRateAsset>();
    fill->minDrawDistance = 0.3f;
    SpriteShapeBased* t = registry.AddTemplate<SpriteShapeBased>("Blob", fill);
    t->spriteShapeBasedAsset = asset;
    t->brushColorsAsset = colors;
    drawer = registry.ForDrawing<SpriteShapeBased>("Blob");
  }
  std::shared_ptr<StrokeCommand> Draw(Vector3 start, const std::vector<Vector3>& moves) {
    auto s = MakeStroke("Blob", start);
    drawer->ProccessStroke(s);
    for (Vector3 m : moves) {
      auto p = MakePoint(s, m);
      drawer->ProccessPoint(p);
    }
    return s;
  }
  platform::SpriteShapeController& Shape() { return *drawer->CurrentStroke()->Element().back(); }
  // Adds the points with the spline's plain insertion, so the starting outline is exactly as
  // listed and no safety rule has touched it yet.
  platform::GameObject* TestSpline(std::vector<Vector3> points) {
    platform::GameObject* o = platform::GameObject::Create("Spline");
    auto* c = o->AddComponent<platform::SpriteShapeController>();
    for (Vector3 p : points) c->spline.InsertPointAt(c->spline.GetPointCount(), p);
    return o;
  }

  platform::HeadlessEngine engine;
  testing::TestRegistry registry;
  platform::GameObject* parts = nullptr;
  std::shared_ptr<platform::Texture> fillTexture;
  std::shared_ptr<SpriteShapeBasedAsset> asset;
  std::shared_ptr<ColorsAsset> colors;
  std::shared_ptr<FillRateAsset> fill;
  SpriteShapeBased* drawer = nullptr;
};

TEST_F(SpriteShapeTest, AStrokeIsOneShapeCopiedFromTheTemplateOnTheStrokesDepthAndQueue) {
  auto s = Draw({0, 0, 0}, {{1, 0, 0}, {1, 1, 0}, {2, 1, 0}, {2, 2, 0}});
  ASSERT_EQ(drawer->CurrentStroke()->Element().size(), 1u);
  platform::SpriteShapeController& shape = Shape();
  const platform::GameObject& o = shape.gameObject();
  EXPECT_EQ(o.parent(), &drawer->gameObject());
  EXPECT_TRUE(o.activeInHierarchy());
  Vector3 at = o.position();
  EXPECT_NEAR(at.x, 0, 1e-6);
  EXPECT_NEAR(at.y, 0, 1e-6);
  // Layer divided by -10 gives the depth, and the spline points below carry the same z. The render
  // queue follows the layer too, so a later layer gets a higher queue number.
  EXPECT_NEAR(at.z, s->Layer() / -10.0f, 1e-6);
  EXPECT_EQ(o.localRotationZ(), 0);
  const auto* renderer = o.GetComponent<platform::SpriteShapeRenderer>();
  ASSERT_NE(renderer, nullptr);
  EXPECT_EQ(renderer->renderQueue(), s->Layer() + 3500);
  EXPECT_EQ(renderer->color(), (Color{0, 0, 1, 1}));
  EXPECT_EQ(drawer->lastColor, (Color{0, 0, 1, 1}));
  EXPECT_EQ(renderer->fillTexture, fillTexture);
  std::vector<Vector3> expected;
  for (Vector3 p : {Vector3{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 1, 0}, {2, 2, 0}})
    expected.push_back({p.x, p.y, s->Layer() / -10.0f});
  EXPECT_EQ(shape.spline.Points(), expected) << "the template's own point is cleared";
  EXPECT_EQ(drawer->gameObject().ChildCount(), 1u);
}

TEST_F(SpriteShapeTest, TheSafeInsertionPushesAPointNearTheFirstAwayButTheDrawerClosesTheLoop) {
  auto* spline = TestSpline({{0, 0, 0}, {1, 1, 0}});
  auto& c = *spline->GetComponent<platform::SpriteShapeController>();
  // Worked through: the unit direction from the previous point (1, 1) is about (-0.743, -0.669),
  // and from the first point it is (0, 1). Their sum has the unit vector (-0.914, 0.407); times
  // 0.3 and added to (0, 0.1) this gives (-0.274, 0.222).
  SpriteShapeBased::SafeSequentialInsertPointIntoSpline(2, {0, 0.1f, 0}, 0.3f, c);
  ASSERT_EQ(c.spline.GetPointCount(), 3);
  // Along the unit sum of the directions from the previous point and from the first point.
  EXPECT_NEAR(c.spline.GetPosition(2).x, -0.27405f, 1e-4);
  EXPECT_NEAR(c.spline.GetPosition(2).y, 0.22205f, 1e-4);

  // Through the drawer: a stroke drawn back onto its start closes its outline there. The
  // point that comes within the safe distance of the start is not added (pushed away, it
  // stood out as a bump where the outline meets its start); the points before it stay.
  auto s = Draw({0, 0, 0}, {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0.65f, 0}, {0.1f, 0.2f, 0}});
  const platform::Spline& drawn = Shape().spline;
  // The start and four moves. The last move, (0.1, 0.2), lies about 0.22 from the start and is
  // left out, although it is about 0.46 from the point before it.
  ASSERT_EQ(drawn.GetPointCount(), 5);
  EXPECT_NEAR(drawn.GetPosition(4).y, 0.65f, 1e-5);
  // A finger that goes on round, out of the start's reach, adds its points again.
  auto on = MakePoint(s, {0.6f, 0.1f, 0});
  // Continues the same stroke. This point is about 0.61 from the start, so dropping the earlier
  // one has not ended the outline.
  ASSERT_TRUE(drawer->ProccessPoint(on));
  EXPECT_EQ(drawn.GetPointCount(), 6);
}

TEST_F(SpriteShapeTest, TheSafeInsertionKeepsItsRulesAtTheEdges) {
  struct Case {
    const char* what;
    std::vector<Vector3> points;
    int index;
    Vector3 position;
    std::vector<Vector3> after;
  };
  // An insertion takes place when the index equals the number of points, as in the cases that add
  // one. In the last case the directions are (-1, 0) and (1, 0), which sum to zero; with no
  // direction to push along, the point goes in where it is, 0.1 from the first.
  const Case cases[] = {
      {"the first point goes in as it is", {}, 0, {0.1f, 0, 0}, {{0.1f, 0, 0}}},
      {"a far point goes in as it is",
       {{0, 0, 0}, {1, 0, 0}},
       2,
       {2, 0, 0},
       {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}},
      {"an index before the last point inserts nothing",
       {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}},
       1,
       {5, 5, 0},
       {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}},
      {"an index past the end inserts nothing", {{0, 0, 0}}, 3, {5, 5, 0}, {{0, 0, 0}}},
      {"opposite directions cancel: no push",
       {{0, 0, 0}, {1, 0, 0}},
       2,
       {0.1f, 0, 0},
       {{0, 0, 0}, {1, 0, 0}, {0.1f, 0, 0}}},
  };
  for (const Case& c : cases) {
    // A new spline for each case, so no points carry over from the one before.
    auto& controller = *TestSpline(c.points)->GetComponent<platform::SpriteShapeController>();
    SpriteShapeBased::SafeSequentialInsertPointIntoSpline(c.index, c.position, 0.3f, controller);
    EXPECT_EQ(controller.spline.Points(), c.after) << c.what;
  }
}

TEST_F(SpriteShapeTest, UndoRedoHideAndDisposeSwitchAndDestroyTheShapeObjects) {
  Draw({0, 0, 0}, {{1, 0, 0}, {1, 1, 0}});
  // A handle to the shape that turns false once its object has been destroyed, which is what the
  // end of the test relies on.
  auto first = drawer->CurrentStroke()->Element().back();
  Draw({3, 0, 0}, {{4, 0, 0}, {4, 1, 0}});
  auto second = drawer->CurrentStroke()->Element().back();
  drawer->Undo();
  EXPECT_FALSE(second->gameObject().activeSelf());
  drawer->Hide();
  EXPECT_FALSE(first->gameObject().activeSelf());
  // One stroke is undone while the drawer is hidden, so Show cannot simply switch every shape on.
  drawer->Show();
  EXPECT_TRUE(first->gameObject().activeSelf());
  EXPECT_FALSE(second->gameObject().activeSelf()) << "an undone stroke stays off";
  drawer->Redo();
  EXPECT_TRUE(second->gameObject().activeSelf());
  drawer->Dispose();
  // The handles are checked after a frame has been stepped, not straight after Dispose.
  engine.Step(1.0 / 60);
  EXPECT_FALSE(first);
  EXPECT_FALSE(second);
}

TEST_F(SpriteShapeTest, TheColourComesFromAnyColorsAssetAndIsWhiteWithoutOne) {
  auto other = std::make_shared<DistantsColors>();  // a kind of ColorsAsset
  other->colorsDescriptorsAsset = MakePalette({{0, 1, 0, 1}});
  other->PrefferedStrokeColor = other->colorsDescriptorsAsset->colorsDescriptors[0];
  drawer->brushColorsAsset = other;
  Draw({0, 0, 0}, {{1, 0, 0}});
  EXPECT_EQ(drawer->lastColor, (Color{0, 1, 0, 1}));
  drawer->brushColorsAsset = nullptr;
  Draw({0, 0, 0}, {{1, 0, 0}});
  // The stroke before had found a colour asset, so null here shows that the drawer looks it up
  // again for a new stroke instead of keeping the old one.
  EXPECT_EQ(drawer->colorsAsset, nullptr);
  EXPECT_EQ(drawer->lastColor, Color::White());
}

}  // namespace
}  // namespace plimsy
