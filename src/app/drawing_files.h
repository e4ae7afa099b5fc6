// app/drawing_files.h: where drawings live and how they are named: stem + ".json" (the drawing
// file) and stem + ".png" (its 100 x 100 thumbnail) in the data folder; new stems are
// "Drawing-" + the local date and time "MM-dd-yyyy HH-mm-ss". Main thread only.
#pragma once

#include <chrono>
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

// A thumbnail file's bytes made from a screenshot: `shot` area-averaged down to 100 x 100 (in
// place), encoded as PNG; empty when it cannot be encoded.
std::string ThumbnailPng(platform::Image& shot);

// Saves the page under folder/stem: the drawing file and its thumbnail (the screen captured at
// the end of this frame, resampled to 100 x 100) are both made first, then put in place back
// to back (platform::WriteFilesAtomicAsync). True when both were written.
platform::Task<bool> SaveAsync(DrawingScene& scene, std::string folder, std::string stem);

// Re-creates a drawing file off screen as opening it does (a new page, its commands replayed
// onto the brushes, the page colour and picture) and returns the board without any interface,
// width x height pixels. It runs on an engine and scene of its own, and puts the command
// counter and the random generator back afterwards, so the page on screen is not disturbed.
// Throws DrawingFileError for a file that cannot be read, AssetError for damaged designer
// data and std::runtime_error when the picture cannot be made.
platform::Image RenderDrawing(const std::string& path, int width, int height);

// One drawing of the folder as the gallery lists it: its thumbnail's path (which may not exist
// yet) and its drawing file's path (which may not exist: a thumbnail named as drawings are named
// is listed alone too).
struct DrawingEntry {
  std::string thumbnail;  // folder/stem.png
  std::string drawing;    // folder/stem.json
  std::string stem;
  bool hasThumbnail = false;
  bool hasDrawing = false;
  // When the drawing was first made: the time its stem records (TimeFromStem), else the earlier
  // of its files' creation times.
  std::chrono::system_clock::time_point time;
  int order = 0;  // TimeFromStem's order; 0 for other names
};

// When a drawing was first made, read from its stem: NewStem's local date and time, alone or
// with FreeStem's " 2", " 3", ... after it (`order` is that number; 1 without one). Empty for
// any other name and for a date or time that does not exist. The stem is the one record of
// that moment that every copy keeps: saving again replaces both files atomically (new files,
// new file times), and copies and restores make new files too, but the name stays.
struct StemTime {
  std::chrono::system_clock::time_point time;
  int order = 1;
};
std::optional<StemTime> TimeFromStem(const std::string& stem);

// Every drawing of the folder in the order it was first made, newest first (DrawingEntry::time;
// within one second the later of FreeStem's stems first; then by name): each drawing file, with
// its thumbnail or with its thumbnail missing (the thumbnail's write was cut short), and each
// thumbnail whose stem begins with "Drawing-" as every drawing's does (its drawing file lost).
// Any other picture is no drawing and is not listed (anything downloaded lives in the cache
// folder, platform/files.h, but a picture may be put there by hand), nor are the preferences.
// Draws nothing, so it is quick enough for the frame loop; DrawThumbnail makes the missing
// pictures, off it.
std::vector<DrawingEntry> ListDrawingEntries(const std::string& folder);

// The thumbnails of the drawings in the folder, first made newest first (the order above): the
// gallery's list without the drawings whose thumbnail is missing. Draws nothing.
std::vector<platform::FileInfo> ListDrawings(const std::string& folder);

// Draws the thumbnail of a drawing file as saving would have (the board re-created off screen
// at width x height, area-averaged, resampled to 100 x 100), writes it to `thumbnail`
// (atomically) and returns it. Blocks for a few tenths of a second: call it on a worker thread
// that runs no engine of its own (it runs one there), never on the frame loop. Throws like
// RenderDrawing, and std::runtime_error when the PNG cannot be made or written.
platform::Image DrawThumbnail(const std::string& drawing, const std::string& thumbnail,
                              int width = 640, int height = 400);

// The pipeline behind DrawThumbnail and the gallery's previews: draws a drawing file off screen
// at drawWidth x drawHeight, area-averages and resamples it to width x height, writes it as a
// PNG to `path` (atomically; first making the folder it goes in when `makeFolder`) and returns
// it. `what` names the picture in the errors ("the thumbnail cannot be written"). Blocks and
// throws like DrawThumbnail.
platform::Image DrawScaledPicture(const std::string& drawing, const std::string& path,
                                  int drawWidth, int drawHeight, int width, int height,
                                  const std::string& what, bool makeFolder = false);

// The drawing file of the newest drawing in the folder (the gallery's order), if any.
std::optional<std::string> NewestDrawing(const std::string& folder);

// Tidies the data folder at start: removes the temporary files interrupted writes left there
// (and in the folder of imported pictures).
void TidyDataFolder(const std::string& folder);

}  // namespace plimsy::DrawingFiles
