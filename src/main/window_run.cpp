// The application in its window (main/commands.h): the engine, the scene and the shell built
// and run until the window closes, with the traces the options ask for.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/drawing_files.h"
#include "app/shell_builder.h"
#include "board/drawing_scene.h"
#include "export/output_file.h"
#include "main/commands.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/images.h"
#include "platform/input.h"
#include "platform/prefs.h"
#include "platform/sdl_engine.h"
#include "render/world_renderer.h"
#include "services/product_settings.h"
#include "ui/ui.h"
#include "util/json_reader.h"

namespace plimsy {

namespace {

using namespace plimsy::platform;

[[gnu::format(printf, 1, 2)]] void Trace(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::fflush(stdout);
}

// Measures, for every frame that showed input, the time from the oldest event delivered in
// that frame to the end of the frame (after the present).
struct LatencyLog {
  std::vector<double> samples;

  Task<void> Run(Engine& engine) {
    for (;;) {
      double oldest = engine.input().OldestDeliveredTimestamp();
      co_await EndOfFrame();
      if (oldest >= 0) samples.push_back(engine.backend().NowSeconds() - oldest);
      co_await NextFrame();
    }
  }
  void Print() const {
    if (samples.empty()) {
      Trace("latency: no input was shown\n");
      return;
    }
    std::vector<double> s = samples;
    std::sort(s.begin(), s.end());
    double median = s[s.size() / 2];
    double p99 = s[std::min(s.size() - 1, static_cast<size_t>(s.size() * 0.99))];
    Trace("latency: %zu frames, median %.2f ms, 99th percentile %.2f ms\n", s.size(), median * 1000,
          p99 * 1000);
  }
};

// The work of every frame (events to present, the wait for the next frame not counted) from two
// seconds after the start on, when the start-up work is over.
struct FrameLog {
  std::vector<double> samples;
  size_t drawn = 0;
  double start = -1;

  void Add(Engine& engine, double work) {
    double now = engine.backend().NowSeconds();
    if (start < 0) start = now;
    if (now - start >= 2) {
      samples.push_back(work);
      if (engine.LastFrameDrawn()) ++drawn;  // the others were the same as the one on screen
    }
  }
  void Print() const {
    if (samples.empty()) {
      Trace("frames: 0\n");
      return;
    }
    std::vector<double> s = samples;
    std::sort(s.begin(), s.end());
    double median = s[s.size() / 2];
    double p99 = s[std::min(s.size() - 1, static_cast<size_t>(s.size() * 0.99))];
    Trace("frames: %zu, median %.2f ms, p99 %.2f ms, longest %.2f ms, %zu drawn\n", s.size(),
          median * 1000, p99 * 1000, s.back() * 1000, drawn);
  }
};

}  // namespace

int RunWindow(const Arguments& args) {
  WindowOptions options;
  if (OptionsProblem problem = ParseWindowOptions(args, std::getenv("PLIMSY_RENDERER"), options);
      problem.Any())
    return Usage(problem);
  const char* traceEnv = std::getenv("PLIMSY_TRACE_INPUT");
  const bool trace = traceEnv && std::strcmp(traceEnv, "1") == 0;
  ApplyProductSettings();
  platform::SetProductDataFolder(ProductSettings::GetString("dataFolder"));
  if (!options.dataDir.empty()) SetDataFolderOverride(options.dataDir);
  DrawingFiles::TidyDataFolder(DataFolder());
  TidyExportFolders();

  std::string error;
  ui::UiFonts fonts = ui::FindUiFonts(&error);
  if (fonts.regular.empty()) return Fail(error);
  // The grown-ups' page remembers full screen; --fullscreen asks for it as well.
  EngineOptions engineOptions = options.engine;
  engineOptions.fullscreen = engineOptions.fullscreen || GrownUpsSettings::FullscreenOn();
  std::unique_ptr<Engine> engine = CreateSdlEngine(engineOptions, &error);
  if (!engine) return Fail(error);
  // Large drawings go into the canvas over several frames rather than freezing one.
  engine->SetWorkBudget(kWindowWorkBudget);
  ui::UiSystem::Of(*engine).SetFontFiles(fonts.regular, fonts.bold);

  std::unique_ptr<DrawingScene> scene;
  try {
    scene = DrawingScene::Build(DrawingScene::DefaultOptions());
  } catch (const AssetError& e) {
    return Fail(std::string("the application's designer data is damaged: ") + e.what());
  }
  // The application's screens and its controller, which takes the window from here (the terms,
  // the main menu, a drawing named at start or one a crash left unsaved).
  ShellOptions shellOptions;
  shellOptions.showDebugWindow = options.debugWindow || ProductSettings::GetBool("showDebugWindow");
  shellOptions.environment = ProductSettings::GetString("environment");
  shellOptions.openAtStart = options.drawing;
  std::unique_ptr<Shell> shell;
  try {
    shell = BuildShell(*scene, shellOptions);
  } catch (const AssetError& e) {
    return Fail(std::string("the application's designer data is damaged: ") + e.what());
  }
  AppController* app = shell->app;
  Engine* quitting = engine.get();
  SetCloseRequestHandler(
      *engine, [app, quitting] { return app->OnCloseRequested([quitting] { quitting->Quit(); }); });

  if (trace) {
    Input& input = engine->input();
    auto print = [](const char* what) {
      return [what](const Finger& f) {
        Trace("finger %s %d %.1f %.1f\n", what, f.index, static_cast<double>(f.screenPosition.x),
              static_cast<double>(f.screenPosition.y));
      };
    };
    input.OnFingerDown(print("down"));
    input.OnFingerMove(print("move"));
    input.OnFingerUp(print("up"));
    input.OnKeyDown([](const KeyPress& k) {
      Trace("key %d%s%s\n", k.key, k.ctrl ? " ctrl" : "", k.shift ? " shift" : "");
    });
  }
  LatencyLog latency;
  if (options.traceLatency) FireAndForget(latency.Run(*engine), "latency log");
  FrameLog frameLog;
  Engine* e = engine.get();
  if (options.traceFrames)
    engine->SetFrameWorkObserver([e, &frameLog](double work) { frameLog.Add(*e, work); });

  engine->AddLateUpdateHook([e, trace, frames = options.frames] {
    if (trace && e->FrameCount() == 2) Trace("ready %d %d\n", e->ScreenWidth(), e->ScreenHeight());
    if (frames > 0 && e->FrameCount() >= frames) e->Quit();
  });
  engine->Run();

  int status = 0;
  if (options.traceLatency) latency.Print();
  if (options.traceFrames) frameLog.Print();
  if (!options.screenshot.empty()) {
    Image shot;
    std::vector<uint8_t> png;
    if (engine->mainCamera().CaptureScreen(shot)) png = EncodePng(shot);
    if (png.empty() || !WriteFileAtomic(options.screenshot, png))
      status = Fail("cannot write the screenshot " + options.screenshot);
  }
  platform::Prefs().Save();
  shell.reset();
  scene.reset();
  engine.reset();
  return status;
}

}  // namespace plimsy
