// The saved thumbnail of a screen full of fine detail: a one-pixel checkerboard covering the
// board comes out as an even grey, not as moire.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "app/drawing_files.h"
#include "board/drawing_scene.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/images.h"
#include "platform/texture.h"
#include "ui/ui.h"
#include "render/world_renderer.h"
#include "support/test_support.h"

namespace plimsy {
namespace {

TEST(Thumbnail, AOnePixelCheckerboardOnScreenBecomesAnEvenGrey) {
  constexpr int kWidth = 1280, kHeight = 720;
  testing::TempDir dir;
  platform::HeadlessEngine engine(kWidth, kHeight, true);
  platform::WorldRenderer::Of(engine);
  std::unique_ptr<DrawingScene> scene = DrawingScene::Build(DrawingScene::DefaultOptions());
  auto page = scene->board->NewPageAsync();
  page.Start();

  // The pattern lies over everything, one texture pixel per screen pixel.
  platform::Image pattern(kWidth, kHeight);
  for (size_t i = 0; i < pattern.rgba.size() / 4; ++i) {
    const int x = static_cast<int>(i % kWidth), y = static_cast<int>(i / kWidth);
    const uint8_t v = (x + y) % 2 == 0 ? 0 : 255;
    pattern.rgba[i * 4] = pattern.rgba[i * 4 + 1] = pattern.rgba[i * 4 + 2] = v;
    pattern.rgba[i * 4 + 3] = 255;
  }
  platform::ui::Canvas* canvas = platform::ui::CreateCanvas("Pattern");
  canvas->scaleMode = platform::ui::CanvasScaleMode::ConstantPixelSize;
  platform::GameObject* cover = platform::ui::CreateUiObject("Cover", &canvas->gameObject());
  cover->GetComponent<platform::ui::RectTransform>()->StretchToParent();
  cover->AddComponent<platform::ui::Image>()->texture =
      platform::Texture::Create(std::move(pattern), "checkerboard");
  engine.Step(1.0 / 60);

  auto save = DrawingFiles::SaveAsync(*scene, dir.path(), "fine");
  save.Start();
  for (int i = 0; i < 2000 && !save.IsDone(); ++i) {
    engine.Step(1.0 / 60);
    if (!save.IsDone()) SDL_Delay(1);  // the writer thread
  }
  ASSERT_TRUE(save.IsDone());
  ASSERT_TRUE(save.Get());
  std::string error;
  auto thumbnail = platform::LoadImageFile(dir.File("fine.png"), 0, &error);
  ASSERT_TRUE(thumbnail) << error;
  ASSERT_EQ(thumbnail->width, 100);
  ASSERT_EQ(thumbnail->height, 100);
  // Away from the first row and column (sampled at the picture's edge), every pixel is grey.
  int lo = 255, hi = 0;
  for (int y = 1; y < 100; ++y)
    for (int x = 1; x < 100; ++x) {
      const int v = thumbnail->rgba[(static_cast<size_t>(y) * 100 + x) * 4];
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  EXPECT_GE(lo, 116);
  EXPECT_LE(hi, 140);
}

}  // namespace
}  // namespace plimsy
