// Opening the gallery of saved drawings (app/gallery_page.h) on the software renderer at
// 1280 x 800, over a data folder of 200 (and 2,000) drawings whose thumbnails are real ones
// (ten drawings drawn with the brushes and saved as the application saves them, copied under
// other stems), each with its drawing file:
//   OpenGallery            Show() and the first frame: the page with its tiles on the screen
//                          (the tiles near the view waiting for their pictures). Goal for 200
//                          drawings: under 150 ms.
//   OpenGalleryToPictures  Show() and frames until every tile near the view shows its picture,
//                          and 20 frames more (the cards have risen into place): the workers
//                          decode meanwhile, on the same core when pinned. longestFrameMs is the
//                          longest of those frames (Show() counts in its own frame's).
//   OpenGalleryEveryTileAtOnce  the baseline, the gallery as it would be with every tile alive
//                          and every thumbnail decoded on the frame loop within Show().
//   GalleryFrame / GalleryFrameEveryTile  a frame of the open gallery at rest, either way.
//   DrawMissingThumbnail   drawing one missing thumbnail from its drawing file: the work that
//                          listing the drawings used to do on the frame loop for each, which
//                          now runs on a worker.
//   DrawPreview            drawing one tile's preview at its size in pixels from its drawing
//                          file, on a worker (once per drawing and size: it is kept).
//
// Run pinned to one core: taskset -c 2 build/release/bench/gallery_bench
//   --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/drawing_files.h"
#include "app/gallery_page.h"
#include "app/gallery_previews.h"
#include "board/drawing_scene.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/images.h"
#include "platform/input.h"
#include "platform/tasks.h"
#include "platform/texture.h"
#include "ui/ui.h"
#include "render/world_renderer.h"

using namespace plimsy;
using namespace plimsy::platform;

