// plimsy export DRAWING.json OUT [--size WIDTHxHEIGHT] [--fps N] [--duration SECONDS]
//               [--hold SECONDS] (main/commands.h): the command line's side of an export, its
// signals, progress bar and lines; the export library does the work (export/drawing_export.h).
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <string>

#include "export/drawing_export.h"
#include "export/export_formats.h"
#include "export/offscreen_drawing.h"
#include "main/commands.h"
#include "platform/log.h"

namespace plimsy {

namespace {

std::atomic<bool> g_stopRequested{false};
// A signal handler may touch shared data only through lock-free atomics: a flag built on a lock
// could deadlock against the thread the signal interrupted.
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

// Only sets the flag, since printing or cleaning up is not allowed in a signal handler.
// ExportDrawing gets the flag's address, and RunExport reports the stop once that call returns.
extern "C" void RequestStop(int) {
  g_stopRequested.store(true);
}

// Ctrl+C and SIGTERM ask the export to stop; a file size limit makes writes fail (and the
// export with them) instead of killing the process. The previous handlers come back after.
class StopSignals {
 public:
  StopSignals() {
    // Cleared before the handlers go in: after them, this store could wipe out a Ctrl+C that had
    // just arrived.
    g_stopRequested = false;
    struct sigaction stop {};
    stop.sa_handler = RequestStop;
    sigemptyset(&stop.sa_mask);
    // Lets a system call that the signal interrupted resume where it can, rather than fail with
    // EINTR and look like a write error.
    stop.sa_flags = SA_RESTART;
    sigaction(SIGINT, &stop, &oldInt_);
    sigaction(SIGTERM, &stop, &oldTerm_);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &oldFsize_);
  }
  ~StopSignals() {
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGTERM, &oldTerm_, nullptr);
    sigaction(SIGXFSZ, &oldFsize_, nullptr);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  struct sigaction oldInt_ {
  }, oldTerm_{}, oldFsize_{};
};

// Rounds to whole seconds, with negatives as 0, and adds the hours only from 3600 on: 75.4 gives
// "1:15" and 3725 gives "1:02:05".
std::string Clock(double seconds) {
  long s = std::lround(std::max(0.0, seconds));
  char text[32];
  if (s >= 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

// The bar on a terminal: redrawn at most ten times a second, wiped at the end.
class ProgressBar {
 public:
  void Show(const ExportProgress& p) {
    double now = p.secondsElapsed;
    // The first call and the finished state (done equal to total) skip the limit, so a quick
    // export still shows its bar and the last one drawn can reach 100%.
    if (shown_ && now - lastShown_ < 0.1 && p.done < p.total) return;
    lastShown_ = now;
    shown_ = true;
    constexpr int kWidth = 30;
    double fraction = p.total > 0 ? static_cast<double>(p.done) / static_cast<double>(p.total) : 0;
    // Rounds down: 45 of 120 is 0.375, which gives 11 '#', 19 '.' and 37%. Needs done between 0
    // and total, as both lengths are cast to size_t.
    int filled = static_cast<int>(fraction * kWidth);
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(kWidth - filled), '.');
    std::string left = p.secondsLeft < 0 ? "" : "  " + Clock(p.secondsLeft) + " left";
    std::fprintf(stderr, "\r\033[Kplimsy: [%s] %3d%%%s", bar.c_str(),
                 static_cast<int>(fraction * 100), left.c_str());
    std::fflush(stderr);
  }
  void Wipe() {
    if (!shown_) return;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
  }

 private:
  bool shown_ = false;
  double lastShown_ = 0;
};

}  // namespace

// main() applies the product settings before this call; RunRender and RunConvert do it themselves.
int RunExport(const Arguments& args) {
  ExportSettings s;
  if (OptionsProblem problem = ParseExportOptions(args, s); problem.Any())
    return Usage(problem, /*exportUsage=*/true);
  std::vector<std::string> notes;
  std::string problem = CheckExportSettings(s, &notes);
  if (!problem.empty()) return ExportUsage(problem);
  for (const std::string& note : notes) std::fprintf(stderr, "plimsy: %s\n", note.c_str());

  platform::SetMinimumLogLevel(platform::LogLevel::Error);
  StopSignals signals;
  ProgressBar bar;
  ExportProgressCallback progress;
  // Without a terminal the callback stays empty, the bar is never shown and Wipe prints nothing,
  // so a redirected standard error gets no escape codes.
  if (isatty(STDERR_FILENO)) progress = [&bar](const ExportProgress& p) { bar.Show(p); };
  auto start = std::chrono::steady_clock::now();
  ExportResult result = ExportDrawing(s, progress, &g_stopRequested);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  bar.Wipe();

  switch (result.outcome) {
    case ExportResult::Outcome::Written:
      if (!ExportFormatRowForPath(s.outputPath)->IsMovie())
        std::fprintf(stderr, "plimsy: wrote %s (%d x %d) in %.1f s\n",
                     QuotedPath(s.outputPath).c_str(), s.width, s.height, seconds);
      else
        std::fprintf(stderr, "plimsy: wrote %s (%lld frames, %d x %d, %d fps, %.1f s) in %.1f s\n",
                     QuotedPath(s.outputPath).c_str(), static_cast<long long>(result.frames),
                     s.width, s.height, s.framesPerSecond,
                     static_cast<double>(result.frames) / s.framesPerSecond, seconds);
      return 0;
    case ExportResult::Outcome::Cancelled:
      std::fprintf(stderr, "plimsy: stopped; %s was not written\n",
                   QuotedPath(s.outputPath).c_str());
      // 128 plus SIGINT's number 2, the shell's convention; SIGTERM sets the same flag and so ends
      // with 130 as well.
      return 130;
    case ExportResult::Outcome::Failed:
      break;
  }
  std::fprintf(stderr, "plimsy: %s\n", result.error.c_str());
  return 1;
}

}  // namespace plimsy
