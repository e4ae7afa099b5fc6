// main/options.h: the program's command line, read into what each use of it needs, and the
// usage text. The parsing is pure (no files, no environment, nothing printed): each Parse*
// returns the options or the problem, and the command prints it (Usage, Fail) and exits.
//
//   plimsy [--data-dir DIR] [--frames N] [--width W] [--height H] [--fullscreen] [--vsync]
//          [--renderer NAME] [--debug-window] [--screenshot FILE.png] [--trace-latency]
//          [--trace-frames] [DRAWING.json]                          (main/window_run.cpp)
//   plimsy render DRAWING.json OUT.png [--size WIDTHxHEIGHT]        (main/render_command.cpp)
//   plimsy convert IN.json OUT.json                                 (main/convert_command.cpp)
//   plimsy export DRAWING.json OUT.mp4|.webm|.gif|.png [--size WIDTHxHEIGHT] [--fps N]
//                 [--duration SECONDS] [--hold SECONDS]             (main/export_command.cpp)
//
// The export's list of extensions comes from the export formats' table
// (export/export_formats.h). Wrong arguments exit with 2: one line "plimsy: PROBLEM" and the
// usage (the export's own usage line for `plimsy export`), except a --size that was understood
// but cannot be made, which is the one line alone.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "export/drawing_export.h"
#include "platform/engine.h"

namespace plimsy {

using Arguments = std::vector<std::string_view>;

// The problem with the arguments, empty when there is none.
struct OptionsProblem {
  std::string line;
  bool withUsage = true;  // false: the line alone
  bool Any() const { return !line.empty(); }
};

// ---- The window -------------------------------------------------------------------------------

struct WindowOptions {
  platform::EngineOptions engine;
  long frames = 0;  // quit after so many frames; 0: run until closed
  std::string screenshot;
  std::string dataDir;
  std::string drawing;  // opened once the start-up is through
  bool traceLatency = false;
  bool traceFrames = false;
  bool debugWindow = false;
};

// The arguments of the window run; `renderer` is the default render driver (PLIMSY_RENDERER's
// value, or null).
OptionsProblem ParseWindowOptions(const Arguments& args, const char* renderer, WindowOptions& out);

// ---- plimsy render / convert / export ---------------------------------------------------------

struct RenderOptions {
  std::string drawing, picture;
  int width = 1280, height = 800;
};
// The arguments after "render".
OptionsProblem ParseRenderOptions(const Arguments& args, RenderOptions& out);

struct ConvertOptions {
  std::string in, out;
};
// The arguments after "convert".
OptionsProblem ParseConvertOptions(const Arguments& args, ConvertOptions& out);

// The arguments after "export", as the export library's settings (not yet checked against their
// limits: CheckExportSettings does that, and its problem comes with the export's usage too).
OptionsProblem ParseExportOptions(const Arguments& args, ExportSettings& out);

// "1280x800" -> 1280, 800: whole numbers, each within a billion either way (CheckPictureSize
// says which sizes can be made).
bool ParseSize(std::string_view text, int& width, int& height);

// ---- What is printed --------------------------------------------------------------------------

// The whole usage text, and the export's own line of it (without "usage: ").
std::string UsageText();
std::string ExportUsageLine();

// Prints "plimsy: LINE" and the usage (the whole usage or the export's line), returns 2.
int Usage(const std::string& problem);
int ExportUsage(const std::string& problem);
// Prints the problem as Usage or ExportUsage would, or its line alone; returns 2.
int Usage(const OptionsProblem& problem, bool exportUsage = false);
// Prints "plimsy: LINE", returns 1.
int Fail(const std::string& line);

}  // namespace plimsy
