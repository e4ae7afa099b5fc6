#include "export/offscreen_drawing.h"

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "platform/camera.h"
#include "platform/files.h"
#include "render/world_renderer.h"
#include "recording/serializable_recorded_commands.h"
#include "util/json_reader.h"
#include "util/text.h"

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

std::string QuotedPath(std::string_view text) {
  return "\"" + Utilities::ShortQuote(text, 120) + "\"";
}

std::string DrawingFileErrorDetail(const std::string& what, const std::string& path) {
  std::string prefix = "drawing file \"" + Utilities::ShortQuote(path, 120) + "\": ";
  return what.rfind(prefix, 0) == 0 ? what.substr(prefix.size()) : what;
}

std::string WhyNotADrawingFile(const std::string& path) {
  return platform::WhyNotARegularFile(path);
}

OffscreenDrawing::~OffscreenDrawing() {
  scene_.reset();  // the scene's objects go before the engine that holds them
  engine_.reset();
}

std::unique_ptr<OffscreenDrawing> OffscreenDrawing::Open(const std::string& path, int width,
                                                         int height, std::string& error,
                                                         const std::atomic<bool>* cancel,
                                                         std::exception_ptr* failure) {
  // Opening takes a missing file for an empty page; a file named on the command line must be
  // a drawing file.
  if (std::string why = WhyNotADrawingFile(path); !why.empty()) {
    error = "cannot read " + QuotedPath(path) + ": " + why;
    if (failure) *failure = std::make_exception_ptr(DrawingFileError(error));
    return nullptr;
  }
  std::unique_ptr<OffscreenDrawing> d(new OffscreenDrawing());
  d->engine_ = std::make_unique<platform::HeadlessEngine>(width, height, /*withRenderer=*/true);
  platform::WorldRenderer::Of(*d->engine_);
  DrawingSceneOptions options = DrawingScene::DefaultOptions();
  options.choosePaletteColours = false;  // no palette: strokes keep their recorded colours
  try {
    d->scene_ = DrawingScene::Build(options);
    auto open = d->scene_->OpenDrawingAsync(path);
    open.Start();
    if (!StepUntil(
            *d->engine_, [&] { return open.IsDone(); }, 1.0 / 60, cancel)) {
      error = cancel && cancel->load()
                  ? "stopped"
                  : "cannot re-create " + QuotedPath(path) + ": re-creating it never finished";
      return nullptr;
    }
    open.Get();
  } catch (const AssetError& e) {
    error = std::string("the application's designer data is damaged: ") + e.what();
    if (failure) *failure = std::current_exception();
    return nullptr;
  } catch (const DrawingFileError& e) {
    error = "cannot read " + QuotedPath(path) + ": " + DrawingFileErrorDetail(e.what(), path);
    if (failure) *failure = std::current_exception();
    return nullptr;
  } catch (const std::exception& e) {
    error = "cannot re-create " + QuotedPath(path) + ": " + e.what();
    if (failure) *failure = std::current_exception();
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
