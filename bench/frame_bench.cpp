// One whole frame (steps 1 to 7) at 1280 x 800 on SDL's software renderer: the empty scene
// (the page picture) with the placeholder UI of a title, a button and its label. The goal is
// under 2 ms per frame. The same frame without the scene, and on the headless engine, are the
// baselines that show what the window and the UI cost.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/engine.h"
#include "platform/sdl_engine.h"
#include "render/sprite_stretch.h"
#include "render/sprites.h"
#include "ui/ui.h"
#include "render/world_renderer.h"

namespace {

using namespace plimsy;
using namespace plimsy::platform;

void BuildScene() {
  GameObject* page = GameObject::Create("Page");
  auto* renderer = page->AddComponent<SpriteRenderer>();
  renderer->SetSprite(Sprite::Create(Texture::Create(Image(64, 64, Color::White()))));
  renderer->SetColor({1, 0.96f, 0.86f, 1});
  renderer->SetPageBackground(true);
  StretchSpriteToScreen(*page, false);

  ui::Canvas* canvas = ui::CreateCanvas();
  GameObject* safe = ui::CreateUiObject("Safe", &canvas->gameObject());
  safe->AddComponent<ui::SafeAreaFitter>();
  GameObject* title = ui::CreateUiObject("Title", safe);
  auto* titleRect = title->GetComponent<ui::RectTransform>();
  titleRect->SetAnchors({0, 1}, {1, 1});
  titleRect->pivot = {0.5f, 1};
  titleRect->anchoredPosition = {0, -40};
  titleRect->sizeDelta = {0, 110};
  auto* titleText = title->AddComponent<ui::Text>();
  titleText->text = "Plimsy";
  titleText->fontSize = 84;
  titleText->fontStyle = ui::FontStyle::Bold;
  titleText->alignment = ui::TextAnchor::MiddleCenter;
  GameObject* button = ui::CreateUiObject("Button", safe);
  auto* buttonRect = button->GetComponent<ui::RectTransform>();
  buttonRect->SetAnchors({0.5f, 0}, {0.5f, 0});
  buttonRect->pivot = {0.5f, 0};
  buttonRect->anchoredPosition = {0, 60};
  buttonRect->sizeDelta = {340, 100};
  button->AddComponent<ui::Image>()->color = {0.2f, 0.55f, 0.95f, 1};
  button->AddComponent<ui::Button>();
  GameObject* label = ui::CreateUiObject("Label", button);
  label->GetComponent<ui::RectTransform>()->StretchToParent();
  auto* labelText = label->AddComponent<ui::Text>();
  labelText->text = "New colour";
  labelText->fontSize = 40;
  labelText->alignment = ui::TextAnchor::MiddleCenter;
}

std::unique_ptr<Engine> SoftwareWindow(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);  // the software renderer, whatever display exists
  EngineOptions options;
  options.targetFrameRate = 0;
  std::string error;
  std::unique_ptr<Engine> engine = CreateSdlEngine(options, &error);
  if (!engine) state.SkipWithError(error.c_str());
  return engine;
}

// Frames drawn in full: one the same as the frame on screen is otherwise skipped.
void RunFrames(benchmark::State& state, Engine& engine) {
  engine.SetRedrawEveryFrame(true);
  engine.RunFrame(1.0 / 60);  // texts are rendered once, in the first frame
  for (auto _ : state) engine.RunFrame(1.0 / 60);
  state.SetLabel(std::to_string(engine.ScreenWidth()) + "x" +
                 std::to_string(engine.ScreenHeight()));
}

void BM_SoftwareWindowFrameWithPlaceholderUi(benchmark::State& state) {
  std::unique_ptr<Engine> engine = SoftwareWindow(state);
  if (!engine) return;
  WorldRenderer::Of(*engine);
  BuildScene();
  RunFrames(state, *engine);
}
BENCHMARK(BM_SoftwareWindowFrameWithPlaceholderUi)->Unit(benchmark::kMicrosecond);

void BM_SoftwareWindowFrameEmpty(benchmark::State& state) {
  std::unique_ptr<Engine> engine = SoftwareWindow(state);
  if (!engine) return;
  RunFrames(state, *engine);
}
BENCHMARK(BM_SoftwareWindowFrameEmpty)->Unit(benchmark::kMicrosecond);

void BM_HeadlessSoftwareFrameWithPlaceholderUi(benchmark::State& state) {
  HeadlessEngine engine(1280, 800, true);
  WorldRenderer::Of(engine);
  BuildScene();
  RunFrames(state, engine);
}
BENCHMARK(BM_HeadlessSoftwareFrameWithPlaceholderUi)->Unit(benchmark::kMicrosecond);

// What ray-casting costs the board for every move of a finger.
void BM_RaycastAllPlaceholderUi(benchmark::State& state) {
  HeadlessEngine engine(1280, 800, false);
  BuildScene();
  engine.Step(1.0 / 60);
  Vector2 p{400, 400};
  for (auto _ : state) benchmark::DoNotOptimize(ui::RaycastAll(p));
}
BENCHMARK(BM_RaycastAllPlaceholderUi)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
