// The Plimsy program: opens the window and shows the placeholder scene (a coloured page, a
// title and one button) until the window is closed. The board replaces the placeholder later.
//
//   plimsy [--frames N] [--width W] [--height H] [--fullscreen] [--vsync]
//          [--screenshot FILE.png] [--data-dir DIR]
//
//   --frames N       quit after N frames (tests)
//   --screenshot F   on quitting, write the last frame, read back from the renderer, as PNG
//   --data-dir DIR   accepted for the data folder (not used by the placeholder)
//
// With PLIMSY_TRACE_INPUT=1 in the environment it prints, one line each, to standard output:
// "ready W H" after the first frame, "button X Y" (the button's centre in screen pixels,
// origin bottom-left), "finger down|move|up INDEX X Y" for every finger callback and
// "button click" for every click of the button.
#include <SDL.h>

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/images.h"
#include "platform/input.h"
#include "platform/sdl_engine.h"
#include "platform/sprite_stretch.h"
#include "platform/sprites.h"
#include "platform/ui.h"
#include "platform/world_renderer.h"

namespace {

using namespace plimsy;
using namespace plimsy::platform;

struct Options {
  EngineOptions engine;
  long frames = 0;  // 0: until the window is closed
  std::string screenshot;
  std::string dataDir;
};

bool ParseInt(std::string_view text, long& out) {
  auto r = std::from_chars(text.data(), text.data() + text.size(), out);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

bool ParseArguments(int argc, char** argv, Options& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    auto value = [&](std::string_view& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string_view v;
    long n = 0;
    if (a == "--frames" || a == "--width" || a == "--height") {
      if (!value(v) || !ParseInt(v, n) || n <= 0 || n > 1'000'000'000) {
        error = std::string(a) + " needs a positive whole number";
        return false;
      }
      if (a == "--frames") o.frames = n;
      if (a == "--width") o.engine.width = static_cast<int>(std::min(n, 16384l));
      if (a == "--height") o.engine.height = static_cast<int>(std::min(n, 16384l));
    } else if (a == "--fullscreen") {
      o.engine.fullscreen = true;
    } else if (a == "--vsync") {
      o.engine.vsync = true;
    } else if (a == "--screenshot" || a == "--data-dir") {
      if (!value(v) || v.empty()) {
        error = std::string(a) + " needs a path";
        return false;
      }
      (a == "--screenshot" ? o.screenshot : o.dataDir) = std::string(v);
    } else {
      error = "unknown option " + std::string(a);
      return false;
    }
  }
  return true;
}

// One trace line to standard output, flushed at once (the end-to-end test reads it live).
[[gnu::format(printf, 1, 2)]] void Trace(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::fflush(stdout);
}

// Keeps the page background covering the screen when the window changes size.
class PageStretch : public Component {
 public:
  PLIMSY_COMPONENT(PageStretch)

 protected:
  void Update() override {
    Engine& e = Engine::Current();
    if (e.ScreenWidth() == width_ && e.ScreenHeight() == height_) return;
    width_ = e.ScreenWidth();
    height_ = e.ScreenHeight();
    StretchSpriteToScreen(gameObject(), false);
  }

 private:
  int width_ = -1, height_ = -1;
};

// The page colours the placeholder's button steps through.
constexpr Color kPageColors[] = {
    {1.00f, 0.96f, 0.86f, 1}, {0.86f, 0.95f, 1.00f, 1}, {0.90f, 1.00f, 0.88f, 1}};

void BuildPlaceholderScene(bool trace) {
  GameObject* page = GameObject::Create("Page");
  auto* pageRenderer = page->AddComponent<SpriteRenderer>();
  pageRenderer->SetSprite(Sprite::Create(Texture::Create(Image(64, 64, Color::White()), "page")));
  pageRenderer->SetColor(kPageColors[0]);
  pageRenderer->SetPageBackground(true);
  page->AddComponent<PageStretch>();

  ui::Canvas* canvas = ui::CreateCanvas("Canvas");
  canvas->referenceResolution = {1280, 800};
  canvas->matchWidthOrHeight = 0.5f;
  GameObject* safe = ui::CreateUiObject("SafeArea", &canvas->gameObject());
  safe->AddComponent<ui::SafeAreaFitter>();

  GameObject* titleObject = ui::CreateUiObject("Title", safe);
  auto* titleRect = titleObject->GetComponent<ui::RectTransform>();
  titleRect->SetAnchors({0, 1}, {1, 1});
  titleRect->pivot = {0.5f, 1};
  titleRect->anchoredPosition = {0, -40};
  titleRect->sizeDelta = {0, 110};
  auto* title = titleObject->AddComponent<ui::Text>();
  title->text = "Plimsy";
  title->fontSize = 84;
  title->fontStyle = ui::FontStyle::Bold;
  title->alignment = ui::TextAnchor::MiddleCenter;
  title->color = {0.16f, 0.22f, 0.45f, 1};
  title->raycastTarget = false;  // strokes may start under the title

  GameObject* buttonObject = ui::CreateUiObject("StartButton", safe);
  auto* buttonRect = buttonObject->GetComponent<ui::RectTransform>();
  buttonRect->SetAnchors({0.5f, 0}, {0.5f, 0});
  buttonRect->pivot = {0.5f, 0};
  buttonRect->anchoredPosition = {0, 60};
  buttonRect->sizeDelta = {340, 100};
  auto* buttonImage = buttonObject->AddComponent<ui::Image>();
  buttonImage->color = {0.20f, 0.55f, 0.95f, 1};
  auto* button = buttonObject->AddComponent<ui::Button>();

  GameObject* labelObject = ui::CreateUiObject("Label", buttonObject);
  labelObject->GetComponent<ui::RectTransform>()->StretchToParent();
  auto* label = labelObject->AddComponent<ui::Text>();
  label->text = "New colour";
  label->fontSize = 40;
  label->alignment = ui::TextAnchor::MiddleCenter;
  label->color = Color::White();
  label->raycastTarget = false;

  auto colorIndex = std::make_shared<size_t>(0);
  Ref<SpriteRenderer> pageRef(pageRenderer);
  button->onClick.AddListener([colorIndex, pageRef, trace] {
    if (trace) Trace("button click\n");
    *colorIndex = (*colorIndex + 1) % std::size(kPageColors);
    if (SpriteRenderer* r = pageRef.Get()) r->SetColor(kPageColors[*colorIndex]);
  });
}

int Run(const Options& options) {
  const char* traceEnv = std::getenv("PLIMSY_TRACE_INPUT");
  const bool trace = traceEnv && std::strcmp(traceEnv, "1") == 0;

  std::string error;
  ui::UiFonts fonts = ui::FindUiFonts(&error);
  if (fonts.regular.empty()) {
    std::fprintf(stderr, "plimsy: %s\n", error.c_str());
    return 1;
  }
  std::unique_ptr<Engine> engine = CreateSdlEngine(options.engine, &error);
  if (!engine) {
    std::fprintf(stderr, "plimsy: %s\n", error.c_str());
    return 1;
  }
  WorldRenderer::Of(*engine);
  ui::UiSystem& uiSystem = ui::UiSystem::Of(*engine);
  uiSystem.SetFontFiles(fonts.regular, fonts.bold);
  BuildPlaceholderScene(trace);

  if (trace) {
    Input& input = engine->input();
    input.EnableTouchTracking(true);
    auto print = [](const char* what) {
      return [what](const Finger& f) {
        Trace("finger %s %d %.1f %.1f\n", what, f.index, static_cast<double>(f.screenPosition.x),
              static_cast<double>(f.screenPosition.y));
      };
    };
    input.OnFingerDown(print("down"));
    input.OnFingerMove(print("move"));
    input.OnFingerUp(print("up"));
  }

  Engine* e = engine.get();
  engine->AddLateUpdateHook([e, trace, frames = options.frames] {
    if (trace && e->FrameCount() == 2) {
      // After the first frame was presented, with the layout of the current size.
      Trace("ready %d %d\n", e->ScreenWidth(), e->ScreenHeight());
      if (GameObject* b = e->scene().Find("StartButton")) {
        Rect r = b->GetComponent<ui::RectTransform>()->ScreenRect();
        Trace("button %.1f %.1f\n", static_cast<double>(r.x + r.w / 2),
              static_cast<double>(r.y + r.h / 2));
      }
    }
    if (frames > 0 && e->FrameCount() >= frames) e->Quit();
  });
  engine->Run();

  int status = 0;
  if (!options.screenshot.empty()) {
    Image shot;
    std::vector<uint8_t> png;
    if (engine->mainCamera().CaptureScreen(shot)) png = EncodePng(shot);
    std::ofstream out(options.screenshot, std::ios::binary | std::ios::trunc);
    if (png.empty() || !out.write(reinterpret_cast<const char*>(png.data()),
                                  static_cast<std::streamsize>(png.size()))) {
      std::fprintf(stderr, "plimsy: cannot write the screenshot %s\n", options.screenshot.c_str());
      status = 1;
    }
  }
  engine.reset();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string error;
  if (!ParseArguments(argc, argv, options, error)) {
    std::fprintf(stderr,
                 "plimsy: %s\nusage: plimsy [--frames N] [--width W] [--height H] [--fullscreen] "
                 "[--vsync] [--screenshot FILE.png] [--data-dir DIR]\n",
                 error.c_str());
    return 2;
  }
  int status = Run(options);
  SDL_Quit();
  return status;
}
