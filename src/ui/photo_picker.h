// ui/photo_picker.h: the device's picture gallery on the desktop: the read permission, an
// image picker showing the pictures of the user's pictures folder, pictures dropped on the
// window, and loading a picked picture off the frame loop.
// Main thread only (the picture worker threads are internal). Backends:
//   [x] sdl (the picker panel drawn by the UI; SDL_DROPFILE on the window picks a file)
//   [x] headless (the same panel; tests drop files with DropFile and press its controls)
//
// Permission. The desktop asks nobody: the answer is always Granted.
//
// The picker is an in-app panel over everything else (a root canvas with sortingOrder
// kPickerSortingOrder): a dimmed backdrop that swallows presses, a card with the title, a
// scrolling grid of square thumbnails of the pictures, newest first (a finger drags it, the mouse
// wheel turns it), and a round cancel control. Only the rows in and next to the view have tiles.
// Its objects are named for automated journeys: each thumbnail "picker:" + the file's name, the
// cancel control "pickerCancel", the scroll view "pickerPictures".
//
// Pictures are PNG and JPEG files recognised by their first bytes (their names do not matter),
// directly in PicturesFolder(). Listing, thumbnails and loading run on worker threads and reach
// the main thread through the frame loop, so no file work ever blocks a frame:
//   - the listing looks at no more than kMaxExaminedEntries entries of a folder and shows the
//     newest kMaxPickerPictures pictures, which arrive in batches while it runs;
//   - thumbnails are made for the rows in view (newest requests first), one decode at a time per
//     worker, and forgotten again a few screens away; a picture whose thumbnail cannot be made
//     (damaged, only claiming to be a picture, unreadable, larger than kMaxPickerPixels) shows a
//     quiet placeholder and cannot be picked;
//   - the picture's size is read from its header before it is decoded.
//
// Completion. Every PickImage gets exactly one answer, on the main thread: the picked file's full
// path, or nothing (the cancel control, Escape, CancelPicker). A picked thumbnail or a dropped
// picture closes the panel first and then answers. Escape closes it in step 4, so key handlers
// of the same frame still see IsPickerOpen() and can leave the key to the picker. At engine
// shutdown an open picker is dropped without an answer (nobody is left to hear it).
//
// Dropping. A file dropped on the window (SDL_DROPFILE) while the picker is open is checked on a
// worker (a regular file with a PNG or JPEG signature) and picked at once; anything else is
// ignored with one info line and the picker stays. A picture dropped while no picker is open is
// offered to onPictureDropped. Drops are heard from the moment the service exists, so an
// application that wants them calls Gallery::Of(engine) at start-up.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.h"
#include "util/event.h"
#include "platform/images.h"
#include "platform/tasks.h"

