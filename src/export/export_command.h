// export/export_command.h: the command line of the time-lapse export.
//
//   plimsy export DRAWING.json OUT [--size WIDTHxHEIGHT] [--fps N] [--duration SECONDS]
//                 [--hold SECONDS]
//
// OUT's extension says the format (export/drawing_export.h). Defaults: 1280x800, 30 fps, the
// drawing fitted into 20 seconds, the finished picture held 2 seconds. While it works, a bar
// with the percentage and the time left is drawn on standard error when that is a terminal;
// at the end one line says what was written. Ctrl+C (or SIGTERM) stops it cleanly, leaving no
// output file. Exit status: 0 written; 1 with one line when the drawing cannot be read or the
// output cannot be written; 2 for wrong arguments; 130 when stopped.
#pragma once

#include <string_view>
#include <vector>

namespace plimsy {

inline constexpr const char* kExportUsage =
    "plimsy export DRAWING.json OUT.mp4|.webm|.gif|.png [--size WIDTHxHEIGHT] [--fps N] "
    "[--duration SECONDS] [--hold SECONDS]";

// The arguments after "export". Product settings are applied by the caller.
int RunExportCommand(const std::vector<std::string_view>& args);

}  // namespace plimsy
