#include "brushes/sprites_based.h"

#include <gtest/gtest.h>

#include <vector>

#include "brushes/brush_test_support.h"
#include "brushes/registry_support.h"

namespace plimsy {
namespace {

using testing::MakePoint;
using testing::MakeStroke;

class SpritesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Utilities::ResetIntegerGenerator(0);
    asset = std::make_shared<SpritesBasedAsset>();
    asset->sprite =
        platform::Sprite::Create(platform::Texture::Create(platform::Image(8, 8, {1, 1, 1, 1})));
    asset->eraserMaterial = platform::SpriteMaterial::Eraser;
    asset->brushScale = 0.1f;
    asset->sizeSpeedIncraseAmount = 0.1f;
    registry.AddTemplate<SpritesBased>("Eraser")->spritesBasedAsset = asset;
    // The registry's object away from the origin: stamps must still land on the drawn points.
    registry.factory->gameObject().SetLocalPosition({3, -1, 0});
    drawer = registry.ForDrawing<SpritesBased>("Eraser");
  }
  // A stroke of n stamps 0.5 apart along x at the given speed.
  std::shared_ptr<StrokeCommand> Draw(int n, float speed = 0, float y = 0) {
    auto s = MakeStroke("Eraser", {0, y, 0});
    drawer->ProccessStroke(s);
    for (int i = 1; i < n; ++i) {
      auto p = MakePoint(s, {0.5f * static_cast<float>(i), y, 0}, speed, 0);
      drawer->ProccessPoint(p);
    }
    return s;
  }
  static bool Active(const ComponentsListStroke<platform::SpriteTrailRenderer>& stroke) {
    const auto& e = stroke.Element();
    return e.size() == 1 && e.front() && e.front()->gameObject().activeSelf();
  }
  platform::SpriteTrailRenderer& Trail() { return *drawer->CurrentStroke()->Element().front(); }

  platform::HeadlessEngine engine;
  testing::TestRegistry registry;
  std::shared_ptr<SpritesBasedAsset> asset;
  SpritesBased* drawer = nullptr;
};

TEST_F(SpritesTest, EachDrawnPointIsOneStampOfTheStrokesObjectAtItsWorldPositionSizedBySpeed) {
  auto s = Draw(3, 1);
  ASSERT_EQ(drawer->CurrentStroke()->Element().size(), 1u) << "one object per stroke";
  platform::SpriteTrailRenderer& trail = Trail();
  const platform::GameObject& o = trail.gameObject();
  EXPECT_EQ(o.name(), "Eraser Sprite");
  EXPECT_EQ(o.parent(), &drawer->gameObject());
  EXPECT_EQ(trail.sprite(), asset->sprite);
  EXPECT_EQ(trail.material(), platform::SpriteMaterial::Eraser);
  ASSERT_EQ(trail.StampCount(), 3u);
  platform::Affine toWorld = o.LocalToWorld();
  for (size_t i = 0; i < trail.StampCount(); ++i) {
    Vector3 p = toWorld.Apply(trail.stamps()[i].position);
    EXPECT_NEAR(p.x, 0.5f * static_cast<float>(i), 1e-5);
    EXPECT_NEAR(p.y, 0, 1e-5);
    EXPECT_NEAR(p.z, s->Layer() / -10.0f, 1e-6) << "the stroke's depth orders the stamps";
    float scale = i == 0 ? 0.1f : 0.2f;  // the start point has speed 0
    EXPECT_FLOAT_EQ(trail.stamps()[i].scale, scale) << i;
  }
  EXPECT_EQ(drawer->gameObject().ChildCount(), 1u);
  Draw(4, 0, 1);
  EXPECT_EQ(drawer->gameObject().ChildCount(), 2u) << "a stroke is one object whatever its length";
}

TEST_F(SpritesTest, UndoDeactivatesAStrokesStampsRedoReactivatesThemAndDisposeDestroysThem) {
  Draw(2);
  Draw(3, 0, 1);
  auto second = drawer->CurrentStroke();
  drawer->Undo();
  EXPECT_FALSE(Active(*second));
  EXPECT_TRUE(Active(*drawer->Strokes()[0]));
  drawer->Redo();
  EXPECT_TRUE(Active(*second));

  std::vector<platform::Ref<platform::SpriteTrailRenderer>> all;
  for (const auto& stroke : drawer->Strokes())
    for (const auto& r : stroke->Element()) all.push_back(r);
  drawer->Undo();
  drawer->Dispose();
  engine.Step(1.0 / 60);
  for (const auto& r : all) EXPECT_FALSE(r) << "destroyed";
  EXPECT_EQ(drawer->gameObject().ChildCount(), 0u);
}

TEST_F(SpritesTest, HidingLeavesUndoneStrokesInactiveAndShowingDoesNotWakeThem) {
  Draw(2);
  Draw(2, 0, 1);
  auto undone = drawer->CurrentStroke();
  drawer->Undo();
  drawer->Hide();
  EXPECT_FALSE(Active(*drawer->Strokes()[0]));
  drawer->Show();
  EXPECT_TRUE(Active(*drawer->Strokes()[0]));
  EXPECT_FALSE(Active(*undone));
  drawer->Redo();
  EXPECT_TRUE(Active(*undone));
}

}  // namespace
}  // namespace plimsy