namespace {

template <class T>
void Await(HeadlessEngine& engine, Task<T>& task) {
  task.Start();
  for (int i = 0; i < 5000 && !task.IsDone(); ++i) {
    engine.Step(1.0 / 60);
    if (i > 10) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Ten real drawings with their thumbnails, made once for the whole run.
const std::string& Originals() {
  static const std::string folder = [] {
    std::string dir =
        (std::filesystem::temp_directory_path() / "plimsy-gallery-bench-originals").string();
    std::filesystem::create_directories(dir);
    if (DrawingFiles::ListDrawings(dir).size() >= 10) return dir;
    HeadlessEngine engine(1280, 800, true);
    WorldRenderer::Of(engine);
    auto scene = DrawingScene::Build(DrawingScene::DefaultOptions());
    std::vector<const DrawerData*> brushes = scene->VisibleBrushes();
    for (int d = 0; d < 10; ++d) {
      auto page = scene->board->NewPageAsync();
      Await(engine, page);
      for (int s = 0; s < 4; ++s) {
        const DrawerData* brush = brushes[static_cast<size_t>(d * 4 + s) % brushes.size()];
        scene->factory->SelectDrawerForDrawing(brush->brushDrawerTemplate->name());
        const float y = 160.0f + 150.0f * static_cast<float>(s);
        engine.input().PushFingerDown(1, {150, y}, 0.055f, 0);
        engine.Step(1.0 / 60);
        for (int i = 1; i <= 30; ++i) {
          const float t = static_cast<float>(i) / 30.0f;
          engine.input().PushFingerMove(1, {150 + 980 * t, y + 90 * std::sin(t * 8 + d)}, 0.055f,
                                        0);
          engine.Step(1.0 / 60);
        }
        engine.input().PushFingerUp(1, {1130, y}, 0);
        engine.Step(1.0 / 60);
      }
      auto save = DrawingFiles::SaveAsync(*scene, dir, "original" + std::to_string(d));
      Await(engine, save);
    }
    CancelAllFireAndForget();
    return dir;
  }();
  return folder;
}

// `count` drawings (thumbnail and drawing file), copies of the originals.
const std::string& DataFolderOf(int count) {
  static std::map<int, std::string> folders;
  auto it = folders.find(count);
  if (it != folders.end()) return it->second;
  const std::string& originals = Originals();
  std::string dir =
      (std::filesystem::temp_directory_path() / ("plimsy-gallery-bench-" + std::to_string(count)))
          .string();
  std::filesystem::create_directories(dir);
  if (static_cast<int>(DrawingFiles::ListDrawings(dir).size()) != count) {
    for (int i = 0; i < count; ++i) {
      char stem[64];
      std::snprintf(stem, sizeof stem, "Drawing-01-01-2025 %02d-%02d-%02d", i / 3600, i / 60 % 60,
                    i % 60);
      const std::string from = JoinPath(originals, "original" + std::to_string(i % 10));
      std::filesystem::copy_file(from + ".png", JoinPath(dir, std::string(stem) + ".png"),
                                 std::filesystem::copy_options::overwrite_existing);
      std::filesystem::copy_file(from + ".json", JoinPath(dir, std::string(stem) + ".json"),
                                 std::filesystem::copy_options::overwrite_existing);
    }
  }
  return folders[count] = dir;
}

struct Gallery {
  explicit Gallery(int count) : engine(1280, 800, true) {
    WorldRenderer::Of(engine);
    pictures = std::make_unique<TextureLibrary>(TextureLibrary::DefaultFolder());
    source = [this](const std::string& name) { return pictures->Get(name); };
    design = InterfaceDesign::Load(DrawingScene::DefaultOptions().assetsDir, source);
    galleryDesign = GalleryDesign::Load(DrawingScene::DefaultOptions().assetsDir, source);
    builder = std::make_unique<InterfaceBuilder>(*design, source);
    ui::Canvas* canvas = ui::CreateCanvas("Interface");
    FitCanvasToScreen(*canvas, 1280, 800);
    page = BuildGalleryPage(&canvas->gameObject(), *builder, galleryDesign);
    page.gallery->folder = DataFolderOf(count);
    // The tiles' previews beside it: drawn in the first opening, read in the others.
    page.gallery->previewFolder = DataFolderOf(count) + "-previews";
    engine.StepFrames(2);
  }
  ~Gallery() {
    WaitForGalleryWorkers(30);
    CancelAllFireAndForget();
  }
  // Every tile live and every picture decoded on the frame loop, within the opening.
  void ShowEveryTileAtOnce() {
    page.gallery->grid->activeMargin = 1e6f;
    page.gallery->Show();
    for (const auto& child : page.gallery->children) {
      DrawingItem* item = child.Get();
      std::optional<Image> picture = DecodeThumbnailFile(item->DrawingFileName());
      if (picture) item->ShowPicture(Texture::Create(std::move(*picture)));
      item->pictureState = DrawingItem::PictureState::Shown;
    }
  }
  // Frames until every tile near the view shows its picture and the pictures have faded in;
  // the longest frame on the way goes to `longest` (seconds).
  void StepUntilPictures(double* longest = nullptr) {
    int after = -1;
    for (int i = 0; i < 100000 && after < 20; ++i) {
      const auto start = std::chrono::steady_clock::now();
      engine.Step(1.0 / 60);
      const double took =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (longest) *longest = std::max(*longest, took);
      if (after >= 0) {
        ++after;
      } else if (page.gallery->PicturesPending() == 0) {
        after = 0;
      } else {
        std::this_thread::yield();
      }
    }
  }

  HeadlessEngine engine;
  std::unique_ptr<TextureLibrary> pictures;
  TextureSource source;
  std::unique_ptr<InterfaceDesign> design;
  GalleryDesign galleryDesign;
  std::unique_ptr<InterfaceBuilder> builder;
  GalleryPage page;
};

void BM_OpenGallery(benchmark::State& state) {
  Gallery g(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    g.page.gallery->Show();
    g.engine.Step(1.0 / 60);
    state.PauseTiming();
    g.StepUntilPictures();  // the next opening starts from rest
    state.ResumeTiming();
  }
  state.counters["tiles"] = static_cast<double>(g.page.gallery->children.size());
}
BENCHMARK(BM_OpenGallery)->ArgName("drawings")->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_OpenGalleryToPictures(benchmark::State& state) {
  Gallery g(static_cast<int>(state.range(0)));
  double longest = 0;
  for (auto _ : state) {
    // Show() runs inside a frame in the application (a button's handler): it counts in that
    // frame's time.
    const auto start = std::chrono::steady_clock::now();
    g.page.gallery->Show();
    g.engine.Step(1.0 / 60);
    longest = std::max(
        longest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    g.StepUntilPictures(&longest);
  }
  state.counters["longestFrameMs"] = longest * 1000;
}
BENCHMARK(BM_OpenGalleryToPictures)
    ->ArgName("drawings")
    ->Arg(200)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_OpenGalleryEveryTileAtOnce(benchmark::State& state) {
  Gallery g(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    g.ShowEveryTileAtOnce();
    g.engine.Step(1.0 / 60);
  }
}
BENCHMARK(BM_OpenGalleryEveryTileAtOnce)
    ->ArgName("drawings")
    ->Arg(200)
    ->Unit(benchmark::kMillisecond);

void BM_GalleryFrame(benchmark::State& state) {
  Gallery g(static_cast<int>(state.range(0)));
  g.page.gallery->Show();
  g.StepUntilPictures();
  g.engine.StepFrames(10);
  for (auto _ : state) g.engine.Step(1.0 / 60);
}
BENCHMARK(BM_GalleryFrame)->ArgName("drawings")->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_GalleryFrameEveryTile(benchmark::State& state) {
  Gallery g(static_cast<int>(state.range(0)));
  g.ShowEveryTileAtOnce();
  g.engine.StepFrames(10);
  for (auto _ : state) g.engine.Step(1.0 / 60);
}
BENCHMARK(BM_GalleryFrameEveryTile)->ArgName("drawings")->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_DrawMissingThumbnail(benchmark::State& state) {
  const std::string& originals = Originals();
  const std::string out =
      (std::filesystem::temp_directory_path() / "plimsy-gallery-bench-drawn.png").string();
  for (auto _ : state) {
    Image drawn = DrawingFiles::DrawThumbnail(JoinPath(originals, "original3.json"), out);
    benchmark::DoNotOptimize(drawn.rgba.data());
  }
}
BENCHMARK(BM_DrawMissingThumbnail)->Unit(benchmark::kMillisecond);

void BM_DrawPreview(benchmark::State& state) {
  const std::string& originals = Originals();
  const std::string folder =
      (std::filesystem::temp_directory_path() / "plimsy-gallery-bench-previews").string();
  const std::string drawing = JoinPath(originals, "original3.json");
  // A tile's picture at 1280 x 800 (348 x 218 pixels).
  const std::string out = GalleryPreviews::PathFor(folder, drawing, 348, 218);
  for (auto _ : state) {
    Image drawn = GalleryPreviews::Draw(drawing, out, 348, 218);
    benchmark::DoNotOptimize(drawn.rgba.data());
  }
}
BENCHMARK(BM_DrawPreview)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
