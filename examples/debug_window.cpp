// examples/debug_window.cpp: the board's debug window as the application builds it, open over a
// page with a stroke, drawn with the headless engine and its software renderer into a PNG. With
// --all both groups (the distance when fast, the curve steps) are switched on.
//
//   example_debug_window OUT.png [--size WxH] [--all] [--closed]
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/debug_window.h"
#include "board/drawing_scene.h"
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

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string out = "debug_window.png";
  int width = 1280, height = 800;
  bool all = false, closed = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--size" && i + 1 < args.size()) {
      std::sscanf(args[++i].c_str(), "%dx%d", &width, &height);
    } else if (args[i] == "--all") {
      all = true;
    } else if (args[i] == "--closed") {
      closed = true;
    } else {
      out = args[i];
    }
  }
  HeadlessEngine engine(width, height, true);
  WorldRenderer::Of(engine);
  DrawingSceneOptions options = DrawingScene::DefaultOptions();
  std::unique_ptr<DrawingScene> scene = DrawingScene::Build(options);
  auto page = scene->board->NewPageAsync();
  page.Start();
  engine.Step(1.0 / 60);
  scene->factory->SelectDrawerForDrawing("Marker");
  Input& input = engine.input();
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  input.PushFingerDown(1, {w * 0.2f, h * 0.5f}, 0.055f, 0);
  engine.Step(1.0 / 60);
  for (int i = 1; i <= 40; ++i) {
    const float t = static_cast<float>(i) / 40.0f;
    input.PushFingerMove(1, {w * (0.2f + 0.7f * t), h * (0.5f + 0.2f * std::sin(t * 9))}, 0.055f,
                         0);
    engine.Step(1.0 / 60);
  }
  input.PushFingerUp(1, {w * 0.9f, h * 0.5f}, 0);
  engine.Step(1.0 / 60);

  TextureLibrary* pictures = scene->pictures.get();
  TextureSource source = [pictures](const std::string& name) { return pictures->Get(name); };
  std::unique_ptr<InterfaceDesign> design = InterfaceDesign::Load(options.assetsDir, source);
  DebugWindowDesign windowDesign = DebugWindowDesign::Load(options.assetsDir, source);
  InterfaceBuilder builder(*design, source);
  ui::Canvas* canvas = ui::CreateCanvas("Interface");
  FitCanvasToScreen(*canvas, width, height);
  DebugWindow* window =
      BuildDebugWindow(&canvas->gameObject(), builder, windowDesign, scene->board, scene->factory);
  window->gameObject().SetActive(true);
  window->SetOpen(!closed);
  if (all) {
    window->UseDynamicResolutionToggle->SetIsOn(true);
    window->UseCurvesToggle->SetIsOn(true);
  }
  engine.StepFrames(60);
  for (const auto& c : ui::UiSystem::Of(engine).VisibleControls())
    std::printf("ui %s %d %d %d %d\n", c.name.c_str(), c.x, c.y, c.w, c.h);
  Image shot;
  if (!engine.mainCamera().CaptureScreen(shot)) return 1;
  for (size_t i = 3; i < shot.rgba.size(); i += 4) shot.rgba[i] = 255;
  std::vector<uint8_t> png = EncodePng(shot);
  if (png.empty() || !WriteFileAtomic(out, png)) return 1;
  std::printf("wrote %s\n", out.c_str());
  CancelAllFireAndForget();
  return 0;
}
