// main/commands.h: the program's uses, each run from main() with its arguments (main/options.h
// lists them and reads them). Each returns the exit status: 0 done, 1 with one line on standard
// error when a file cannot be read or written, 2 for wrong arguments (130: an export stopped).
//
// The window (main/window_run.cpp) runs the application (app/app_controller.h): the terms gate
// on the first start, then the main menu; a DRAWING.json given opens in the drawing screen once
// the start-up is through (as opening it from the gallery does; the desktop's "open with" passes
// it so), and without one a drawing a crash left unsaved comes back there. --debug-window shows
// the board's debug window in drawing mode (as the product setting "showDebugWindow" does).
// With PLIMSY_TRACE_UI=1 the interface trace lists the visible controls by name (ui/ui.h).
// Closing the window with unsaved strokes asks the save question first; cancelling it keeps
// the window open.
// --frames N quits after N frames (tests); --renderer forces an SDL render driver ("software",
// "opengl", ...; "auto", the default, picks the fastest that works; PLIMSY_RENDERER in the
// environment sets the default); --screenshot writes the last frame as a PNG on quitting;
// --trace-latency prints, on quitting, the latency from each input event (the X server's time
// of it) to the present of the frame that showed it (median and 99th percentile);
// --trace-frames prints "frames: N, median X ms, p99 Y ms, D drawn", the work of each frame from
// its events to its present without the wait for the next frame, from two seconds after the
// start, and how many of them were drawn (the others showed the same as the frame on screen).
// With PLIMSY_TRACE_INPUT=1 in the environment it prints "ready W H" after the first frame and
// one line per finger callback
// ("finger down|move|up INDEX X Y", screen pixels with the origin at the bottom-left).
//
// render (main/render_command.cpp) re-creates a drawing as opening it does (a new page, the
// file's commands replayed onto the brushes, the page colour and picture) with no window and the
// software renderer, and writes the board without any interface as a PNG (1280 x 800 unless
// --size says otherwise). convert (main/convert_command.cpp) reads a drawing file and writes it
// back.
//
// export (main/export_command.cpp) writes a time-lapse movie or the picture with the export
// library (export/drawing_export.h); OUT's extension says the format. Defaults: 1280x800, 30
// fps, the drawing fitted into 20 seconds, the finished picture held 2 seconds. While it works,
// a bar with the percentage and the time left is drawn on standard error when that is a
// terminal; at the end one line says what was written. Ctrl+C (or SIGTERM) stops it cleanly,
// leaving no output file (exit 130).
#pragma once

#include "main/options.h"

namespace plimsy {

int RunWindow(const Arguments& args);
int RunRender(const Arguments& args);
int RunConvert(const Arguments& args);
int RunExport(const Arguments& args);

// Product settings the program applies at start (the drawing file's module tag).
void ApplyProductSettings();

}  // namespace plimsy
