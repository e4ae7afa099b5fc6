#include "export/export_command.h"

#include <unistd.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <string>

#include "export/drawing_export.h"
#include "export/offscreen_drawing.h"
#include "os/log.h"

namespace plimsy {

namespace {

std::atomic<bool> g_stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

extern "C" void RequestStop(int) {
  g_stopRequested.store(true);
}

// Ctrl+C and SIGTERM ask the export to stop; a file size limit makes writes fail (and the
// export with them) instead of killing the process. The previous handlers come back after.
class StopSignals {
 public:
  StopSignals() {
    g_stopRequested = false;
    struct sigaction stop {};
    stop.sa_handler = RequestStop;
    sigemptyset(&stop.sa_mask);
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

int Usage(const std::string& problem) {
  std::fprintf(stderr, "plimsy: %s\nusage: %s\n", problem.c_str(), kExportUsage);
  return 2;
}

bool ParseInt(std::string_view text, int& out) {
  long long v = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return false;
  if (v < -1'000'000'000 || v > 1'000'000'000) return false;
  out = static_cast<int>(v);
  return true;
}

bool ParseSeconds(std::string_view text, double& out) {
  auto r = std::from_chars(text.data(), text.data() + text.size(), out);
  return r.ec == std::errc() && r.ptr == text.data() + text.size() && std::isfinite(out);
}

bool ParseSize(std::string_view text, int& w, int& h) {
  size_t x = text.find('x');
  return x != std::string_view::npos && ParseInt(text.substr(0, x), w) &&
         ParseInt(text.substr(x + 1), h);
}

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
    if (shown_ && now - lastShown_ < 0.1 && p.done < p.total) return;
    lastShown_ = now;
    shown_ = true;
    constexpr int kWidth = 30;
    double fraction = p.total > 0 ? static_cast<double>(p.done) / static_cast<double>(p.total) : 0;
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

int RunExportCommand(const std::vector<std::string_view>& args) {
  if (args.size() < 2 || args[0].starts_with("--") || args[1].starts_with("--"))
    return Usage("export needs DRAWING.json and OUT");
  ExportSettings s;
  s.drawingPath = std::string(args[0]);
  s.outputPath = std::string(args[1]);
  for (size_t i = 2; i < args.size(); ++i) {
    std::string_view option = args[i];
    if (option != "--size" && option != "--fps" && option != "--duration" && option != "--hold")
      return Usage("unknown option " + QuotedPath(option));
    if (i + 1 >= args.size()) return Usage(std::string(option) + " needs a value");
    std::string_view value = args[++i];
    if (option == "--size" && !ParseSize(value, s.width, s.height))
      return Usage("--size needs WIDTHxHEIGHT in whole pixels, for example 1280x800");
    if (option == "--fps" && !ParseInt(value, s.framesPerSecond))
      return Usage("--fps needs a whole number of frames per second");
    if (option == "--duration" && !ParseSeconds(value, s.durationSeconds))
      return Usage("--duration needs a number of seconds");
    if (option == "--hold" && !ParseSeconds(value, s.holdSeconds))
      return Usage("--hold needs a number of seconds");
  }
  std::vector<std::string> notes;
  std::string problem = CheckExportSettings(s, &notes);
  if (!problem.empty()) return Usage(problem);
  for (const std::string& note : notes) std::fprintf(stderr, "plimsy: %s\n", note.c_str());

  platform::SetMinimumLogLevel(platform::LogLevel::Error);
  StopSignals signals;
  ProgressBar bar;
  ExportProgressCallback progress;
  if (isatty(STDERR_FILENO)) progress = [&bar](const ExportProgress& p) { bar.Show(p); };
  auto start = std::chrono::steady_clock::now();
  ExportResult result = ExportDrawing(s, progress, &g_stopRequested);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  bar.Wipe();

  switch (result.outcome) {
    case ExportResult::Outcome::Written:
      if (ExportFormatOf(s.outputPath) == ExportFormat::Png)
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
      return 130;
    case ExportResult::Outcome::Failed:
      break;
  }
  std::fprintf(stderr, "plimsy: %s\n", result.error.c_str());
  return 1;
}

}  // namespace plimsy
