// app/drawing_files.h: where drawings live and how they are named: stem + ".json" (the drawing
// file) and stem + ".png" (its 100 x 100 thumbnail) in the data folder; new stems are
// "Drawing-" + the local date and time "MM-dd-yyyy HH-mm-ss". Main thread only.
#pragma once

#include <ctime>
#include <optional>
#include <string>

#include "board/drawing_scene.h"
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
// thumbnail (the screen captured at the end of this frame, resampled to 100 x 100). True when
// both were written.
platform::Task<bool> SaveAsync(DrawingScene& scene, std::string folder, std::string stem);

// The drawing file of the newest thumbnail in the folder (the gallery's order), if any.
std::optional<std::string> NewestDrawing(const std::string& folder);

}  // namespace plimsy::DrawingFiles
