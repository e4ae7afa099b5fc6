// main/command_line.h: the drawing application in its window, and the command-line uses of the
// same program.
//
//   plimsy [--data-dir DIR] [--frames N] [--width W] [--height H] [--fullscreen] [--vsync]
//          [--renderer NAME] [--debug-window] [--screenshot FILE.png] [--trace-latency]
//          [--trace-frames] [DRAWING.json]
//   plimsy render DRAWING.json OUT.png [--size WIDTHxHEIGHT]
//   plimsy convert IN.json OUT.json
//   plimsy export DRAWING.json OUT.mp4|.webm|.gif|.png [--size WIDTHxHEIGHT] [--fps N]
//                 [--duration SECONDS] [--hold SECONDS]          (export/export_command.h)
//
// The window runs the application (app/app_controller.h): the terms gate on the first start,
// then the main menu; a DRAWING.json given opens in the drawing screen once the start-up is
// through (as opening it from the gallery does; the desktop's "open with" passes it so), and
// without one a drawing a crash left unsaved comes back there. --debug-window shows the board's
// debug window in drawing mode (as the product setting "showDebugWindow" does). With
// PLIMSY_TRACE_UI=1 the interface trace lists the visible controls by name (ui/ui.h).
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
// render re-creates a drawing as opening it does (a new page, the file's commands replayed
// onto the brushes, the page colour and picture) with no window and the software renderer, and
// writes the board without any interface as a PNG (1280 x 800 unless --size says otherwise).
// convert reads a drawing file and writes it back. Both exit with 0 on success, 1 with one line
// on standard error when a file cannot be read or written, and 2 for wrong arguments.
#pragma once

namespace plimsy {

// The whole program: parses the arguments and runs the window or a command-line use.
int RunPlimsy(int argc, char** argv);

}  // namespace plimsy
