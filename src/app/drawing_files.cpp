#include "app/drawing_files.h"

#include <filesystem>
#include <set>
#include <system_error>


#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "export/offscreen_drawing.h"
#include "platform/camera.h"
#include "platform/files.h"
#include "platform/images.h"
#include "platform/log.h"
#include "render/world_renderer.h"
#include "recording/drawing_json.h"
#include "recording/serializable_recorded_commands.h"
#include "util/random.h"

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

std::string ThumbnailPng(platform::Image& shot) {
  // Averaged over areas first, so small details blend instead of aliasing.
  platform::ScaleTo(platform::PrefilterForResize(shot, 100, 100), 100, 100);
  std::vector<uint8_t> png = platform::EncodePng(shot);
  return std::string(png.begin(), png.end());
}

platform::Task<bool> SaveAsync(DrawingScene& scene, std::string folder, std::string stem) {
  std::string base = platform::JoinPath(folder, stem);
  // The file's text is made now; the thumbnail is the screen at the end of this very frame,
  // so a new page or more strokes during the write never end up in this drawing's thumbnail.
  std::optional<std::string> text = scene.recorder->recordedCommands().DrawingText(base + ".json");
  if (!text) co_return false;
  co_await platform::EndOfFrame();
  platform::Image shot;
  if (!platform::Engine::Current().mainCamera().CaptureScreen(shot)) {
    platform::LogWarning("no thumbnail for \"" + stem + "\": the screen cannot be read");
    co_return false;
  }
  std::string png = ThumbnailPng(shot);
  if (png.empty()) co_return false;
  // Both files made first, then put in place back to back.
  std::vector<platform::FileWrite> files{{base + ".json", std::move(*text)},
                                         {base + ".png", std::move(png)}};
  auto write = platform::WriteFilesAtomicAsync(std::move(files));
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

std::optional<StemTime> TimeFromStem(const std::string& stem) {
  // "Drawing-MM-dd-yyyy HH-mm-ss", then nothing or " " and a number of 2 or more.
  static constexpr std::string_view kPattern = "Drawing-00-00-0000 00-00-00";
  if (stem.size() < kPattern.size()) return std::nullopt;
  for (size_t i = 0; i < kPattern.size(); ++i) {
    const char c = stem[i];
    const bool digit = c >= '0' && c <= '9';
    if (kPattern[i] == '0' ? !digit : c != kPattern[i]) return std::nullopt;
  }
  StemTime out;
  if (stem.size() > kPattern.size()) {
    const std::string_view rest = std::string_view(stem).substr(kPattern.size());
    if (rest.size() < 2 || rest.size() > 10 || rest[0] != ' ' || rest[1] == '0')
      return std::nullopt;
    long n = 0;
    for (char c : rest.substr(1)) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + (c - '0');
    }
    if (n < 2 || n > 1000000) return std::nullopt;
    out.order = static_cast<int>(n);
  }
  auto number = [&](size_t at, size_t digits) {
    int n = 0;
    for (size_t i = 0; i < digits; ++i) n = n * 10 + (stem[at + i] - '0');
    return n;
  };
  std::tm local{};
  local.tm_mon = number(8, 2) - 1;
  local.tm_mday = number(11, 2);
  local.tm_year = number(14, 4) - 1900;
  local.tm_hour = number(19, 2);
  local.tm_min = number(22, 2);
  local.tm_sec = number(25, 2);
  local.tm_isdst = -1;
  const std::tm asRead = local;
  const std::time_t when = std::mktime(&local);
  // mktime carries fields over (the 31st of April is the 1st of May): such a stem names no
  // moment. A local time the clock skipped (a daylight-saving change) comes out an hour off in
  // the hour only, and still names its moment.
  if (when == static_cast<std::time_t>(-1) || local.tm_mday != asRead.tm_mday ||
      local.tm_mon != asRead.tm_mon || local.tm_year != asRead.tm_year ||
      local.tm_min != asRead.tm_min || local.tm_sec != asRead.tm_sec || asRead.tm_hour > 23)
    return std::nullopt;
  out.time = std::chrono::system_clock::from_time_t(when);
  return out;
}

