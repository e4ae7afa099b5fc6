#include "brushes/sprites_based.h"

#include <gtest/gtest.h>

#include <vector>

#include "brushes/brush_test_support.h"
#include "brushes/registry_support.h"
#include "platform/input.h"
#include "render/world_renderer.h"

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

namespace plimsy {
namespace {

// The eraser's ring: shown while the finger that started the stroke is down, where the newest
// stamp reaches, as an overlay; never by a replay drawer; gone once the finger is up.
class TouchRingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Utilities::ResetIntegerGenerator(0);
    asset = std::make_shared<SpritesBasedAsset>();
    asset->sprite = platform::Sprite::Create(
        platform::Texture::Create(platform::Image(100, 100, {1, 1, 1, 1})), 100);  // 1 unit
    asset->eraserMaterial = platform::SpriteMaterial::Eraser;
    asset->brushScale = 0.5f;
    asset->sizeSpeedIncraseAmount = 0.5f;
    auto* t = registry.AddTemplate<SpritesBased>("Eraser");
    t->spritesBasedAsset = asset;
    t->showTouchRing = true;
  }
  std::shared_ptr<StrokeCommand> Stroke(SpritesBased* d, float speed) {
    auto s = testing::MakeStroke(d->name(), {0, 0, 0});
    d->ProccessStroke(s);
    auto p = testing::MakePoint(s, {1, 0.5f, 0}, speed, 0);
    d->ProccessPoint(p);
    return s;
  }
  size_t OverlaysSubmitted() {
    size_t n = 0;
    for (const auto& d : platform::WorldRenderer::Of(engine).LastFrame()) n += d->overlay();
    return n;
  }

  platform::HeadlessEngine engine{320, 200, true};
  testing::TestRegistry registry;
  std::shared_ptr<SpritesBasedAsset> asset;
};

TEST_F(TouchRingTest, TheRingFollowsTheNewestStampWhileTheFingerIsDown) {
  auto* drawer = registry.ForDrawing<SpritesBased>("Eraser");
  engine.input().EnableTouchTracking();
  engine.input().PushFingerDown(1, {10, 10}, 0.05f, 0);
  engine.Step(1.0 / 60);
  Stroke(drawer, 1);
  engine.Step(1.0 / 60);
  EXPECT_TRUE(drawer->TouchRingShown());
  EXPECT_EQ(drawer->TouchRingCentre(), drawer->LastDrawnPoint());
  // Stamp scale 0.5 + 0.5 at speed 1: one unit across; the ring sits inside its soft edge.
  EXPECT_NEAR(drawer->TouchRingRadius(), 0.5f * SpritesBased::kTouchRingReach, 1e-5f);
  engine.Step(1.0 / 60);
  EXPECT_EQ(OverlaysSubmitted(), 2u);
  engine.input().PushFingerUp(1, {10, 10}, 0);
  engine.Step(1.0 / 60);
  EXPECT_FALSE(drawer->TouchRingShown());
  engine.Step(1.0 / 60);
  EXPECT_EQ(OverlaysSubmitted(), 0u);
  // A finger down for something else (no new stroke) brings no ring back.
  engine.input().PushFingerDown(1, {10, 10}, 0.05f, 0);
  engine.StepFrames(2);
  EXPECT_FALSE(drawer->TouchRingShown());
}

TEST_F(TouchRingTest, AReplayDrawerOrAnUndoneStrokeShowsNoRing) {
  engine.input().EnableTouchTracking();
  engine.input().PushFingerDown(1, {10, 10}, 0.05f, 0);
  engine.Step(1.0 / 60);
  auto* replay = registry.ForReplay<SpritesBased>("Eraser");
  Stroke(replay, 0);
  engine.StepFrames(2);
  EXPECT_FALSE(replay->TouchRingShown());
  auto* drawer = registry.ForDrawing<SpritesBased>("Eraser");
  Stroke(drawer, 0);
  engine.Step(1.0 / 60);
  EXPECT_TRUE(drawer->TouchRingShown());
  drawer->Undo();
  engine.Step(1.0 / 60);
  EXPECT_FALSE(drawer->TouchRingShown());
}

}  // namespace
}  // namespace plimsy
