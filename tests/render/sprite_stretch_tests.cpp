// Stretching the page picture over the screen (render/sprite_stretch.h).
#include "render/sprite_stretch.h"

#include <gtest/gtest.h>

#include "platform/camera.h"
#include "render/sprites.h"

namespace plimsy::platform {
namespace {

// Builds an object whose sprite measures pixels divided by pixelsPerUnit in world units, so 400 x
// 200 pixels at the default 100 give a 4 x 2 picture.
GameObject* MakePicture(int pixelsWide, int pixelsHigh, float pixelsPerUnit = 100) {
  GameObject* o = GameObject::Create("Background");
  auto* r = o->AddComponent<SpriteRenderer>();
  r->SetSprite(Sprite::Create(Texture::Create(Image(pixelsWide, pixelsHigh)), pixelsPerUnit));
  return o;
}

// Without keepAspect each axis gets its own factor, visible size over picture size: at 1000 x 1000
// a 4 x 2 picture needs 10 / 4 = 2.5 and 10 / 2 = 5. With keepAspect both axes take the larger
// factor, 5, so the picture covers the screen and overflows in width.
TEST(SpriteStretch, ThePictureCoversTheScreenAtEverySize) {
  struct Case {
    int screenW, screenH;
    int pictureW, pictureH;
    bool keepAspect;
    Vector3 scale;
  };
  // The camera sees 10 world units of height; the width follows the screen's aspect.
  const Case cases[] = {
      {1280, 800, 100, 100, false, {16, 10, 1}},  // corner (8, 5), picture 1 x 1
      {1280, 800, 100, 100, true, {16, 16, 1}},
      {800, 1280, 100, 100, false, {6.25f, 10, 1}},
      {800, 1280, 100, 100, true, {10, 10, 1}},
      {1000, 1000, 400, 200, false, {2.5f, 5, 1}},  // picture 4 x 2
      {1000, 1000, 400, 200, true, {5, 5, 1}},
  };
  for (const Case& c : cases) {
    HeadlessEngine engine(c.screenW, c.screenH);
    GameObject* picture = MakePicture(c.pictureW, c.pictureH);
    // A starting scale other than 1 shows that the result replaces the old scale instead of
    // multiplying it, in z too.
    picture->SetLocalScale({3, 3, 3});
    ASSERT_TRUE(StretchSpriteToScreen(*picture, c.keepAspect));
    Vector3 s = picture->localScale();
    EXPECT_NEAR(s.x, c.scale.x, 1e-4f) << c.screenW << "x" << c.screenH << " " << c.keepAspect;
    EXPECT_NEAR(s.y, c.scale.y, 1e-4f) << c.screenW << "x" << c.screenH << " " << c.keepAspect;
    EXPECT_EQ(s.z, 1);
    // Stretched, the picture's top-right corner is the screen's (when it is not overflowing).
    const SpriteRenderer* renderer = picture->GetComponent<SpriteRenderer>();
    ASSERT_TRUE(renderer && renderer->sprite());
    // With keepAspect one axis may reach past the screen, so the corners need not meet.
    if (!c.keepAspect) {
      Vector2 half = renderer->sprite()->Size() * 0.5f;
      // In the first case this is world point (8, 5), which must land on pixel (1280, 800).
      Vector3 corner = engine.mainCamera().WorldToScreenPoint({half.x * s.x, half.y * s.y, 0});
      EXPECT_NEAR(corner.x, static_cast<float>(c.screenW), 1e-2f);
      EXPECT_NEAR(corner.y, static_cast<float>(c.screenH), 1e-2f);
    }
  }
}

// Covers three refusals: no renderer, a renderer without a sprite, and a sprite of no size, which
// would leave nothing to divide by.
TEST(SpriteStretch, AnObjectWithoutAPictureIsLeftAlone) {
  HeadlessEngine engine;
  GameObject* bare = GameObject::Create("Bare");
  bare->SetLocalScale({2, 2, 2});
  EXPECT_FALSE(StretchSpriteToScreen(*bare, false));
  bare->AddComponent<SpriteRenderer>();
  EXPECT_FALSE(StretchSpriteToScreen(*bare, true));
  GameObject* empty = MakePicture(0, 0);
  EXPECT_FALSE(StretchSpriteToScreen(*empty, false));
  // The scale of 2 would reveal a failed call that still reset it to 1.
  EXPECT_EQ(bare->localScale(), (Vector3{2, 2, 2}));
  EXPECT_EQ(empty->localScale(), (Vector3{1, 1, 1}));
}

}  // namespace
}  // namespace plimsy::platform