std::vector<DrawingEntry> ListDrawingEntries(const std::string& folder) {
  std::map<std::string, DrawingEntry> byStem;
  auto entry = [&](const std::string& stem) -> DrawingEntry& {
    DrawingEntry& e = byStem[stem];
    if (e.stem.empty()) {
      e.stem = stem;
      e.thumbnail = platform::JoinPath(folder, stem + ".png");
      e.drawing = platform::JoinPath(folder, stem + ".json");
    }
    return e;
  };
  for (const platform::FileInfo& thumbnail : platform::ListFiles(folder, "*.png")) {
    DrawingEntry& e = entry(thumbnail.name.substr(0, thumbnail.name.size() - 4));
    e.hasThumbnail = true;
    e.time = thumbnail.creationTime;
  }
  for (const platform::FileInfo& drawing : platform::ListFiles(folder, "*.json")) {
    // The application's own files beside the drawings are no drawings.
    if (drawing.name == "prefs.json" || drawing.name == "remote-config.json") continue;
    DrawingEntry& e = entry(drawing.name.substr(0, drawing.name.size() - 5));
    // A thumbnail drawn again later keeps its drawing's place, and so does a drawing whose
    // thumbnail is older.
    e.time = e.hasThumbnail ? std::min(e.time, drawing.creationTime) : drawing.creationTime;
    e.hasDrawing = true;
  }
  std::vector<DrawingEntry> entries;
  entries.reserve(byStem.size());
  for (auto& [stem, e] : byStem) {
    // A drawing file makes a drawing, and so does a thumbnail named as drawings are named (its
    // drawing file lost); any other picture (a download, a photo put there) is none of the
    // child's drawings.
    if (!e.hasDrawing && !(e.hasThumbnail && stem.starts_with("Drawing-"))) continue;
    // A drawing keeps the moment it was first made through every save, copy and restore.
    if (std::optional<StemTime> made = TimeFromStem(stem)) {
      e.time = made->time;
      e.order = made->order;
    }
    entries.push_back(std::move(e));
  }
  // byStem is in name order, so a stable sort leaves equal times by name.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const DrawingEntry& a, const DrawingEntry& b) {
                     if (a.time != b.time) return a.time > b.time;
                     return a.order > b.order;
                   });
  return entries;
}

std::vector<platform::FileInfo> ListDrawings(const std::string& folder) {
  std::map<std::string, platform::FileInfo> thumbnails;
  for (platform::FileInfo& thumbnail : platform::ListFiles(folder, "*.png"))
    thumbnails[thumbnail.path] = std::move(thumbnail);
  std::vector<platform::FileInfo> listed;
  for (const DrawingEntry& e : ListDrawingEntries(folder)) {
    auto found = thumbnails.find(e.thumbnail);
    if (e.hasThumbnail && found != thumbnails.end()) listed.push_back(found->second);
  }
  return listed;
}

platform::Image DrawScaledPicture(const std::string& drawing, const std::string& path,
                                  int drawWidth, int drawHeight, int width, int height,
                                  const std::string& what, bool makeFolder) {
  platform::Image picture = RenderDrawing(drawing, drawWidth, drawHeight);
  platform::ScaleTo(platform::PrefilterForResize(picture, width, height), width, height);
  std::vector<uint8_t> png = platform::EncodePng(picture);
  if (png.empty()) throw std::runtime_error("the " + what + " cannot be encoded");
  if (makeFolder) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    if (ec) throw std::runtime_error("the " + what + "'s folder cannot be made: " + ec.message());
  }
  if (!platform::WriteFileAtomic(path, png))
    throw std::runtime_error("the " + what + " cannot be written");
  return picture;
}

platform::Image DrawThumbnail(const std::string& drawing, const std::string& thumbnail, int width,
                              int height) {
  return DrawScaledPicture(drawing, thumbnail, width, height, 100, 100, "thumbnail");
}

void TidyDataFolder(const std::string& folder) {
  auto before = std::chrono::system_clock::now() - std::chrono::minutes(1);
  platform::RemoveLeftOverTemporaryFiles(folder, before);
  platform::RemoveLeftOverTemporaryFiles(
      platform::JoinPath(folder, BoardController::kImportedPicturesFolder), before);
}

std::optional<std::string> NewestDrawing(const std::string& folder) {
  std::vector<DrawingEntry> entries = ListDrawingEntries(folder);
  if (entries.empty()) return std::nullopt;
  return entries.front().drawing;
}

}  // namespace plimsy::DrawingFiles