namespace plimsy::platform {

enum class GalleryPermission { Denied, Granted, ShouldAsk };
enum class GalleryMediaType { Image, Video, ImageAndVideo };

// ---- The pictures folder --------------------------------------------------------------------

// The folder the picker shows, the first of:
//   1. the override below (tests, command-line tools), when not empty;
//   2. $PLIMSY_PICTURES_DIR, when it is an absolute path;
//   3. XDG_PICTURES_DIR from $XDG_CONFIG_HOME/user-dirs.dirs (else ~/.config/user-dirs.dirs),
//      "$HOME/..." or absolute, unless it names the home folder itself (xdg-user-dirs' way of
//      switching a folder off);
//   4. $HOME/Pictures.
// The folder is not created; a missing one simply holds no pictures.
std::string PicturesFolder();
void SetPicturesFolderOverride(std::string path);

// The folder movies are made in, found the same way: the override below, $PLIMSY_VIDEOS_DIR,
// XDG_VIDEOS_DIR from user-dirs.dirs, $HOME/Videos. Not created here either: the code that
// writes there makes it.
std::string VideosFolder();
void SetVideosFolderOverride(std::string path);

// The value of `key` (XDG_PICTURES_DIR, XDG_VIDEOS_DIR, ...) in the text of a user-dirs.dirs
// file, with "$HOME" replaced by `home`; empty when the file does not set it, sets it to the
// home folder, or sets it to a path that is neither absolute nor under $HOME.
std::string UserFolderFromUserDirs(std::string_view text, std::string_view key,
                                   const std::string& home);
// UserFolderFromUserDirs(text, "XDG_PICTURES_DIR", home).
std::string PicturesFolderFromUserDirs(std::string_view text, const std::string& home);

// ---- Recognising and listing pictures -------------------------------------------------------

enum class PictureFormat { None, Png, Jpeg };
// The format by the first bytes of a file (8 are enough).
PictureFormat SniffPictureFormat(std::span<const uint8_t> head);
// Reads the first bytes of a regular file (never blocking on a pipe or device) and sniffs them;
// None for anything that cannot be read. Any thread.
PictureFormat SniffPictureFile(const std::string& path);

inline constexpr size_t kMaxExaminedEntries = 20000;
inline constexpr size_t kMaxPickerPictures = 1000;
// Largest picture (width x height) the picker decodes for a thumbnail.
inline constexpr uint64_t kMaxPickerPixels = 64ull << 20;

struct PictureEntry {
  std::string path;  // folder joined with name
  std::string name;
  PictureFormat format = PictureFormat::None;
  int64_t modifiedNanoseconds = 0;  // since the epoch
};

// The pictures directly in `folder` (regular files with a PNG or JPEG signature, links to them
// included), newest modification first, equal times by name; at most `limit`, out of at most
// kMaxExaminedEntries entries. A missing or unreadable folder gives none. Any thread; nothing is
// logged. `cancelled`, when given and set, stops it early; `found`, when given, sees each picture
// as soon as it is recognised, in the final order.
std::vector<PictureEntry> ListPictures(const std::string& folder, size_t limit = kMaxPickerPictures,
                                       const std::atomic<bool>* cancelled = nullptr,
                                       const std::function<void(const PictureEntry&)>& found = {});

// Reads and decodes a picture file: at most kMaxImageFileBytes, and at most maxPixels (width x
// height by its header, checked before anything is decoded); pictures above 16 megapixels are
// decoded one at a time across all threads. Any thread; nothing is logged.
std::optional<Image> DecodePictureFile(const std::string& path, uint64_t maxPixels,
                                       std::string* error = nullptr);

// A thumbnail of the picture file: the centre square of the picture (the longer side cropped),
// size x size pixels, area-filtered, with its corners rounded to cornerRadius pixels (anti-
// aliased, transparent outside). Refuses files above kMaxImageFileBytes, pictures above
// kMaxPickerPixels (by their header, before decoding) and everything DecodeImage refuses.
// Any thread.
std::optional<Image> MakePictureThumbnail(const std::string& path, int size, float cornerRadius,
                                          std::string* error = nullptr);

// ---- The gallery service --------------------------------------------------------------------

inline constexpr int kPickerSortingOrder = 30000;

class Gallery {
 public:
  explicit Gallery(Engine& engine);
  ~Gallery();
  Gallery(const Gallery&) = delete;
  Gallery& operator=(const Gallery&) = delete;

  static Gallery& Of(Engine& engine) { return engine.Service<Gallery>(); }

  // Read permission for the media type: Granted on the desktop.
  GalleryPermission CheckPermission(GalleryMediaType type) const;
  // Asks the user when CheckPermission said ShouldAsk; completes with the answer.
  Task<GalleryPermission> RequestPermissionAsync(GalleryMediaType type);

  // Opens the picker with `title` over the screen, showing pictures matching `mimeFilter`
  // ("image/*", "image/png", "image/jpeg"; others show all pictures), and returns at once.
  // `completion` runs once, later, on the main thread (see the top of this header). While a
  // picker is open, another call is answered with nothing in the next frame and the open
  // picker stays.
  using PickCompletion = std::function<void(std::optional<std::string> path)>;
  void PickImage(std::string title, std::string mimeFilter, PickCompletion completion);
  bool IsPickerOpen() const;
  // Closes the picker as its cancel control does: the completion gets nothing.
  void CancelPicker();

  // A file dropped on the window (the SDL backend calls this for SDL_DROPFILE; tests call it).
  void DropFile(std::string path);
  // A picture dropped while no picker was open (its full path).
  Event<std::string> onPictureDropped;

  // Loads a picture file on a worker thread, scaled down (keeping its shape, area filter) so
  // that its longer side is at most maxSize (0: its own size), like LoadImageFile. The task
  // resumes on the main thread in step 4 of the frame after the load finished. Empty, with one
  // warning and `error` (if given, alive until then) filled, when it cannot be loaded.
  Task<std::optional<Image>> LoadImageAsync(std::string path, int maxSize,
                                            std::string* error = nullptr);

  struct State;  // shared with the panel and the workers' answers

 private:
  std::shared_ptr<State> state_;
};

}  // namespace plimsy::platform
