// examples/gallery_page.cpp: the gallery page as the application builds it, drawn with the
// headless engine and its software renderer into a PNG, over a data folder of real drawings
// (drawn with the brushes and saved as the application saves them, so the thumbnails are the
// squeezed screens they are in the application). With --delete the first tile's delete control
// is tapped, so the picture shows the dialog; with --damaged one thumbnail is damaged bytes and
// one drawing has lost its thumbnail (drawn again while the gallery opens). The tiles' previews
// at their own size are kept in DIR-previews.
//
//   example_gallery_page OUT.png [--drawings N] [--size WxH] [--delete] [--damaged]
//                        [--data DIR] (default: 3 drawings, 1280 x 800, a fresh folder)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "app/drawing_files.h"
#include "app/gallery_page.h"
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

namespace {

bool WritePng(platform::Image img, const std::string& path) {
  for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
  std::vector<uint8_t> png = EncodePng(img);
  return !png.empty() && WriteFileAtomic(path, png);
}

template <class T>
bool Await(HeadlessEngine& engine, Task<T>& task) {
  task.Start();
  for (int i = 0; i < 2000 && !task.IsDone(); ++i) engine.Step(1.0 / 60);
  return task.IsDone();
}

// A few strokes with a few brushes, then the page saved under `stem`.
void DrawAndSave(HeadlessEngine& engine, DrawingScene& scene, const std::string& folder,
                 const std::string& stem, int seed) {
  auto page = scene.board->NewPageAsync();
  Await(engine, page);
  std::vector<const DrawerData*> brushes = scene.VisibleBrushes();
  const float w = static_cast<float>(engine.ScreenWidth()),
              h = static_cast<float>(engine.ScreenHeight());
  Input& input = engine.input();
  for (int s = 0; s < 3; ++s) {
    const DrawerData* brush = brushes[static_cast<size_t>(seed * 3 + s) % brushes.size()];
    if (brush->brushDrawerTemplate)
      scene.factory->SelectDrawerForDrawing(brush->brushDrawerTemplate->name());
    const float y =
        h * (0.25f + 0.22f * static_cast<float>(s)) + static_cast<float>((seed * 37) % 60);
    const float phase = static_cast<float>(seed) * 0.7f + static_cast<float>(s);
    input.PushFingerDown(1, {w * 0.12f, y}, 0.055f, 0);
    engine.Step(1.0 / 60);
    for (int i = 1; i <= 30; ++i) {
      const float t = static_cast<float>(i) / 30.0f;
      input.PushFingerMove(1, {w * (0.12f + 0.76f * t), y + h * 0.12f * std::sin(t * 7 + phase)},
                           0.055f, 0);
      engine.Step(1.0 / 60);
    }
    input.PushFingerUp(1, {w * 0.88f, y}, 0);
    engine.Step(1.0 / 60);
  }
  auto save = DrawingFiles::SaveAsync(scene, folder, stem);
  Await(engine, save);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string out = "gallery.png", data;
  int drawings = 3, width = 1280, height = 800;
  bool tapDelete = false, damaged = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--drawings" && i + 1 < args.size()) {
      drawings = std::atoi(args[++i].c_str());
    } else if (args[i] == "--size" && i + 1 < args.size()) {
      std::sscanf(args[++i].c_str(), "%dx%d", &width, &height);
    } else if (args[i] == "--data" && i + 1 < args.size()) {
      data = args[++i];
    } else if (args[i] == "--delete") {
      tapDelete = true;
    } else if (args[i] == "--damaged") {
      damaged = true;
    } else {
      out = args[i];
    }
  }
  if (data.empty()) {
    data = (std::filesystem::temp_directory_path() /
            ("plimsy-gallery-example-" + std::to_string(std::time(nullptr))))
               .string();
  }
  std::filesystem::create_directories(data);

  HeadlessEngine engine(width, height, true);
  WorldRenderer::Of(engine);
  DrawingSceneOptions options = DrawingScene::DefaultOptions();
  std::unique_ptr<DrawingScene> scene = DrawingScene::Build(options);
  if (DrawingFiles::ListDrawingEntries(data).empty()) {
    for (int i = 0; i < drawings; ++i) {
      char stem[64];
      std::snprintf(stem, sizeof stem, "Drawing-01-%02d-2025 10-00-%02d", 1 + i / 60, i % 60);
      DrawAndSave(engine, *scene, data, stem, i);
    }
    if (damaged && drawings >= 2) {
      std::vector<DrawingFiles::DrawingEntry> entries = DrawingFiles::ListDrawingEntries(data);
      WriteFileAtomic(entries[0].thumbnail, std::string_view("not a picture at all"));
      DeleteFile(entries[1].thumbnail);
    }
  }

  TextureLibrary* pictures = scene->pictures.get();
  TextureSource source = [pictures](const std::string& name) { return pictures->Get(name); };
  std::unique_ptr<InterfaceDesign> design = InterfaceDesign::Load(options.assetsDir, source);
  GalleryDesign galleryDesign = GalleryDesign::Load(options.assetsDir, source);
  InterfaceBuilder builder(*design, source);
  ui::Canvas* canvas = ui::CreateCanvas("Interface");
  FitCanvasToScreen(*canvas, width, height);
  GalleryPage page = BuildGalleryPage(&canvas->gameObject(), builder, galleryDesign);
  page.gallery->folder = data;
  // The tiles' previews beside the folder, not in the user's cache.
  page.gallery->previewFolder = data + "-previews";
  engine.Step(1.0 / 60);
  page.gallery->Show();
  for (int i = 0; i < 90; ++i) {
    engine.Step(1.0 / 60);
    if (i > 5) WaitForGalleryWorkers(5);
  }
  if (tapDelete && !page.gallery->children.empty()) {
    DrawingItem* first = page.gallery->children.front().Get();
    Rect r = first->deleteButton->gameObject().GetComponent<ui::RectTransform>()->ScreenRect();
    Vector2 at{r.x + r.w / 2, r.y + r.h / 2};
    engine.input().PushFingerDown(1, at, 1, 0);
    engine.input().PushFingerUp(1, at, 0);
    engine.StepFrames(60);
  }
  for (const auto& c : ui::UiSystem::Of(engine).VisibleControls())
    std::printf("ui %s %d %d %d %d\n", c.name.c_str(), c.x, c.y, c.w, c.h);
  platform::Image shot;
  if (!engine.mainCamera().CaptureScreen(shot) || !WritePng(shot, out)) {
    std::fprintf(stderr, "cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("wrote %s (%zu tiles) from %s\n", out.c_str(), page.gallery->children.size(),
              data.c_str());
  CancelAllFireAndForget();
  return 0;
}
