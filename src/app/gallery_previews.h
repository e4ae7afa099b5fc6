// app/gallery_previews.h: the gallery's pictures at a tile's own size. A thumbnail is 100 x 100,
// and a tile on a large screen is several times that; a preview is the drawing drawn again at the
// tile's picture's size in pixels, kept outside the data folder (so nothing that lists drawings
// ever meets it) in a cache the system may empty at any time:
//   Root() / <hash of the data folder's path> / "d-" + stem / "WxH-<size>-<time>.png"
// where size and time are the drawing file's (a drawing saved again is a new file of another
// time, so its old previews are never shown). The "d-" keeps stems such as "." or ".." ordinary
// names. The thumbnail file stays as it is for every other reader. Every function may be called
// from any thread except SetRootOverride (main thread, before any gallery runs).
#pragma once

#include <string>

#include "platform/images.h"

namespace plimsy::GalleryPreviews {

// $XDG_CACHE_HOME/Plimsy/previews when $XDG_CACHE_HOME is an absolute path, else
// $HOME/.cache/Plimsy/previews; empty (no previews) without either. The override wins.
std::string Root();
// Empty restores the rule above.
void SetRootOverride(std::string path);
// The folder of the previews of the drawings in dataFolder; empty without a Root().
std::string FolderFor(const std::string& dataFolder);
// The path the preview of `drawing` (in the data folder) at width x height has for the drawing
// file as it is now; empty when the drawing file is not there or previewFolder is empty.
std::string PathFor(const std::string& previewFolder, const std::string& drawing, int width,
                    int height);
// Draws the preview (the board re-created off screen at up to twice the size, area-averaged
// down to width x height, the thumbnail's squeeze of the screen into the tile kept), writes it to
// `preview` (atomically, its folder made as needed), removes the previews of earlier versions
// of the drawing and returns it. Blocks for a few tenths of a second, like
// DrawingFiles::DrawThumbnail: a worker thread that runs no engine of its own, never the frame
// loop. Throws like DrawingFiles::DrawThumbnail.
platform::Image Draw(const std::string& drawing, const std::string& preview, int width, int height);
// Removes every preview of the drawing `stem` (it was deleted). True when none is left; a
// failure is logged.
bool RemoveAll(const std::string& previewFolder, const std::string& stem);
// Removes the previews of the drawings that are no longer in dataFolder (removed by another
// program). Reads folders: off the frame loop.
void Tidy(const std::string& previewFolder, const std::string& dataFolder);

}  // namespace plimsy::GalleryPreviews
