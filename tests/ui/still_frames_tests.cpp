// Frames identical to the one on screen are not drawn again (platform/engine.h, step 6): every
// change to what a frame shows draws the next frame, a still frame draws nothing, and the
// picture read back after frames left undrawn is the one a full redraw gives.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/images.h"
#include "platform/input.h"
#include "render/lines.h"
#include "render/sprites.h"
#include "platform/texture.h"
#include "ui/tween.h"
#include "ui/ui.h"
#include "render/world_renderer.h"
#include "support/test_support.h"

namespace plimsy::platform {
namespace {

using plimsy::testing::ImagesEqual;

constexpr int kW = 320, kH = 200;

// The squares are 4 pixels wide, and the sum of a pixel's square column and square row picks its
// colour: odd gives a, even gives b. Pixel (0, 0) is therefore b and pixel (4, 0) is a.
std::shared_ptr<Texture> Checker(int w, int h, Color a, Color b) {
  Image img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.SetPixel(x, y, ((x / 4 + y / 4) % 2) ? a : b);
  return Texture::Create(std::move(img));
}

std::shared_ptr<Polyline> Stroke(float y, Color c) {
  auto p = Polyline::Create();
  for (float x : {-3.0f, -1.0f, 1.0f}) p->AddVertex({x, y, 0}, c, 0.4f);
  return p;
}

// A page picture, a sprite and strokes in the world; an image, a picture, a text and a moving
// button in the UI: something of every kind a frame draws.
struct StillScene {
  StillScene() {
    WorldRenderer::Of(engine);
    ui::UiFonts fonts = ui::FindUiFonts();
    ui::UiSystem::Of(engine).SetFontFiles(fonts.regular, fonts.bold);

    GameObject* page = GameObject::Create("page");
    background = page->AddComponent<SpriteRenderer>();
    background->SetSprite(
        Sprite::Create(Checker(64, 40, {1, 1, 1, 1}, {0.9f, 0.9f, 0.8f, 1}), 6.4f));
    background->SetPageBackground(true);

    GameObject* stamp = GameObject::Create("stamp");
    stamp->SetLocalPosition({2.5f, 2, -0.5f});
    spriteTexture = Checker(16, 16, {0, 0, 1, 1}, {0, 1, 1, 1});
    sprite = stamp->AddComponent<SpriteRenderer>();
    sprite->SetSprite(Sprite::Create(spriteTexture, 16));

    // Strokes lie at y = -2, -1 and 0 with the newest last, the order the two removal cases rely
    // on when they pop the back or erase the front.
    for (int i = 0; i < 3; ++i) strokes.push_back(Stroke(-2.0f + i, {1, 0.2f * i, 0, 1}));

    ui::Canvas* canvas = ui::CreateCanvas();
    canvas->scaleMode = ui::CanvasScaleMode::ConstantPixelSize;
    plain = AddUi<ui::Image>(canvas, "plain", {-120, 60});
    plain->color = {0, 0.6f, 0, 1};
    picture = AddUi<ui::Image>(canvas, "picture", {-60, 60});
    pictureTexture = Checker(40, 40, {1, 0, 1, 1}, {1, 1, 0, 1});
    picture->texture = pictureTexture;
    label = AddUi<ui::Text>(canvas, "label", {40, 60}, {160, 40});
    label->text = "Hello";
    label->color = {0, 0, 0, 1};
    button = AddUi<ui::Image>(canvas, "button", {0, -60});
    button->color = {0.2f, 0.2f, 0.9f, 1};
    buttonRect = button->gameObject().GetComponent<ui::RectTransform>();
  }

  // The widget's object is a child of the canvas's object. Its RectTransform is used unchecked, so
  // CreateUiObject has to supply one.
  template <class T>
  T* AddUi(ui::Canvas* canvas, const std::string& name, Vector2 at, Vector2 size = {40, 40}) {
    GameObject* o = ui::CreateUiObject(name, &canvas->gameObject());
    auto* rt = o->GetComponent<ui::RectTransform>();
    rt->anchoredPosition = at;
    rt->sizeDelta = size;
    return o->AddComponent<T>();
  }

  // One frame; the strokes are submitted every frame, as the board does. True when it drew.
  bool Step() {
    // The vector is the whole set of strokes on show: one taken out of it is simply not submitted
    // again, which is how the undo cases remove it.
    for (const auto& s : strokes) s->Submit();
    int64_t before = engine.FramesDrawn();
    engine.Step(1.0 / 60);
    return engine.FramesDrawn() > before;
  }
  // Frames until one is left undrawn (a new item takes two drawn frames to settle, a tween
  // its length).
  bool Settle() {
    // The limit of 40 frames leaves room for the 0.25 s tween, which takes 15 frames of 1/60 s. On
    // true, the last frame stepped was already a still one; on false, all 40 were drawn.
    for (int i = 0; i < 40; ++i)
      if (!Step()) return true;
    return false;
  }
  // A failed capture marks the test as failed but still returns the image. A capture also makes
  // the next frame draw, as the table of changes checks, so settle again before expecting a still
  // frame.
  Image Capture() {
    Image img;
    EXPECT_TRUE(engine.mainCamera().CaptureScreen(img));
    return img;
  }
  // The picture frames drawn whatever they describe give now.
  Image Redrawn() {
    // This steps the engine by one more frame, so call it on a settled scene: a tween still
    // running would move and the two pictures would differ for that reason alone. The setting is
    // put back so that later frames can be skipped again.
    engine.SetRedrawEveryFrame(true);
    Step();
    engine.SetRedrawEveryFrame(false);
    return Capture();
  }

