// The interface per frame and tweens per frame.
//
// A shell-sized interface on the headless engine's software renderer at 1280 x 800: a toolbar
// of eight icon buttons, the brushes panel (a scroll view of 14 brush buttons with their
// icons), a palette of twelve swatches with a highlight and a preview, and a settings card with
// three switches, two sliders and their captions: about 60 widgets and the 14 brush buttons,
// rounded and with soft shadows. The goal is under 1 ms a frame for the interface: the frame
// with it, less the same frame without it (the clear and present of an empty screen). The
// same interface drawn flat (square corners, no shadows) is the baseline for what the rounded
// look costs; the layout alone and one ray-cast (what every finger move asks) are measured too.
//
// 1,000 tweens running at once (floats, scales and anchored positions, with a mix of eases, all
// looping), stepped once per frame. The goal is under 0.1 ms per step.
//
// Run pinned to one core: taskset -c 2 build/release/bench/ui_bench --benchmark_repetitions=10
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/images.h"
#include "platform/texture.h"
#include "ui/tween.h"
#include "ui/ui.h"

namespace {

using namespace plimsy;
using namespace plimsy::platform;
using namespace plimsy::platform::ui;

const char* const kIcons[] = {"Marker",  "Crayon",  "Chalk",  "Rainbow",  "Bubbles",
                              "Stars",   "Flowers", "Paws",   "Confetti", "Blob",
                              "Mandala", "Web",     "Eraser", "Debug"};

std::shared_ptr<Texture> Icon(int i) {
  static std::vector<std::shared_ptr<Texture>> icons;
  if (icons.empty()) {
    for (const char* name : kIcons) {
      std::optional<platform::Image> image =
          LoadImageFile(std::string(PLIMSY_GENERATED_DIR) + "/icons/" + name + ".png", 256);
      icons.push_back(Texture::Create(image ? *image : platform::Image(64, 64, Color::White())));
    }
  }
  return icons[static_cast<size_t>(i) % icons.size()];
}

RectTransform* At(GameObject* o, Vector2 anchor, Vector2 position, Vector2 size) {
  auto* rt = o->GetComponent<RectTransform>();
  rt->anchorMin = rt->anchorMax = anchor;
  rt->anchoredPosition = position;
  rt->sizeDelta = size;
  return rt;
}

// An icon button: a rounded tile with a shadow and the icon on it.
Button* IconButton(GameObject* parent, const std::string& name, int icon, Vector2 size,
                   const WidgetStyle& style) {
  Button* b = CreateButton(parent, name, "", style);
  b->gameObject().GetComponent<RectTransform>()->sizeDelta = size;
  GameObject* picture = CreateUiObject("Icon", &b->gameObject());
  picture->GetComponent<RectTransform>()->StretchToParent();
  picture->GetComponent<RectTransform>()->sizeDelta = {-20, -20};
  auto* image = picture->AddComponent<ui::Image>();
  image->texture = Icon(icon);
  image->preserveAspect = true;
  image->raycastTarget = false;
  return b;
}

Text* Caption(GameObject* parent, const std::string& words, Vector2 position) {
  GameObject* o = CreateUiObject("Caption", parent);
  At(o, {0, 1}, position, {220, 44});
  auto* text = o->AddComponent<Text>();
  text->text = words;
  text->fontSize = 30;
  text->color = {0.25f, 0.3f, 0.45f, 1};
  text->alignment = TextAnchor::MiddleLeft;
  text->raycastTarget = false;
  return text;
}

void BuildShell(bool flat) {
  WidgetStyle style;
  if (flat) {
    style.cornerRadius = 0;
    style.shadow.a = 0;
  }
  const float round = flat ? 0 : 1;
  Canvas* canvas = CreateCanvas();
  canvas->matchWidthOrHeight = 0.5f;
  GameObject* safe = CreateUiObject("Safe", &canvas->gameObject());
  safe->AddComponent<SafeAreaFitter>();

  // The toolbar: a panel of eight icon buttons.
  GameObject* bar = CreateUiObject("Toolbar", safe);
  At(bar, {0.5f, 1}, {0, -70}, {1000, 124});
  auto* barImage = bar->AddComponent<ui::Image>();
  barImage->color = Color::White();
  barImage->cornerRadius = 36 * round;
  barImage->shadowColor = style.shadow;
  auto* row = bar->AddComponent<HorizontalLayoutGroup>();
  row->spacing = 16;
  row->childAlignment = TextAnchor::MiddleCenter;
  for (int i = 0; i < 8; ++i) IconButton(bar, "Tool " + std::to_string(i), i, {100, 100}, style);

  // The brushes panel: 14 brush buttons in a scroll view.
  ScrollRect* brushes = CreateScrollView(safe, "Brushes Panel", true, false, style);
  At(&brushes->gameObject(), {0.5f, 0}, {0, 100}, {1180, 160});
  if (flat) brushes->gameObject().GetComponent<ui::Image>()->cornerRadius = 0;
  for (int i = 0; i < 14; ++i)
    IconButton(&brushes->content->gameObject(), kIcons[i], i, {116, 116}, style);

  // The palette: twelve swatches, a highlight and a preview.
  GameObject* palette = CreateUiObject("Palette", safe);
  At(palette, {1, 0.5f}, {-90, 40}, {140, 470});
  auto* paletteImage = palette->AddComponent<ui::Image>();
  paletteImage->cornerRadius = 40 * round;
  paletteImage->shadowColor = style.shadow;
  auto* grid = palette->AddComponent<GridLayoutGroup>();
  grid->cellSize = {56, 56};
  grid->spacing = {8, 8};
  grid->padding = {10, 10, 12, 12};
  grid->constraint = GridConstraint::FixedColumnCount;
  grid->childAlignment = TextAnchor::UpperCenter;
  for (int i = 0; i < 12; ++i) {
    GameObject* swatch = CreateUiObject("Swatch " + std::to_string(i), palette);
    auto* image = swatch->AddComponent<ui::Image>();
    image->color = {0.1f + 0.07f * static_cast<float>(i), 0.9f - 0.06f * static_cast<float>(i),
                    0.5f, 1};
    image->cornerRadius = 28 * round;
    image->shadowColor = style.shadow;
    image->shadowBlur = 8;
    swatch->AddComponent<Button>();
    if (i == 3) {
      GameObject* ring = CreateUiObject("Highlight", swatch);
      ring->GetComponent<RectTransform>()->StretchToParent();
      ring->GetComponent<RectTransform>()->sizeDelta = {10, 10};
      auto* ringImage = ring->AddComponent<ui::Image>();
      ringImage->color = {1, 1, 1, 0.8f};
      ringImage->cornerRadius = 33 * round;
      ringImage->raycastTarget = false;
    }
  }
  GameObject* preview = CreateUiObject("Preview", safe);
  At(preview, {1, 0.5f}, {-240, -150}, {96, 96});
  auto* previewImage = preview->AddComponent<ui::Image>();
  previewImage->color = {0.3f, 0.7f, 0.5f, 1};
  previewImage->cornerRadius = 48 * round;
  previewImage->shadowColor = style.shadow;

  // A settings card: three switches and two sliders with captions.
  GameObject* card = CreateUiObject("Settings", safe);
  At(card, {0, 0.5f}, {300, 30}, {520, 420});
  auto* cardImage = card->AddComponent<ui::Image>();
  cardImage->cornerRadius = 32 * round;
  cardImage->shadowColor = style.shadow;
  const char* captions[] = {"Music", "Sounds", "Curves"};
  for (int i = 0; i < 3; ++i) {
    Toggle* t = CreateToggle(card, captions[i], style);
    At(&t->gameObject(), {0, 1}, {100, -60 - 80.0f * static_cast<float>(i)}, {136, 72});
    t->SetIsOnWithoutNotify(i != 1);
    Caption(card, captions[i], {320, -60 - 80.0f * static_cast<float>(i)});
  }
  for (int i = 0; i < 2; ++i) {
    Slider* s = CreateSlider(card, i == 0 ? "Width" : "Speed", style);
    At(&s->gameObject(), {0, 1}, {260, -300 - 80.0f * static_cast<float>(i)}, {460, 80});
    s->SetValueWithoutNotify(0.3f + 0.4f * static_cast<float>(i));
  }

  // A dialog and a loader that are closed, as they mostly are.
  GameObject* dialog = CreateUiObject("Dialog", safe);
  CreateBlockingPanel(dialog);
  CreateButton(dialog, "Yes", "Yes", style);
  dialog->SetActive(false);
}

void RunFrames(benchmark::State& state, HeadlessEngine& engine) {
  engine.StepFrames(2);  // texts and corner pictures are made once, in the first frame
  for (auto _ : state) engine.Step(1.0 / 60);
}

void BM_EmptyFrame(benchmark::State& state) {
  HeadlessEngine engine(1280, 800, true);
  RunFrames(state, engine);
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond);

void BM_ShellInterfaceFrame(benchmark::State& state) {
  HeadlessEngine engine(1280, 800, true);
  BuildShell(false);
  RunFrames(state, engine);
}
BENCHMARK(BM_ShellInterfaceFrame)->Unit(benchmark::kMicrosecond);

void BM_ShellInterfaceFrameFlat(benchmark::State& state) {
  HeadlessEngine engine(1280, 800, true);
  BuildShell(true);
  RunFrames(state, engine);
}
BENCHMARK(BM_ShellInterfaceFrameFlat)->Unit(benchmark::kMicrosecond);

// The same frame with the interface trace on, when nothing changes (so nothing is written).
void BM_ShellInterfaceFrameTraced(benchmark::State& state) {
  HeadlessEngine engine(1280, 800, true);
  BuildShell(false);
  UiSystem::Of(engine).SetTrace(true, [](std::string_view) {});
  RunFrames(state, engine);
}
BENCHMARK(BM_ShellInterfaceFrameTraced)->Unit(benchmark::kMicrosecond);

void BM_ShellInterfaceLayout(benchmark::State& state) {
  HeadlessEngine engine(1280, 800, false);
  BuildShell(false);
  engine.Step(1.0 / 60);
  for (auto _ : state) UiSystem::Of(engine).LayoutNow();
}
BENCHMARK(BM_ShellInterfaceLayout)->Unit(benchmark::kMicrosecond);

void BM_ShellInterfaceRaycast(benchmark::State& state) {
  HeadlessEngine engine(1280, 800, false);
  BuildShell(false);
  engine.Step(1.0 / 60);
  Vector2 p{640, 400};  // the board, between the panels
  for (auto _ : state) benchmark::DoNotOptimize(RaycastAll(p));
}
BENCHMARK(BM_ShellInterfaceRaycast)->Unit(benchmark::kMicrosecond);

void BM_Step1000Tweens(benchmark::State& state) {
  HeadlessEngine engine(1280, 800, false);
  std::vector<float> values(400);
  std::vector<GameObject*> objects;
  std::vector<RectTransform*> rects;
  for (int i = 0; i < 300; ++i) objects.push_back(GameObject::Create("Scaled"));
  for (int i = 0; i < 300; ++i)
    rects.push_back(CreateUiObject("Moved")->GetComponent<RectTransform>());
  TweenSystem& tweens = TweenSystem::Of(engine);
  auto ease = [](int i) { return static_cast<Ease>(i % kEaseCount); };
  for (int i = 0; i < 400; ++i) {
    float* v = &values[static_cast<size_t>(i)];
    tweens.Float(TweenTarget::Key(v), 0, 1, 1.5f, [v](float x) { *v = x; })
        .SetEase(ease(i))
        .SetLoops(-1, LoopType::Yoyo);
  }
  for (int i = 0; i < 300; ++i)
    tweens.Scale(*objects[static_cast<size_t>(i)], 0.1f, 1, 1).SetEase(ease(i + 7)).SetLoops(-1);
  for (int i = 0; i < 300; ++i)
    tweens.AnchorPosY(*rects[static_cast<size_t>(i)], -200, 0, 0.8f)
        .SetEase(ease(i + 13))
        .SetLoops(-1, LoopType::Incremental);
  engine.Step(1.0 / 60);
  if (tweens.ActiveCount() != 1000) state.SkipWithError("the tweens did not all start");
  for (auto _ : state) tweens.Step(1.0 / 60);
  benchmark::DoNotOptimize(values.data());
}
BENCHMARK(BM_Step1000Tweens)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
