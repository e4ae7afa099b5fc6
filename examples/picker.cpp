// examples/picker.cpp: opens the image picker headless over a folder of pictures and writes
// what the screen shows, once every thumbnail is made, as a PNG.
//
//   example_picker FOLDER [out.png] [WIDTHxHEIGHT] [scroll]
//   (defaults: picker.png, 1280x800, 0; scroll 1 shows the end of the grid)
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "ui/photo_picker.h"
#include "platform/images.h"
#include "ui/ui.h"

using namespace plimsy;
using namespace plimsy::platform;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FOLDER [out.png] [WIDTHxHEIGHT] [scroll]\n", argv[0]);
    return 2;
  }
  const std::string out = argc > 2 ? argv[2] : "picker.png";
  int width = 1280, height = 800;
  float scroll = 0;
  if (argc > 3 && std::sscanf(argv[3], "%dx%d", &width, &height) != 2) return 2;
  if (argc > 4) scroll = std::strtof(argv[4], nullptr);
  SetPicturesFolderOverride(argv[1]);

  HeadlessEngine engine(width, height, true);
  Gallery& gallery = Gallery::Of(engine);
  gallery.PickImage("Import Image", "image/*", [](std::optional<std::string>) {});
  // A soft page colour behind the picker, as the application's menu would be.
  ui::Canvas* behind = ui::CreateCanvas("Behind");
  ui::Image* fill = ui::CreateUiObject("Fill", &behind->gameObject())->AddComponent<ui::Image>();
  fill->gameObject().GetComponent<ui::RectTransform>()->StretchToParent();
  fill->color = {0.55f, 0.80f, 0.95f, 1};

  // Let the listing and the thumbnails finish (they run on worker threads).
  for (int i = 0; i < 600; ++i) {
    engine.Step(1.0 / 60);
    SDL_Delay(5);
  }
  if (scroll > 0) {
    std::vector<ui::ScrollRect*> views;
    for (size_t r = 0; r < engine.scene().RootCount(); ++r)
      engine.scene().Root(r)->GetComponentsInChildren(views, false);
    for (ui::ScrollRect* v : views)
      if (v->gameObject().name() == "pickerPictures") v->SetVerticalNormalizedPosition(1 - scroll);
    for (int i = 0; i < 300; ++i) {
      engine.Step(1.0 / 60);
      SDL_Delay(5);
    }
  }
  Image shot;
  if (!engine.mainCamera().CaptureScreen(shot)) {
    std::fprintf(stderr, "cannot read the screen\n");
    return 1;
  }
  for (size_t i = 3; i < shot.rgba.size(); i += 4) shot.rgba[i] = 255;
  if (!WriteFileAtomic(out, EncodePng(shot))) return 1;
  std::printf("%s\n", out.c_str());
  return 0;
}
