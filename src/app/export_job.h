// app/export_job.h: a movie or a picture of a drawing made on a thread of its own, watched from
// the frame loop. The thread runs ExportDrawing (export/drawing_export.h), which runs its own
// headless engine there; the frame loop reads the progress and the end from atomics, frame by
// frame (co_await platform::WaitUntil([&] { return job.IsDone(); })), as it reads every worker's
// result. A thread of its own rather than the shared file worker (platform/worker.h): a movie
// takes seconds, and the autosave's writes queued behind it would wait that long.
// Main thread only, except what the thread itself does.
//
// Destroying the job cancels the export and joins the thread (the export notices within a
// frame); a cancelled or failed export leaves no output file.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "export/drawing_export.h"

namespace plimsy {

class ExportJob {
 public:
  // Starts the export at once. With removeDrawing the drawing file is removed when the export
  // is over, however it ended (it was made for the export alone).
  ExportJob(ExportSettings settings, bool removeDrawing);
  ~ExportJob();
  ExportJob(const ExportJob&) = delete;
  ExportJob& operator=(const ExportJob&) = delete;

  // Asks the export to stop; it ends as Cancelled (unless it had already finished).
  void Cancel() { cancel_.store(true, std::memory_order_relaxed); }
  bool IsCancelled() const { return cancel_.load(std::memory_order_relaxed); }
  bool IsDone() const { return done_.load(std::memory_order_acquire); }
  // 0 to 1: the frames made so far.
  float Progress() const;
  // Once IsDone.
  const ExportResult& Result() const { return result_; }
  const ExportSettings& Settings() const { return settings_; }

 private:
  ExportSettings settings_;
  std::atomic<bool> cancel_{false};
  std::atomic<bool> done_{false};
  std::atomic<int64_t> framesDone_{0};
  std::atomic<int64_t> framesTotal_{0};
  ExportResult result_;
  std::thread thread_;
};

// The export's size for a screen of width x height: the screen's shape with its shorter side
// `shortSide` pixels, both sides even (H.264's need), the longer side within the export's
// limits. A screen of no size counts as the 1280 x 800 reference.
struct ExportSize {
  int width = 0, height = 0;
};
ExportSize ExportSizeForScreen(int width, int height, int shortSide);

// The first of folder/stem + extension, folder/stem + " 2" + extension, " 3", ... that names
// nothing yet (no file, folder or link), so an export never replaces a file already there. The
// stem is cut short (at a whole letter) where the name would pass 255 bytes.
std::string FreeFileName(const std::string& folder, const std::string& stem,
                         const std::string& extension);

}  // namespace plimsy
