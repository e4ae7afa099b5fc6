// The application's shell. Frames of the drawing screen at 1280 x 800 on the software renderer
// with every control showing (back, toolbar, colour indicator, palette) over a drawing of 1,000
// strokes drawn through the board (the shared inputs), against the same board and drawing
// without any shell: the goal is within 1.2 times the board alone. And the time from start
// (the scene and screens built) to the main menu, in real time with frames paced at 60 per
// second as in the window: offline (the probe's port is closed), online against a local server
// (the probe and the remote configuration answer at once), with a probe that never answers
// (its 5-second time-out), and with a configuration server that never answers (the probe
// answers; the fetch's 10-second time-out).
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "app/shell_builder.h"
#include "bench_inputs.h"
#include "board/drawing_scene.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/log.h"
#include "services/online_services.h"
#include "platform/prefs.h"
#include "services/product_settings.h"
#include "ui/ui.h"
#include "render/world_renderer.h"

namespace {

using namespace plimsy;
using Clock = std::chrono::steady_clock;

// A data folder of its own with the terms accepted and a rating given, for one run.
struct DataFolder {
  DataFolder() {
    path = (std::filesystem::temp_directory_path() /
            ("plimsy-shell-bench-" + std::to_string(::getpid()) + "-" + std::to_string(++count)))
               .string();
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    platform::SetDataFolderOverride(path);
    platform::Prefs().UseFolder(path);
    platform::Prefs().SetInt("WasAcceptedAgreement", 1);
    platform::Prefs().SetInt("WasRatedBefore", 1);
    platform::Prefs().Save();
  }
  ~DataFolder() {
    platform::Prefs().UseFolder("");
    platform::SetDataFolderOverride("");
    std::filesystem::remove_all(path);
  }
  std::string path;
  static inline int count = 0;
};

struct App {
  explicit App(bool withShell) {
    platform::SetMinimumLogLevel(platform::LogLevel::Error);
    engine = std::make_unique<platform::HeadlessEngine>(1280, 800, true);
    platform::WorldRenderer::Of(*engine);
    platform::ui::UiFonts fonts = platform::ui::FindUiFonts();
    platform::ui::UiSystem::Of(*engine).SetFontFiles(fonts.regular, fonts.bold);
    scene = DrawingScene::Build(DrawingScene::DefaultOptions());
    if (withShell) shell = BuildShell(*scene, {});
  }
  ~App() {
    shell.reset();
    scene.reset();
    engine.reset();
  }
  void Step() { engine->Step(1.0 / 60); }
  template <class F>
  bool StepUntil(F done, double seconds = 30) {
    auto start = Clock::now();
    while (!done()) {
      if (Clock::now() - start > std::chrono::duration<double>(seconds)) return false;
      Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  // The shared 1,000 strokes of 100 points, each drawn through the board within one frame.
  void DrawTheThousandStrokes() {
    platform::Input& input = engine->input();
    for (const bench_inputs::Stroke& stroke : bench_inputs::Many()) {
      auto at = [](const bench_inputs::InputPoint& p) {
        // The inputs' canvas is 1280 x 800 with y down; the screen's origin is bottom-left.
        return Vector2{p.x, 800 - p.y};
      };
      input.PushFingerDown(1, at(stroke.front()), 0.055f, 0);
      for (size_t i = 1; i < stroke.size(); ++i) input.PushFingerMove(1, at(stroke[i]), 0.055f, 0);
      input.PushFingerUp(1, at(stroke.back()), 0);
      Step();
    }
    for (int i = 0; i < 30; ++i) Step();  // the canvas settles
  }

  std::unique_ptr<platform::HeadlessEngine> engine;
  std::unique_ptr<DrawingScene> scene;
  std::unique_ptr<Shell> shell;
};

// Arg 0: nothing moves (a still frame, as the window sees it: described, found the same as the
// one on screen, not drawn); 1: a finger draws; 2: nothing moves but every frame is drawn
// (PLIMSY_REDRAW_EVERY_FRAME), the cost of composing the frame.
void Frames(benchmark::State& state, App& app) {
  const bool drawing = state.range(0) == 1;
  const bool forced = state.range(0) == 2;
  app.engine->SetRedrawEveryFrame(forced);
  platform::Input& input = app.engine->input();
  if (drawing) input.PushFingerDown(7, {300, 300}, 0.055f, 0);
  for (int k = 0; k < 3; ++k) app.Step();  // the frame on screen settles
  const int64_t drawnBefore = app.engine->FramesDrawn();
  int64_t frames = 0;
  int i = 0;
  for (auto _ : state) {
    // While drawing, the finger moves on every frame, round and round in the middle.
    if (drawing) {
      const float a = static_cast<float>(++i) * 0.21f;
      input.PushFingerMove(7, {640 + 200 * std::cos(a), 400 + 150 * std::sin(a * 1.3f)}, 0.055f, 0);
    }
    app.Step();
    ++frames;
  }
  state.counters["drawn"] =
      frames > 0 ? static_cast<double>(app.engine->FramesDrawn() - drawnBefore) / frames : 0;
  app.engine->SetRedrawEveryFrame(false);
  if (drawing) input.PushFingerUp(7, {300, 300}, 0);
  state.counters["strokes"] = static_cast<double>(app.scene->board->UndoCount());
  state.SetLabel(drawing  ? "a finger drawing"
                 : forced ? "nothing moving, every frame drawn"
                          : "nothing moving");
}

// The drawing screen: every control of drawing mode on top of the drawing.
void BM_DrawingScreenFrameWithItsControls(benchmark::State& state) {
  DataFolder data;
  App app(true);
  ProductSettings::Override("probeAddress", "http://127.0.0.1:9/");
  if (!app.StepUntil([&] { return app.shell->app->IsStartedUp(); })) {
    state.SkipWithError("the start-up did not end");
    return;
  }
  app.shell->app->OnPlayClicked();
  app.StepUntil([&] { return !app.shell->app->IsBusy(); });
  // Drawn where the controls are not (the board takes no touch on a control): the palette's
  // margin, the toolbar's row and the brushes are left alone; the drawing itself is the same.
  app.shell->canvas->gameObject().SetActive(false);
  app.DrawTheThousandStrokes();
  app.shell->canvas->gameObject().SetActive(true);
  for (int i = 0; i < 60; ++i) app.Step();  // the palette's and toolbar's pictures settle
  Frames(state, app);
  ProductSettings::ResetOverrides();
}
BENCHMARK(BM_DrawingScreenFrameWithItsControls)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);

// The baseline: the same board and drawing, no shell at all.
void BM_BoardAloneFrame(benchmark::State& state) {
  DataFolder data;
  App app(false);
  app.scene->board->NewPageAsync().Start();
  app.Step();
  app.DrawTheThousandStrokes();
  Frames(state, app);
}
BENCHMARK(BM_BoardAloneFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(2);

// ---- From start to the main menu ---------------------------------------------------------

int ClosedLocalPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  int port = ntohs(address.sin_port);
  close(fd);
  return port;
}

enum class Network { Offline, Online, ProbeNeverAnswers, ConfigNeverAnswers };

class LocalServer {
 public:
  explicit LocalServer(Network network) {
    const bool holdProbe = network == Network::ProbeNeverAnswers;
    const bool holdConfig = network == Network::ConfigNeverAnswers;
    server_.Get("/probe", [this, holdProbe](const httplib::Request&, httplib::Response& r) {
      Hold(holdProbe);
      r.status = 200;
    });
    server_.Post("/config", [this, holdConfig](const httplib::Request&, httplib::Response& r) {
      Hold(holdConfig);
      r.set_content("{\"google_crosspromo\":{\"key\":\"b\",\"link\":\"\",\"appUrl\":\"\"}}",
                    "application/json");
    });
    server_.set_keep_alive_timeout(1);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~LocalServer() {
    stopping_ = true;
    server_.stop();
    thread_.join();
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  void Hold(bool hold) {
    while (hold && !stopping_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
};

void BM_StartToMainMenu(benchmark::State& state) {
  const auto network = static_cast<Network>(state.range(0));
  std::unique_ptr<LocalServer> server;
  if (network != Network::Offline) server = std::make_unique<LocalServer>(network);
  for (auto _ : state) {
    DataFolder data;
    OnlineServices::Shutdown();
    ProductSettings::Override(
        "probeAddress", server ? server->Url("/probe")
                               : "http://127.0.0.1:" + std::to_string(ClosedLocalPort()) + "/");
    ProductSettings::Override("remoteConfigAddress",
                                        server ? server->Url("/config") : "");
    const auto start = Clock::now();
    App app(true);
    // Frames paced at 60 per second, as the window paces them.
    while (!app.shell->app->IsStartedUp()) {
      const auto frame = Clock::now();
      app.Step();
      std::this_thread::sleep_until(frame + std::chrono::microseconds(16667));
      if (Clock::now() - start > std::chrono::seconds(40)) {
        state.SkipWithError("the start-up did not end within 40 s");
        break;
      }
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  ProductSettings::ResetOverrides();
  static const char* kLabels[] = {"offline", "online, local server", "probe never answers",
                                  "configuration never answers"};
  state.SetLabel(kLabels[state.range(0)]);
}
BENCHMARK(BM_StartToMainMenu)
    ->Arg(static_cast<int>(Network::Offline))
    ->Arg(static_cast<int>(Network::Online))
    ->Arg(static_cast<int>(Network::ProbeNeverAnswers))
    ->Arg(static_cast<int>(Network::ConfigNeverAnswers))
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
