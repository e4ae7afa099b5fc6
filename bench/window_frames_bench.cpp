// Frames of the empty page in a real window (an X display is needed; run it under Xvfb):
//   BM_WindowFrameEmptyPage/<renderer>/<width>/<height>
// One whole frame (events to present) of the drawing scene's page, with the renderer the
// program picks by itself ("chosen"), one that SDL is told to use (SDL_RENDER_DRIVER: "opengl",
// "software"), or one forced by the program's own setting (--renderer: "setting_opengl",
// "setting_software"; the latter draws into the window surface without SDL's framebuffer upload
// through OpenGL, unlike SDL_RENDER_DRIVER=software). The label names the renderer that ran.
// Frames are timed on the wall clock: an OpenGL driver's own threads do much of the work. Pin it
// (taskset) to see what a small machine gets.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "board/drawing_scene.h"
#include "platform/engine.h"
#include "platform/sdl_engine.h"
#include "render/world_renderer.h"

namespace plimsy {
namespace {

using namespace plimsy::platform;

void BM_WindowFrameEmptyPage(benchmark::State& state, const char* renderer) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no X display (run under Xvfb)");
    return;
  }
  setenv("SDL_VIDEODRIVER", "x11", 1);
  std::string name = renderer;
  const std::string setting = "setting_";
  EngineOptions options;
  if (name == "chosen" || name.rfind(setting, 0) == 0)
    SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
  else
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, renderer);
  if (name.rfind(setting, 0) == 0) options.renderer = name.substr(setting.size());
  options.width = static_cast<int>(state.range(0));
  options.height = static_cast<int>(state.range(1));
  options.targetFrameRate = 0;
  options.redrawEveryFrame = true;  // an unchanged frame is otherwise skipped, not drawn
  std::string error;
  std::unique_ptr<Engine> engine = CreateSdlEngine(options, &error);
  if (!engine) {
    state.SkipWithError(error.c_str());
    return;
  }
  WorldRenderer::Of(*engine);
  {
    auto scene = DrawingScene::Build(DrawingScene::DefaultOptions());
    auto page = scene->board->NewPageAsync();
    page.Start();
    for (int i = 0; i < 10; ++i) engine->RunFrame(1.0 / 60);
    for (auto _ : state) engine->RunFrame(1.0 / 60);
    state.SetLabel(SdlRendererName(*engine) + " " + std::to_string(engine->ScreenWidth()) + "x" +
                   std::to_string(engine->ScreenHeight()));
  }
  engine.reset();
  SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
}
BENCHMARK_CAPTURE(BM_WindowFrameEmptyPage, chosen, "chosen")
    ->Args({1280, 800})
    ->Args({1920, 1080})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WindowFrameEmptyPage, opengl, "opengl")
    ->Args({1280, 800})
    ->Args({1920, 1080})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WindowFrameEmptyPage, software, "software")
    ->Args({1280, 800})
    ->Args({1920, 1080})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WindowFrameEmptyPage, setting_opengl, "setting_opengl")
    ->Args({1280, 800})
    ->Args({1920, 1080})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WindowFrameEmptyPage, setting_software, "setting_software")
    ->Args({1280, 800})
    ->Args({1920, 1080})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace plimsy

BENCHMARK_MAIN();
