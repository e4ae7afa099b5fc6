#include "app/gallery_previews.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/drawing_files.h"
#include "platform/files.h"
#include "platform/log.h"
#include "util/text.h"

namespace plimsy::GalleryPreviews {

namespace {

std::string& PreviewsRootOverride() {
  static std::string path;
  return path;
}

constexpr std::string_view kPreviewStemPrefix = "d-";

// The folder of one drawing's previews.
std::string PreviewsOf(const std::string& previewFolder, const std::string& stem) {
  return platform::JoinPath(previewFolder, std::string(kPreviewStemPrefix) + stem);
}

}  // namespace

std::string Root() {
  if (!PreviewsRootOverride().empty()) return PreviewsRootOverride();
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/')
    return platform::JoinPath(xdg, "Plimsy/previews");
  if (const char* home = std::getenv("HOME"); home && home[0] == '/')
    return platform::JoinPath(platform::JoinPath(home, ".cache"), "Plimsy/previews");
  return {};
}

void SetRootOverride(std::string path) {
  PreviewsRootOverride() = std::move(path);
}

std::string FolderFor(const std::string& dataFolder) {
  const std::string root = Root();
  if (root.empty()) return {};
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(dataFolder, ec);
  std::string key = ec ? dataFolder : absolute.lexically_normal().string();
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  // FNV-1a: one short, stable folder name per data folder.
  uint64_t hash = 1469598103934665603ull;
  for (unsigned char c : key) hash = (hash ^ c) * 1099511628211ull;
  char name[17];
  std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
  return platform::JoinPath(root, name);
}

std::string PathFor(const std::string& previewFolder, const std::string& drawing, int width,
                    int height) {
  if (previewFolder.empty() || width < 1 || height < 1) return {};
  std::error_code ec;
  const std::filesystem::path path(drawing);
  const auto status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::is_regular_file(status)) return {};
  const uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) return {};
  const auto time = std::filesystem::last_write_time(path, ec);
  if (ec) return {};
  char name[96];
  std::snprintf(name, sizeof name, "%dx%d-%llu-%llx.png", width, height,
                static_cast<unsigned long long>(size),
                static_cast<unsigned long long>(time.time_since_epoch().count()));
  return platform::JoinPath(PreviewsOf(previewFolder, path.stem().string()), name);
}

platform::Image Draw(const std::string& drawing, const std::string& preview, int width,
                     int height) {
  if (preview.empty() || width < 1 || height < 1)
    throw std::runtime_error("no preview can be kept for this drawing");
  // Drawn at twice the size where that stays reasonable, then averaged down: lines as smooth as
  // the thumbnail's, at the tile's own sharpness.
  int drawWidth = width * 2, drawHeight = height * 2;
  platform::FitWithin(drawWidth, drawHeight, 2048);
  if (drawWidth < width || drawHeight < height) drawWidth = width, drawHeight = height;
  platform::Image picture = DrawingFiles::DrawScaledPicture(
      drawing, preview, drawWidth, drawHeight, width, height, "preview", /*makeFolder=*/true);
  const std::filesystem::path folder = std::filesystem::path(preview).parent_path();
  std::error_code ec;
  // The previews of earlier versions of this drawing are of no use any more; other sizes of
  // this version (the other orientation) are kept.
  const std::string version = preview.substr(preview.find('-', preview.find_last_of('/')));
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() < version.size() ||
        name.compare(name.size() - version.size(), version.size(), version) != 0)
      platform::DeleteFile(entry.path().string());
  }
  return picture;
}

bool RemoveAll(const std::string& previewFolder, const std::string& stem) {
  if (previewFolder.empty()) return true;
  std::error_code ec;
  std::filesystem::remove_all(PreviewsOf(previewFolder, stem), ec);
  if (ec) {
    platform::LogWarning("the previews of \"" + Utilities::ShortQuote(stem, 80) +
                         "\" could not be removed: " + ec.message());
    return false;
  }
  return true;
}

void Tidy(const std::string& previewFolder, const std::string& dataFolder) {
  if (previewFolder.empty()) return;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(previewFolder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(kPreviewStemPrefix, 0) != 0) continue;
    const std::string stem = name.substr(kPreviewStemPrefix.size());
    if (!platform::Exists(platform::JoinPath(dataFolder, stem + ".json")))
      RemoveAll(previewFolder, stem);
  }
}

}  // namespace plimsy::GalleryPreviews
