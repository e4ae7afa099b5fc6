#include "app/export_job.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/files.h"

namespace plimsy {

ExportJob::ExportJob(ExportSettings settings, bool removeDrawing) : settings_(std::move(settings)) {
  thread_ = std::thread([this, removeDrawing] {
    ExportProgressCallback progress = [this](const ExportProgress& p) {
      framesTotal_.store(p.total, std::memory_order_relaxed);
      framesDone_.store(p.done, std::memory_order_relaxed);
    };
    try {
      result_ = ExportDrawing(settings_, progress, &cancel_);
    } catch (const std::exception& e) {
      result_ = {};
      result_.outcome = ExportResult::Outcome::Failed;
      result_.error = e.what();
    } catch (...) {
      result_ = {};
      result_.outcome = ExportResult::Outcome::Failed;
      result_.error = "the export stopped with an unknown error";
    }
    if (removeDrawing) {
      std::error_code ec;
      std::filesystem::remove(settings_.drawingPath, ec);
    }
    done_.store(true, std::memory_order_release);
  });
}

ExportJob::~ExportJob() {
  Cancel();
  if (thread_.joinable()) thread_.join();
}

float ExportJob::Progress() const {
  const int64_t total = framesTotal_.load(std::memory_order_relaxed);
  const int64_t done = framesDone_.load(std::memory_order_relaxed);
  if (total <= 0) return 0;
  return std::clamp(static_cast<float>(done) / static_cast<float>(total), 0.0f, 1.0f);
}

ExportSize ExportSizeForScreen(int width, int height, int shortSide) {
  if (width <= 0 || height <= 0) width = 1280, height = 800;
  const bool wide = width >= height;
  const double aspect =
      wide ? static_cast<double>(width) / height : static_cast<double>(height) / width;
  const int limitLong = kMaxExportLongSide, limitShort = kMaxExportShortSide;
  int shorter = std::clamp(shortSide, 2, limitShort) & ~1;
  int longer = static_cast<int>(std::lround(shorter * aspect / 2)) * 2;
  if (longer > limitLong) {
    longer = limitLong;
    shorter = std::max(2, static_cast<int>(std::lround(longer / aspect / 2)) * 2);
  }
  return wide ? ExportSize{longer, shorter} : ExportSize{shorter, longer};
}

std::string FreeFileName(const std::string& folder, const std::string& stem,
                         const std::string& extension) {
  std::string path;
  for (int n = 1; n <= 100000; ++n) {
    // A name fits in 255 bytes: a long stem is cut (never in the middle of a letter) to leave
    // room for the number and the extension.
    std::string number = n == 1 ? std::string() : " " + std::to_string(n);
    size_t room = 255 - std::min<size_t>(254, number.size() + extension.size());
    size_t keep = std::min(stem.size(), room);
    if (keep < stem.size())
      while (keep > 0 && (static_cast<unsigned char>(stem[keep]) & 0xC0) == 0x80) --keep;
    path = platform::JoinPath(folder, stem.substr(0, keep) + number + extension);
    std::error_code ec;
    // symlink_status: a dangling link names something too. A folder that cannot be looked
    // into gives its first name; writing there fails and says so.
    const auto type = std::filesystem::symlink_status(path, ec).type();
    if (type == std::filesystem::file_type::not_found || type == std::filesystem::file_type::none)
      return path;
  }
  return path;
}

}  // namespace plimsy
