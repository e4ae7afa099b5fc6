#include "app/drawing_files.h"

#include "platform/camera.h"
#include "platform/files.h"
#include "platform/images.h"
#include "platform/log.h"
#include "util/utilities.h"

namespace plimsy::DrawingFiles {

std::string NewStem(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[64];
  std::strftime(text, sizeof text, "Drawing-%m-%d-%Y %H-%M-%S", &local);
  return text;
}

platform::Task<bool> SaveAsync(DrawingScene& scene, std::string folder, std::string stem) {
  std::string base = platform::JoinPath(folder, stem);
  auto data = scene.recorder->SerializeReplaysAsync(base + ".json");
  if (!co_await data) co_return false;

  co_await platform::EndOfFrame();  // the screen now shows this frame's board
  platform::Image shot;
  if (!platform::Engine::Current().mainCamera().CaptureScreen(shot)) {
    platform::LogWarning("no thumbnail for \"" + stem + "\": the screen cannot be read");
    co_return false;
  }
  Utilities::ScaleTo(platform::PrefilterForResize(shot, 100, 100), 100, 100);
  std::vector<uint8_t> png = platform::EncodePng(shot);
  if (png.empty()) co_return false;
  auto write = platform::WriteFileAsync(base + ".png", std::move(png));
  co_return co_await write;
}

std::optional<std::string> NewestDrawing(const std::string& folder) {
  std::vector<platform::FileInfo> thumbnails = platform::ListFiles(folder, "*.png");
  if (thumbnails.empty()) return std::nullopt;
  std::string name = thumbnails.front().name;
  return platform::JoinPath(folder, name.substr(0, name.size() - 4) + ".json");
}

}  // namespace plimsy::DrawingFiles
