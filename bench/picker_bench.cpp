// The frame with the image picker open, on the software renderer at 1280 x 800: a folder of 60
// and of 1,000 pictures (the grid only has tiles where the view is, so both should cost the
// same), at the top of the grid and scrolled to its middle, against a frame of one full-screen
// image without the picker.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/files.h"
#include "ui/photo_picker.h"
#include "platform/images.h"
#include "ui/ui.h"

using namespace plimsy;
using namespace plimsy::platform;

namespace {

// A folder of `count` small pictures, made once per count for the whole run.
const std::string& PictureFolder(int count) {
  static std::map<int, std::string> folders;
  auto it = folders.find(count);
  if (it != folders.end()) return it->second;
  std::string folder =
      (std::filesystem::temp_directory_path() / ("plimsy-picker-bench-" + std::to_string(count)))
          .string();
  std::filesystem::create_directories(folder);
  for (int i = 0; i < count; ++i) {
    const std::string path = JoinPath(folder, "picture" + std::to_string(i) + ".png");
    if (!Exists(path))
      WriteFileAtomic(path, EncodePng(Image(64, 48, {i % 7 / 7.0f, i % 5 / 5.0f, 0.6f, 1})));
  }
  return folders[count] = folder;
}

void Settle(HeadlessEngine& engine, int frames) {
  for (int i = 0; i < frames; ++i) {
    engine.Step(1.0 / 60);
    SDL_Delay(2);  // the workers list and make thumbnails meanwhile
  }
}

ui::ScrollRect* PickerScroll(HeadlessEngine& engine) {
  std::vector<ui::ScrollRect*> views;
  for (size_t r = 0; r < engine.scene().RootCount(); ++r)
    engine.scene().Root(r)->GetComponentsInChildren(views, false);
  for (ui::ScrollRect* v : views)
    if (v->gameObject().name() == "pickerPictures") return v;
  return nullptr;
}

void PickerFrame(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const bool scrolled = state.range(1) != 0;
  SetPicturesFolderOverride(PictureFolder(count));
  HeadlessEngine engine(1280, 800, true);
  Gallery::Of(engine).PickImage("Import Image", "image/*", [](std::optional<std::string>) {});
  Settle(engine, 200);
  if (scrolled) {
    if (ui::ScrollRect* scroll = PickerScroll(engine)) scroll->SetVerticalNormalizedPosition(0.5f);
    Settle(engine, 200);
  }
  for (auto _ : state) engine.Step(1.0 / 60);
  SetPicturesFolderOverride("");
}
BENCHMARK(PickerFrame)
    ->ArgsProduct({{60, 1000}, {0, 1}})
    ->ArgNames({"pictures", "scrolled"})
    ->Unit(benchmark::kMillisecond);

void PlainUiFrame(benchmark::State& state) {
  HeadlessEngine engine(1280, 800, true);
  ui::Canvas* canvas = ui::CreateCanvas("Behind");
  GameObject* fill = ui::CreateUiObject("Fill", &canvas->gameObject());
  fill->GetComponent<ui::RectTransform>()->StretchToParent();
  fill->AddComponent<ui::Image>()->color = {0.55f, 0.8f, 0.95f, 1};
  Settle(engine, 5);
  for (auto _ : state) engine.Step(1.0 / 60);
}
BENCHMARK(PlainUiFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
