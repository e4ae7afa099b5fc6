// The shell's building blocks as the designer data builds them (interface/interface_builder.h),
// per frame on the headless engine's software renderer at 1280 x 800, on the real brushes:
// a toolbar of eight round picture buttons (parts 1), the brushes panel open (2: 13 brush
// buttons, each a tile with an icon, in a clipped scroll view), the Marker's palette (4: 14
// swatches with shine and ring, a preview), all three (7), with the closed save dialog and the
// hidden loader: about 90 widgets. The goal is under 1 ms for the interface: the frame with it
// less the frame of the page alone (parts 0). Also: the same with the save dialog open over its
// layer and the loader spinning, a palette rebuilt for a new brush (what every brush change
// costs), and the layout and one ray-cast.
//
// Run pinned to one core: taskset -c 2 build/release/bench/interface_bench
//   --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "board/drawing_scene.h"
#include "interface/interface_builder.h"
#include "platform/engine.h"
#include "platform/tasks.h"
#include "ui/ui.h"
#include "render/world_renderer.h"

namespace {

using namespace plimsy;
using namespace plimsy::platform;

struct Shell {
  std::unique_ptr<DrawingScene> scene;
  std::unique_ptr<InterfaceDesign> design;
  std::unique_ptr<InterfaceBuilder> builder;
  BrushesPanelController* brushes = nullptr;
  ColorsPaletteController* palette = nullptr;
  DialogController* dialog = nullptr;
  LoaderController* loader = nullptr;
  Task<int32_t> shown;
};

enum Parts : int {
  kToolbar = 1,
  kBrushesPanel = 2,
  kPalette = 4,
  kShell = kToolbar | kBrushesPanel | kPalette,
};

// The drawing scene (the page) with the given parts of the interface on it; the closed dialog
// and the hidden loader are there whenever any part is.
std::unique_ptr<Shell> Build(HeadlessEngine& engine, int parts) {
  WorldRenderer::Of(engine);
  auto shell = std::make_unique<Shell>();
  const DrawingSceneOptions options = DrawingScene::DefaultOptions();
  shell->scene = DrawingScene::Build(options);
  auto page = shell->scene->board->NewPageAsync();
  page.Start();
  engine.Step(1.0 / 60);
  if (parts == 0) {
    engine.StepFrames(2);
    return shell;
  }
  TextureLibrary* pictures = shell->scene->pictures.get();
  auto source = [pictures](const std::string& name) { return pictures->Get(name); };
  shell->design = InterfaceDesign::Load(options.assetsDir, source);
  shell->builder = std::make_unique<InterfaceBuilder>(*shell->design, source);
  ui::Canvas* canvas = ui::CreateCanvas("Interface");
  FitCanvasToScreen(*canvas, engine.ScreenWidth(), engine.ScreenHeight());
  GameObject* screen = &canvas->gameObject();
  const char* const toolbar[] = {"back",    "new_page", "brushes", "replay",
                                 "gallery", "photo",    "save",    "music_on"};
  for (int i = 0; i < 8 && (parts & kToolbar); ++i) {
    const std::string name = std::string("ui/buttons/") + toolbar[i];
    ui::Button* b = shell->builder->PictureButton(screen, toolbar[i], {name, pictures->Get(name)},
                                                  shell->design->buttonSize);
    auto* rt = b->gameObject().GetComponent<ui::RectTransform>();
    rt->anchorMin = rt->anchorMax = {0, 1};
    rt->anchoredPosition = {80.0f + 124.0f * static_cast<float>(i), -80};
  }
  shell->palette = shell->builder->Palette(screen);
  shell->brushes =
      shell->builder->BrushesPanel(screen, shell->scene->factory, &shell->palette->gameObject());
  shell->dialog = shell->builder->Dialog(screen, "save");
  shell->loader = shell->builder->Loader(screen);
  engine.Step(1.0 / 60);
  if (parts & kBrushesPanel) shell->brushes->gameObject().SetActive(true);
  shell->scene->factory->SelectDrawerForDrawing("Marker");
  shell->palette->PopulatePalette(shell->scene->factory->SelectedBrushDrawer());
  if (!(parts & kPalette)) shell->palette->gameObject().SetActive(false);
  engine.StepFrames(90);  // slides and pops settle; texts and pictures are made
  return shell;
}

// One frame of the page with the parts given by the argument (0: the page alone).
void BM_Frame(benchmark::State& state) {
  HeadlessEngine engine(1280, 800, true);
  auto shell = Build(engine, static_cast<int>(state.range(0)));
  for (auto _ : state) engine.Step(1.0 / 60);
  CancelAllFireAndForget();
}
BENCHMARK(BM_Frame)
    ->ArgName("parts")
    ->Arg(0)
    ->Arg(kToolbar)
    ->Arg(kBrushesPanel)
    ->Arg(kPalette)
    ->Arg(kShell)
    ->Unit(benchmark::kMicrosecond);

void BM_FrameWithDialogAndLoader(benchmark::State& state) {
  HeadlessEngine engine(1280, 800, true);
  auto shell = Build(engine, kShell);
  shell->shown = shell->dialog->ShowDialogAsync();
  shell->shown.Start();
  shell->loader->Show(true, true, true, false, true);
  engine.StepFrames(60);
  for (auto _ : state) engine.Step(1.0 / 60);
  CancelAllFireAndForget();
}
BENCHMARK(BM_FrameWithDialogAndLoader)->Unit(benchmark::kMicrosecond);

// A new brush: the palette's swatches are destroyed and made again, one colour chosen.
void BM_PaletteRebuiltForANewBrush(benchmark::State& state) {
  HeadlessEngine engine(1280, 800, false);
  auto shell = Build(engine, kShell);
  BrushDrawerFactory& f = *shell->scene->factory;
  f.SelectDrawerForDrawing("Crayon");
  BrushDrawerBase* crayon = f.SelectedBrushDrawer();
  f.SelectDrawerForDrawing("Marker");
  BrushDrawerBase* marker = f.SelectedBrushDrawer();
  bool flip = false;
  for (auto _ : state) {
    shell->palette->PopulatePalette((flip = !flip) ? crayon : marker);
    engine.Step(1.0 / 60);  // the old swatches are removed in the frame
  }
  CancelAllFireAndForget();
}
BENCHMARK(BM_PaletteRebuiltForANewBrush)->Unit(benchmark::kMicrosecond);

void BM_ShellInterfaceLayout(benchmark::State& state) {
  HeadlessEngine engine(1280, 800, false);
  auto shell = Build(engine, kShell);
  for (auto _ : state) ui::UiSystem::Of(engine).LayoutNow();
  CancelAllFireAndForget();
}
BENCHMARK(BM_ShellInterfaceLayout)->Unit(benchmark::kMicrosecond);

void BM_ShellInterfaceRaycast(benchmark::State& state) {
  HeadlessEngine engine(1280, 800, false);
  auto shell = Build(engine, kShell);
  const Vector2 board{500, 420};  // what every finger move on the board asks
  for (auto _ : state) benchmark::DoNotOptimize(ui::RaycastAll(board));
  CancelAllFireAndForget();
}
BENCHMARK(BM_ShellInterfaceRaycast)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
