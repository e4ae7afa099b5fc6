// The shell's building blocks on one screen, built from the designer data and drawn with the
// headless engine into a PNG: a drawing on the board, the brushes panel, the Marker's colour
// palette, the save dialog over its blocking layer, and the loader with its progress bar.
//
//   example_widgets [OUT.png] [WIDTH HEIGHT]     (default widgets.png, 1280 x 800)
//
// The loader normally covers the whole screen; here its card sits in the top-left corner and its
// own blocking layer is left clear, so that the dialog under it shows in the same picture.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "board/drawing_scene.h"
#include "interface/interface_builder.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/images.h"
#include "platform/input.h"
#include "platform/tasks.h"
#include "ui/ui.h"
#include "render/world_renderer.h"

using namespace plimsy;
using namespace plimsy::platform;

namespace {

// A stroke through `points` (screen pixels), one move per frame.
void Draw(HeadlessEngine& engine, const std::vector<Vector2>& points) {
  Input& input = engine.input();
  input.PushFingerDown(1, points.front(), 0.055f, 0);
  engine.Step(1.0 / 60);
  for (size_t i = 1; i < points.size(); ++i) {
    input.PushFingerMove(1, points[i], 0.055f, 0);
    engine.Step(1.0 / 60);
  }
  input.PushFingerUp(1, points.back(), 0);
  engine.Step(1.0 / 60);
}

std::vector<Vector2> Loop(Vector2 centre, float rx, float ry, float turns, int steps) {
  std::vector<Vector2> out;
  for (int i = 0; i <= steps; ++i) {
    float t = static_cast<float>(i) / static_cast<float>(steps);
    float a = t * turns * 2 * std::numbers::pi_v<float>;
    out.push_back({centre.x + rx * std::cos(a) * (0.6f + 0.4f * t),
                   centre.y + ry * std::sin(a) * (0.6f + 0.4f * t)});
  }
  return out;
}

// A child's drawing behind the interface: a sun, a wavy hill, a flower of stars.
void DrawPicture(HeadlessEngine& engine, DrawingScene& scene, Vector2 size) {
  BrushDrawerFactory& f = *scene.factory;
  auto brush = [&](const char* name, int colour) {
    f.SelectDrawerForDrawing(name);
    if (BrushDrawerBase* d = f.SelectedBrushDrawer(); d && d->brushColorsAsset) {
      const auto& colours = d->brushColorsAsset->GetAllColors();
      if (!colours.empty())
        d->brushColorsAsset->PrefferedStrokeColor =
            colours[static_cast<size_t>(colour) % colours.size()];
    }
  };
  const float w = size.x, h = size.y;
  brush("Crayon", 3);
  Draw(engine, Loop({w * 0.13f, h * 0.52f}, h * 0.07f, h * 0.07f, 2.2f, 60));
  brush("Rainbow", 0);
  std::vector<Vector2> hill;
  for (int i = 0; i <= 60; ++i) {
    float t = static_cast<float>(i) / 60;
    hill.push_back({w * (0.03f + 0.7f * t), h * (0.3f + 0.05f * std::sin(t * 9))});
  }
  Draw(engine, hill);
  brush("Stars", 0);
  Draw(engine, Loop({w * 0.42f, h * 0.6f}, w * 0.08f, w * 0.06f, 1, 40));
  brush("Marker", 1);
  Draw(engine, Loop({w * 0.58f, h * 0.72f}, w * 0.05f, w * 0.05f, 1.6f, 50));
}

bool WritePng(platform::Image image, const std::string& path) {
  for (size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
  std::vector<uint8_t> png = EncodePng(image);
  return !png.empty() && WriteFileAtomic(path, png);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string out = argc > 1 ? argv[1] : "widgets.png";
  const int width = argc > 3 ? std::atoi(argv[2]) : 1280;
  const int height = argc > 3 ? std::atoi(argv[3]) : 800;
  if (width < 200 || height < 200 || width > 8192 || height > 8192) {
    std::fprintf(stderr, "widgets: a screen of %d x %d is not drawn\n", width, height);
    return 2;
  }
  HeadlessEngine engine(width, height, true);
  WorldRenderer::Of(engine);
  std::string fontError;
  ui::UiFonts fonts = ui::FindUiFonts(&fontError);
  if (!fonts.regular.empty()) ui::UiSystem::Of(engine).SetFontFiles(fonts.regular, fonts.bold);

  std::unique_ptr<DrawingScene> scene;
  std::unique_ptr<InterfaceDesign> design;
  const DrawingSceneOptions options = DrawingScene::DefaultOptions();
  try {
    scene = DrawingScene::Build(options);
    design = InterfaceDesign::Load(
        options.assetsDir, [&](const std::string& name) { return scene->pictures->Get(name); });
  } catch (const std::exception& e) {
    std::fprintf(stderr, "widgets: %s\n", e.what());
    return 1;
  }
  auto page = scene->board->NewPageAsync();
  page.Start();
  engine.Step(1.0 / 60);
  scene->background->SetColor({1, 0.98f, 0.93f, 1});
  DrawPicture(engine, *scene, {static_cast<float>(width), static_cast<float>(height)});

  ui::Canvas* canvas = ui::CreateCanvas("Interface");
  FitCanvasToScreen(*canvas, width, height);
  GameObject* screen = &canvas->gameObject();
  InterfaceBuilder builder(*design,
                           [&](const std::string& name) { return scene->pictures->Get(name); });
  ColorsPaletteController* palette = builder.Palette(screen);
  BrushesPanelController* brushes =
      builder.BrushesPanel(screen, scene->factory, &palette->gameObject());
  DialogController* dialog = builder.Dialog(screen, "save");
  LoaderController* loader = builder.Loader(screen);
  engine.Step(1.0 / 60);

  brushes->gameObject().SetActive(true);
  scene->factory->SelectDrawerForDrawing("Marker");
  palette->PopulatePalette(scene->factory->SelectedBrushDrawer());
  // A tap on the third swatch, as a finger makes it: selected, highlighted, previewed.
  if (palette->children.size() > 2)
    if (ui::Button* swatch = palette->children[2]->targetButton.Get()) swatch->Click();
  auto shown = dialog->ShowDialogAsync();
  shown.Start();
  // The card moves to the top-left corner, a little smaller, before it first shows (its pop
  // grows it to the size it has then).
  if (GameObject* card = loader->mainPanel->Child(1)) {
    auto* rt = card->GetComponent<ui::RectTransform>();
    rt->anchorMin = rt->anchorMax = {0, 1};
    rt->pivot = {0, 1};
    rt->anchoredPosition = {24, -24};
    card->SetLocalScale({0.7f, 0.7f, 1});
  }
  loader->Show(true, true, true, false, true);
  loader->AddProgress(3);
  loader->AddProgress(3);
  if (ui::Image* layer = loader->blockPanel.Get()) layer->color.a = 0;
  engine.StepFrames(75);  // the pops and slides settle; the spinner is partway round

  platform::Image shot;
  if (!engine.mainCamera().CaptureScreen(shot) || !WritePng(shot, out)) {
    std::fprintf(stderr, "widgets: cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("widgets written to %s (%d x %d)\n", out.c_str(), width, height);
  CancelAllFireAndForget();
  return 0;
}
