#include "app/drawing_files.h"

#include <filesystem>
#include <set>
#include <system_error>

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

std::string FreeStem(const std::string& folder, std::time_t when) {
  static std::set<std::string> handedOut;  // folder + "/" + stem, for this run
  const std::string base = NewStem(when);
  for (int n = 1;; ++n) {
    std::string stem = n == 1 ? base : base + " " + std::to_string(n);
    std::string path = platform::JoinPath(folder, stem);
    std::error_code ec;
    bool taken = handedOut.count(path) > 0 || std::filesystem::exists(path + ".json", ec) ||
                 std::filesystem::exists(path + ".png", ec);
    if (!taken) {
      handedOut.insert(path);
      return stem;
    }
  }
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
  Utilities::ScaleTo(shot, 100, 100);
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
