/*
 * Turns the argument list into the options of the window, render, convert or export, and a problem
 * into printed text and an exit status. The parsers stop at the first problem and hand it back;
 * the options may by then be partly filled, so a command must check Any() before using them.
 * Numbers go through strict helpers that accept a text only when it is used up to its last
 * character. The printing functions write to standard error and return the status, so that a
 * command can return their result directly.
 */
#include "main/options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "export/export_formats.h"
#include "export/offscreen_drawing.h"

namespace plimsy {

namespace {

// from_chars ignores the locale and takes no leading space or plus sign. "12px" fails as the end
// is not reached, but out is then already 12, so the caller must go by the result.
bool ParseNumber(std::string_view text, long& out) {
  auto r = std::from_chars(text.data(), text.data() + text.size(), out);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// Going through long long and a limit of a billion either way makes the cast exact; out changes
// only on success. Negative numbers pass.
bool ParseInt(std::string_view text, int& out) {
  long long v = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return false;
  if (v < -1'000'000'000 || v > 1'000'000'000) return false;
  out = static_cast<int>(v);
  return true;
}

// from_chars also reads "inf" and "nan" as numbers, which isfinite turns away. "2.5" and "1e2"
// (100) pass, and so do negative values.
bool ParseSeconds(std::string_view text, double& out) {
  auto r = std::from_chars(text.data(), text.data() + text.size(), out);
  return r.ec == std::errc() && r.ptr == text.data() + text.size() && std::isfinite(out);
}

OptionsProblem Problem(std::string line) {
  return OptionsProblem{std::move(line), true};
}

constexpr const char* kSizeProblem =
    "--size needs WIDTHxHEIGHT in whole pixels, for example 1280x800";

}  // namespace

// Splits at the first 'x': "1280x800" has it at index 4, giving "1280" and "800". With a second
// 'x' the height part fails to parse. The locals keep width and height unchanged on failure.
bool ParseSize(std::string_view text, int& width, int& height) {
  size_t x = text.find('x');
  int w = 0, h = 0;
  if (x == std::string_view::npos || !ParseInt(text.substr(0, x), w) ||
      !ParseInt(text.substr(x + 1), h))
    return false;
  width = w;
  height = h;
  return true;
}

OptionsProblem ParseWindowOptions(const Arguments& args, const char* renderer, WindowOptions& o) {
  // Set first so that a --renderer argument overrides it; null keeps the engine options' own
  // default.
  if (renderer) o.engine.renderer = renderer;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view a = args[i];
    // Steps i onto the value so that the loop does not read it as an argument of its own; false
    // when the option came last.
    auto value = [&](std::string_view& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string_view v;
    long n = 0;
    if (a == "--frames" || a == "--width" || a == "--height") {
      if (!value(v) || !ParseNumber(v, n) || n <= 0 || n > 1'000'000'000)
        return Problem(std::string(a) + " needs a positive whole number");
      if (a == "--frames") o.frames = n;
      // A larger size is cut down rather than refused: 20000 becomes 16384.
      if (a == "--width") o.engine.width = static_cast<int>(std::min(n, 16384L));
      if (a == "--height") o.engine.height = static_cast<int>(std::min(n, 16384L));
    } else if (a == "--fullscreen") {
      o.engine.fullscreen = true;
    } else if (a == "--vsync") {
      o.engine.vsync = true;
    } else if (a == "--trace-latency") {
      o.traceLatency = true;
    } else if (a == "--trace-frames") {
      o.traceFrames = true;
    } else if (a == "--debug-window") {
      o.debugWindow = true;
    } else if (a == "--renderer") {
      if (!value(v) || v.empty())
        return Problem("--renderer needs a name (auto, software, opengl, ...)");
      o.engine.renderer = std::string(v);
    } else if (a == "--screenshot" || a == "--data-dir") {
      if (!value(v) || v.empty()) return Problem(std::string(a) + " needs a path");
      (a == "--screenshot" ? o.screenshot : o.dataDir) = std::string(v);
    } else if (!a.starts_with("--") && o.drawing.empty()) {
      o.drawing = std::string(a);  // a drawing to open, as "open with" on the desktop passes it
    } else if (!a.starts_with("--")) {
      return Problem("only one drawing can be opened at start");
    } else {
      return Problem("unknown option " + QuotedPath(a));
    }
  }
  return {};
}

OptionsProblem ParseRenderOptions(const Arguments& args, RenderOptions& out) {
  // The fixed counts mean that --size can only come third, with its value fourth.
  if (args.size() != 2 && args.size() != 4) return Problem("render needs DRAWING.json and OUT.png");
  if (args.size() == 4) {
    if (args[2] != "--size") return Problem("unknown option " + QuotedPath(args[2]));
    if (!ParseSize(args[3], out.width, out.height)) return Problem(kSizeProblem);
    // The option was understood; the size cannot be made: the one line alone.
    if (std::string problem = CheckPictureSize(out.width, out.height); !problem.empty())
      return OptionsProblem{problem, false};
  }
  out.drawing = std::string(args[0]);
  out.picture = std::string(args[1]);
  return {};
}

OptionsProblem ParseConvertOptions(const Arguments& args, ConvertOptions& out) {
  if (args.size() != 2) return Problem("convert needs IN.json and OUT.json");
  out.in = std::string(args[0]);
  out.out = std::string(args[1]);
  return {};
}

OptionsProblem ParseExportOptions(const Arguments& args, ExportSettings& s) {
  if (args.size() < 2 || args[0].starts_with("--") || args[1].starts_with("--"))
    return Problem("export needs DRAWING.json and OUT");
  s.drawingPath = std::string(args[0]);
  s.outputPath = std::string(args[1]);
  for (size_t i = 2; i < args.size(); ++i) {
    std::string_view option = args[i];
    if (option != "--size" && option != "--fps" && option != "--duration" && option != "--hold")
      return Problem("unknown option " + QuotedPath(option));
    if (i + 1 >= args.size()) return Problem(std::string(option) + " needs a value");
    std::string_view value = args[++i];
    // At most one of these four tests applies, as each compares the name first. A repeated option
    // overwrites the earlier value, and one not given leaves the setting as it came in.
    if (option == "--size" && !ParseSize(value, s.width, s.height)) return Problem(kSizeProblem);
    if (option == "--fps" && !ParseInt(value, s.framesPerSecond))
      return Problem("--fps needs a whole number of frames per second");
    if (option == "--duration" && !ParseSeconds(value, s.durationSeconds))
      return Problem("--duration needs a number of seconds");
    if (option == "--hold" && !ParseSeconds(value, s.holdSeconds))
      return Problem("--hold needs a number of seconds");
  }
  return {};
}

std::string ExportUsageLine() {
  return "plimsy export DRAWING.json " + ExportOutputUsage() +
         " [--size WIDTHxHEIGHT] [--fps N] [--duration SECONDS] [--hold SECONDS]";
}

std::string UsageText() {
  return "usage: plimsy [--data-dir DIR] [--frames N] [--width W] [--height H] [--fullscreen] "
         "[--vsync] [--renderer NAME] [--debug-window] [--screenshot FILE.png] [--trace-latency] "
         "[--trace-frames] [DRAWING.json]\n"
         "       plimsy render DRAWING.json OUT.png [--size WIDTHxHEIGHT]\n"
         "       plimsy convert IN.json OUT.json\n"
         "       " +
         ExportUsageLine() + "\n";
}

int Usage(const std::string& problem) {
  // UsageText ends with its own line break, so none follows here; ExportUsageLine has none and
  // ExportUsage adds it.
  std::fprintf(stderr, "plimsy: %s\n%s", problem.c_str(), UsageText().c_str());
  return 2;
}

int ExportUsage(const std::string& problem) {
  std::fprintf(stderr, "plimsy: %s\nusage: %s\n", problem.c_str(), ExportUsageLine().c_str());
  return 2;
}

int Usage(const OptionsProblem& problem, bool exportUsage) {
  if (!problem.withUsage) {
    // Fail is used for its line only: its 1 is dropped because wrong arguments exit with 2.
    Fail(problem.line);
    return 2;
  }
  return exportUsage ? ExportUsage(problem.line) : Usage(problem.line);
}

int Fail(const std::string& line) {
  std::fprintf(stderr, "plimsy: %s\n", line.c_str());
  return 1;
}

}  // namespace plimsy