  // Declared first, so it exists before the constructor body builds objects in it, and is
  // destroyed last, after the textures and strokes held below have been released.
  HeadlessEngine engine{kW, kH, true};
  SpriteRenderer* background = nullptr;
  SpriteRenderer* sprite = nullptr;
  std::shared_ptr<Texture> spriteTexture, pictureTexture;
  std::vector<std::shared_ptr<Polyline>> strokes;
  ui::Image* plain = nullptr;
  ui::Image* picture = nullptr;
  ui::Image* button = nullptr;
  ui::RectTransform* buttonRect = nullptr;
  ui::Text* label = nullptr;
};

// Each test gets a new fixture object and with it an engine and scene of its own, so counters and
// changes do not carry over.
class StillFramesTest : public ::testing::Test, public StillScene {};

TEST_F(StillFramesTest, TheSecondOfTwoStillFramesDrawsNothing) {
  ASSERT_TRUE(Step()) << "the first frame is always drawn";
  ASSERT_TRUE(Settle());
  // Read only once the scene has settled, so that the next two steps must leave the drawn count
  // alone and raise the skipped count by exactly two.
  int64_t drawn = engine.FramesDrawn(), skipped = engine.FramesSkipped();
  EXPECT_FALSE(Step());
  EXPECT_FALSE(Step());
  EXPECT_EQ(engine.FramesDrawn(), drawn);
  EXPECT_EQ(engine.FramesSkipped(), skipped + 2);
  EXPECT_FALSE(engine.LastFrameDrawn());
  // What the surface holds after frames left undrawn is the picture drawn afresh.
  Image kept = Capture();
  EXPECT_TRUE(ImagesEqual(Redrawn(), kept));
}

// The change receives the scene as an argument instead of capturing one, because every row runs on
// a scene built just for it.
struct Change {
  const char* name;
  std::function<void(StillScene&)> apply;
};

TEST(StillFrames, EveryChangeToWhatAFrameShowsDrawsTheNextFrame) {
  const Change changes[] = {
      {"a UI image's colour",
       [](StillScene& t) {
         t.plain->color = {0.9f, 0.5f, 0, 1};
       }},
      {"a text's content", [](StillScene& t) { t.label->text = "Bye"; }},
      {"a text's colour",
       [](StillScene& t) {
         t.label->color = {1, 0, 0, 1};
       }},
      {"a widget deactivated", [](StillScene& t) { t.picture->gameObject().SetActive(false); }},
      {"a widget moved by a tween",
       [](StillScene& t) { TweenAnchorPosX(*t.buttonRect, 0, 90, 0.25f); }},
      {"a UI picture's pixels changed in place",
       [](StillScene& t) {
         // The image keeps the same texture object, so comparing pointers would miss this change.
         // Pixel (20, 20) lies in square (5, 5), an even sum, so it was yellow and black really
         // differs.
         t.pictureTexture->MutableImage().SetPixel(20, 20, {0, 0, 0, 1});
         t.pictureTexture->Apply();
       }},
      {"a UI image given another texture",
       [](StillScene& t) {
         t.picture->texture = Checker(40, 40, {0, 1, 0, 1}, {1, 1, 0, 1});
       }},
      {"a sprite disabled", [](StillScene& t) { t.sprite->SetEnabled(false); }},
      {"a sprite moved",
       [](StillScene& t) {
         t.sprite->gameObject().SetLocalPosition({1, 1, -0.5f});
       }},
      {"a sprite's pixels changed in place",
       [](StillScene& t) {
         Image& img = t.spriteTexture->MutableImage();
         for (int y = 0; y < img.height; ++y)
           for (int x = 0; x < img.width; ++x) img.SetPixel(x, y, {1, 1, 0, 1});
         t.spriteTexture->Apply();
       }},
      {"a stroke's point added",
       [](StillScene& t) {
         // The newest stroke ended at (1, 0), so this lengthens a polyline that was already
         // submitted in earlier frames.
         t.strokes.back()->AddVertex({3, 1, 0}, {0, 0, 0, 1}, 0.4f);
       }},
      {"a new stroke",
       [](StillScene& t) {
         t.strokes.push_back(Stroke(1.5f, {0, 0, 0, 1}));
       }},
      {"undo (the newest stroke out of the canvas)", [](StillScene& t) { t.strokes.pop_back(); }},
      {"an older stroke out of the canvas",
       [](StillScene& t) { t.strokes.erase(t.strokes.begin()); }},
      {"the page colour",
       [](StillScene& t) {
         t.background->SetColor({1, 0.8f, 0.8f, 1});
       }},
      {"the page picture's pixels changed in place",
       [](StillScene& t) {
         const std::shared_ptr<Texture>& page = t.background->sprite()->texture;
         // Square (8, 5) has an odd sum, so this pixel was white before.
         page->MutableImage().SetPixel(32, 20, {0, 0, 0, 1});
         page->Apply();
       }},
      {"the camera moved", [](StillScene& t) { t.engine.mainCamera().position.x = 0.5f; }},
      {"the camera zoomed", [](StillScene& t) { t.engine.mainCamera().orthographicSize = 4; }},
      {"the screen's size", [](StillScene& t) { t.engine.Resize(kW - 40, kH + 20); }},
      {"a capture", [](StillScene& t) { t.Capture(); }},
      {"a redraw asked for", [](StillScene& t) { t.engine.RequestRedraw(); }},
      {"the render targets lost", [](StillScene& t) { t.engine.RenderTargetsLost(); }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    StillScene t;
    // Settle has seen one still frame; the step after it confirms a second, so a drawn frame later
    // can only come from the change. A failed ASSERT leaves the whole test, skipping the remaining
    // rows too.
    ASSERT_TRUE(t.Settle());
    ASSERT_FALSE(t.Step()) << "a still frame before the change";
    change.apply(t);
    EXPECT_TRUE(t.Step()) << "the frame after the change was not drawn";
    // Lets the tween row reach its end before pictures are compared.
    ASSERT_TRUE(t.Settle());
    // Taken before Redrawn, which would overwrite the very picture being checked.
    Image kept = t.Capture();
    EXPECT_TRUE(ImagesEqual(t.Redrawn(), kept)) << "the screen left behind is stale";
  }
}

TEST_F(StillFramesTest, EveryFrameOfATweenIsDrawnUntilItEnds) {
  ASSERT_TRUE(Settle());
  TweenAnchorPosX(*buttonRect, 0, 90, 0.25f);
  // The slide lasts 15 frames. Only 14 are checked here, up to 0.233 s, and Settle absorbs the
  // closing one.
  for (int i = 0; i < 14; ++i) EXPECT_TRUE(Step()) << "frame " << i << " of the slide";
  ASSERT_TRUE(Settle());
  EXPECT_EQ(buttonRect->anchoredPosition.x, 90);
  Image kept = Capture();
  EXPECT_TRUE(ImagesEqual(Redrawn(), kept));
}

TEST_F(StillFramesTest, AFrameThatDeliveredAFingerIsAlwaysPresented) {
  ASSERT_TRUE(Settle());
  // A touch on the empty page changes nothing drawn, yet its frame is presented (the latency
  // trace measures input to a present).
  engine.input().PushFingerDown(1, {5, 5}, 0.5f, 0);
  EXPECT_TRUE(Step());
  // With no new finger event the frame is still again: it is the event that forces a present, not
  // the contact.
  EXPECT_FALSE(Step()) << "a finger held still";
  engine.input().PushFingerMove(1, {6, 5}, 0.5f, 0);
  EXPECT_TRUE(Step());
  engine.input().PushFingerUp(1, {6, 5}, 0);
  // The result is left unchecked; the test only asks that frames go still again after the release.
  Step();
  EXPECT_TRUE(Settle());
}

TEST_F(StillFramesTest, RedrawingEveryFrameCanBeAskedFor) {
  engine.SetRedrawEveryFrame(true);
  // A new scene draws its first frames in any case while it settles, so the later of these four
  // are the ones that show the setting at work.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(Step());
  engine.SetRedrawEveryFrame(false);
  EXPECT_TRUE(Settle());
}

TEST_F(StillFramesTest, APassThatCannotDescribeItselfDrawsEveryFrame) {
  ASSERT_TRUE(Settle());
  int calls = 0;
  // The callback holds a reference to the local calls, while the engine belongs to the fixture and
  // outlives it, so the pass has to be removed before the test body ends.
  uint64_t id = engine.AddRenderPass(kUiPass + 1, [&](const RenderContext&) { ++calls; });
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Step());
  EXPECT_EQ(calls, 3);
  engine.RemoveRenderPass(id);
  EXPECT_TRUE(Settle());
}

TEST(StillFramesSetting, TheEnvironmentCanAskForEveryFrameToBeDrawn) {
  ::setenv("PLIMSY_REDRAW_EVERY_FRAME", "1", 1);
  // Built while the variable is set and asked only after it is cleared, so the answer must have
  // been taken at construction. Clearing it also keeps it from reaching the second engine and
  // later tests.
  HeadlessEngine always(64, 64, true);
  ::unsetenv("PLIMSY_REDRAW_EVERY_FRAME");
  HeadlessEngine usual(64, 64, true);
  EXPECT_TRUE(always.RedrawEveryFrame());
  EXPECT_FALSE(usual.RedrawEveryFrame());
}

}  // namespace
}  // namespace plimsy::platform
