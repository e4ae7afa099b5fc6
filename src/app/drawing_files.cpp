#include "app/drawing_files.h"

#include <filesystem>
#include <set>
#include <system_error>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <stdexcept>

#include "export/offscreen_drawing.h"
#include "platform/camera.h"
#include "platform/files.h"
#include "platform/images.h"
#include "platform/log.h"
#include "platform/world_renderer.h"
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
  // The file's text is made now; the thumbnail is the screen at the end of this very frame,
  // before the write is awaited, so a new page or more strokes during the write never end up
  // in this drawing's thumbnail.
  auto data = scene.recorder->SerializeReplaysAsync(base + ".json");
  co_await platform::EndOfFrame();
  platform::Image shot;
  bool captured = platform::Engine::Current().mainCamera().CaptureScreen(shot);
  if (!co_await data) co_return false;
  if (!captured) {
    platform::LogWarning("no thumbnail for \"" + stem + "\": the screen cannot be read");
    co_return false;
  }
  Utilities::ScaleTo(platform::PrefilterForResize(shot, 100, 100), 100, 100);
  std::vector<uint8_t> png = platform::EncodePng(shot);
  if (png.empty()) co_return false;
  auto write = platform::WriteFileAsync(base + ".png", std::move(png));
  co_return co_await write;
}

platform::Image RenderDrawing(const std::string& path, int width, int height) {
  // The running page's numbering and random sequence must come back exactly as they were.
  struct PutBack {
    Utilities::SharedState state = Utilities::SaveSharedState();
    ~PutBack() { Utilities::RestoreSharedState(state); }
  } putBack;
  std::string error;
  std::exception_ptr failure;
  auto drawing = OffscreenDrawing::Open(path, width, height, error, nullptr, &failure);
  if (!drawing) {
    if (failure) std::rethrow_exception(failure);
    throw std::runtime_error(error);
  }
  platform::Image shot;
  if (!drawing->DrawAndCapture(shot)) throw std::runtime_error("the picture cannot be read back");
  return shot;
}

std::vector<platform::FileInfo> ListDrawings(const std::string& folder) {
  std::vector<platform::FileInfo> drawings = platform::ListFiles(folder, "*.json");
  for (const platform::FileInfo& drawing : drawings) {
    std::string base = drawing.path.substr(0, drawing.path.size() - 5);
    if (platform::Exists(base + ".png")) continue;
    try {
      platform::Image thumbnail = RenderDrawing(drawing.path, 640, 400);
      Utilities::ScaleTo(platform::PrefilterForResize(thumbnail, 100, 100), 100, 100);
      std::vector<uint8_t> png = platform::EncodePng(thumbnail);
      if (!png.empty() && platform::WriteFileAtomic(base + ".png", png))
        platform::LogInfo("drew the missing thumbnail of \"" +
                          Utilities::ShortQuote(drawing.name, 80) + "\"");
    } catch (const std::exception& e) {
      platform::LogWarning("no thumbnail for \"" + Utilities::ShortQuote(drawing.name, 80) +
                           "\": " + e.what());
    }
  }
  // Newest drawing first: a thumbnail drawn again just now keeps its drawing's place.
  std::map<std::string, std::chrono::system_clock::time_point> saved;
  for (const platform::FileInfo& drawing : drawings)
    saved[drawing.name.substr(0, drawing.name.size() - 5)] = drawing.creationTime;
  std::vector<platform::FileInfo> thumbnails = platform::ListFiles(folder, "*.png");
  auto when = [&](const platform::FileInfo& thumbnail) {
    auto found = saved.find(thumbnail.name.substr(0, thumbnail.name.size() - 4));
    return found != saved.end() ? found->second : thumbnail.creationTime;
  };
  std::stable_sort(
      thumbnails.begin(), thumbnails.end(),
      [&](const platform::FileInfo& a, const platform::FileInfo& b) { return when(a) > when(b); });
  return thumbnails;
}

void TidyDataFolder(const std::string& folder) {
  auto before = std::chrono::system_clock::now() - std::chrono::minutes(1);
  platform::RemoveLeftOverTemporaryFiles(folder, before);
  platform::RemoveLeftOverTemporaryFiles(
      platform::JoinPath(folder, BoardController::kImportedPicturesFolder), before);
}

std::optional<std::string> NewestDrawing(const std::string& folder) {
  std::vector<platform::FileInfo> thumbnails = ListDrawings(folder);
  if (thumbnails.empty()) return std::nullopt;
  std::string name = thumbnails.front().name;
  return platform::JoinPath(folder, name.substr(0, name.size() - 4) + ".json");
}

}  // namespace plimsy::DrawingFiles
