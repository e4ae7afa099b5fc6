// app/drawing_files.h: where drawings live and how they are named: stem + ".json" (the drawing
// file) and stem + ".png" (its 100 x 100 thumbnail) in the data folder; new stems are
// "Drawing-" + the local date and time "MM-dd-yyyy HH-mm-ss". Main thread only.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "board/drawing_scene.h"
#include "platform/files.h"
#include "platform/images.h"
#include "platform/tasks.h"

namespace plimsy::DrawingFiles {

// "Drawing-03-05-2024 14-07-09" for 5 March 2024, 14:07:09 local time.
std::string NewStem(std::time_t when);
// The stem a drawing first saved at `when` gets in the folder: NewStem(when), or, when a
// drawing already has that stem (its .json or .png is there, or it was handed out before in
// this run and its files are still being written), the first free one of NewStem(when) + " 2",
// " 3", ..., so a second drawing saved in the same second never replaces the first.
std::string FreeStem(const std::string& folder, std::time_t when);

// Saves the page under folder/stem: the drawing file first, then, only if that worked, the
// thumbnail (the screen captured at the end of this frame, while the drawing file is being
// written, resampled to 100 x 100). True when both were written.
platform::Task<bool> SaveAsync(DrawingScene& scene, std::string folder, std::string stem);

// Re-creates a drawing file off screen as opening it does (a new page, its commands replayed
// onto the brushes, the page colour and picture) and returns the board without any interface,
// width x height pixels. It runs on an engine and scene of its own, and puts the command
// counter and the random generator back afterwards, so the page on screen is not disturbed.
// Throws DrawingFileError for a file that cannot be read, AssetError for damaged designer
// data and std::runtime_error when the picture cannot be made.
platform::Image RenderDrawing(const std::string& path, int width, int height);

// The thumbnails of the drawings in the folder, newest drawing first (by the drawing file's
// creation time, else the thumbnail's): the gallery's list. A drawing file without its
// thumbnail (the thumbnail's write was cut short) gets one first, rendered from the file; an
// unreadable drawing file is passed over with one line.
std::vector<platform::FileInfo> ListDrawings(const std::string& folder);

// The drawing file of the newest thumbnail in the folder (the gallery's order), if any.
std::optional<std::string> NewestDrawing(const std::string& folder);

// Tidies the data folder at start: removes the temporary files interrupted writes left there
// (and in the folder of imported pictures).
void TidyDataFolder(const std::string& folder);

}  // namespace plimsy::DrawingFiles
