#include "export/offscreen_drawing.h"

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "platform/camera.h"
#include "platform/world_renderer.h"
#include "recording/serializable_recorded_commands.h"
#include "util/json_reader.h"

namespace plimsy {

bool StepUntil(platform::HeadlessEngine& engine, const std::function<bool()>& done, double dt,
               const std::atomic<bool>* cancel) {
  for (int frame = 0; frame < 100000 && !done(); ++frame) {
    if (cancel && cancel->load()) return false;
    engine.Step(dt);
    if (!done() && frame > 10) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

std::string ErrorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

OffscreenDrawing::~OffscreenDrawing() {
  scene_.reset();  // the scene's objects go before the engine that holds them
  engine_.reset();
}

std::unique_ptr<OffscreenDrawing> OffscreenDrawing::Open(const std::string& path, int width,
                                                         int height, std::string& error,
                                                         const std::atomic<bool>* cancel) {
  // Opening takes a missing file for an empty page; a file named on the command line must exist.
  std::error_code ec;
  std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (!std::filesystem::exists(status)) {
    error = "cannot read " + path + ": no such file";
    return nullptr;
  }
  if (std::filesystem::is_directory(status)) {
    error = "cannot read " + path + ": it is a folder";
    return nullptr;
  }
  std::unique_ptr<OffscreenDrawing> d(new OffscreenDrawing());
  d->engine_ = std::make_unique<platform::HeadlessEngine>(width, height, /*withRenderer=*/true);
  platform::WorldRenderer::Of(*d->engine_);
  DrawingSceneOptions options = DrawingScene::DefaultOptions();
  options.choosePaletteColours = false;  // no palette on the command line
  try {
    d->scene_ = DrawingScene::Build(options);
  } catch (const AssetError& e) {
    error = std::string("the application's designer data is damaged: ") + e.what();
    return nullptr;
  }
  auto open = d->scene_->OpenDrawingAsync(path);
  open.Start();
  if (!StepUntil(
          *d->engine_, [&] { return open.IsDone(); }, 1.0 / 60, cancel)) {
    error =
        cancel && cancel->load() ? "stopped" : "cannot re-create " + path + ": it never finished";
    return nullptr;
  }
  try {
    open.Get();
  } catch (const std::exception& e) {
    error = "cannot read " + path + ": " + e.what();
    return nullptr;
  }
  d->commands_ = d->scene_->recorder->recordedCommands();
  return d;
}

bool OffscreenDrawing::DrawAndCapture(platform::Image& out) {
  engine_->Step(1.0 / 60);
  return engine_->mainCamera().CaptureScreen(out);
}

std::vector<uint8_t> OffscreenDrawing::PicturePng() {
  platform::Image shot;
  if (!DrawAndCapture(shot)) return {};
  return platform::EncodePng(shot);
}

}  // namespace plimsy
