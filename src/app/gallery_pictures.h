// app/gallery_pictures.h: the gallery's pictures, read and drawn off the frame loop.
//
// ThumbnailLoader (main thread only) takes requests from the gallery and hands their results
// back, on the main thread, from TakeResults() (the gallery calls it once a frame, in step 3):
//   Decode(thumbnail)          reads and decodes a thumbnail file (DecodeThumbnailFile);
//   Draw(drawing, thumbnail)   draws a missing or unreadable thumbnail from its drawing file
//                              (DrawingFiles::DrawThumbnail, which writes it beside the drawing);
//   Decode(thumbnail, preview) reads the drawing's kept preview at the tile's size instead when
//                              it is there (GalleryPreviews::PathFor), else the thumbnail;
//   DrawPreview(thumbnail, p)  draws that preview from the drawing file and keeps it
//                              (GalleryPreviews::Draw), for a tile that shows the thumbnail;
//   Tidy(previews, folder)     removes the previews of drawings that are gone.
// The work runs on two process-wide worker threads (two pools of platform/worker_lanes.h), one for
// reading (decodes, tidying) and one for drawing, so a drawing being drawn (a few tenths of a
// second) never holds up the thumbnails being decoded (a tenth of a millisecond each).
// A request for a path that is already waiting or running is not made
// twice. Cancelling drops a request that has not started and throws its result away if it has.
// Destroying the loader cancels everything it asked for; work already running finishes on its
// thread and its result is dropped.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/images.h"

namespace plimsy {

// Thumbnail files larger than this are not read: a thumbnail we write is a few tens of KB.
inline constexpr uint64_t kMaxThumbnailFileBytes = 8ull << 20;
// Pictures with a side longer than this are not decoded (a foreign picture in the folder).
inline constexpr int kMaxThumbnailDecodeSide = 4096;
// A decoded picture larger than this on its longer side is reduced to it: a tile never shows
// more, and thousands of tiles must not hold full-size pictures.
inline constexpr int kMaxTilePictureSide = 256;

// A preview (GalleryPreviews::Draw) is never larger than this on its longer side.
inline constexpr int kMaxPreviewSide = 1024;

// Reads and decodes a thumbnail file, reduced to maxSide (keeping its aspect). Any thread.
// Empty, with `error` set, for a missing, oversized, damaged or foreign file.
std::optional<platform::Image> DecodeThumbnailFile(const std::string& path,
                                                   std::string* error = nullptr,
                                                   int maxSide = kMaxTilePictureSide);

// The preview a tile wants: of this drawing file, kept in that folder, at its picture's size
// in pixels.
struct PreviewRequest {
  std::string drawing;
  std::string folder;  // GalleryPreviews::FolderFor of the drawing's folder
  int width = 0, height = 0;
};

struct ThumbnailResult {
  enum class Kind { Decoded, Drawn, Preview };
  Kind kind = Kind::Decoded;
  std::string thumbnail;                   // the thumbnail's path, as requested
  std::string drawing;                     // Drawn, Preview: the drawing file's path
  std::optional<platform::Image> picture;  // empty when it failed
  std::string error;                       // why it failed
  // Decoded with a preview request: whether the picture is the kept preview (else it is the
  // thumbnail) and the path a preview of the drawing as it is now has (empty: none can be
  // kept, the drawing file is not there). Preview: the path it was written to.
  bool sharp = false;
  std::string preview;
  // False for a drawn thumbnail whose request was cancelled: the file was written all the
  // same (or not), and nobody waits for the picture. Unwanted decodes are never handed back.
  bool wanted = true;
};

class ThumbnailLoader {
 public:
  ThumbnailLoader();
  ~ThumbnailLoader();
  ThumbnailLoader(const ThumbnailLoader&) = delete;
  ThumbnailLoader& operator=(const ThumbnailLoader&) = delete;

  void Decode(const std::string& thumbnail, std::optional<PreviewRequest> preview = {});
  // The drawing is re-created at width x height (the screen's shape) before it is reduced.
  void Draw(const std::string& drawing, const std::string& thumbnail, int width, int height);
  // `preview.folder` must not be empty.
  void DrawPreview(const std::string& thumbnail, const PreviewRequest& preview);
  // Fire-and-forget, on the reading worker.
  void Tidy(const std::string& previewFolder, const std::string& dataFolder);
  // Cancels every kind of request for this thumbnail.
  void Cancel(const std::string& thumbnail);
  void CancelAll();
  bool IsDecoding(const std::string& thumbnail) const;
  bool IsDrawing(const std::string& thumbnail) const;
  bool IsDrawingPreview(const std::string& thumbnail) const;
  // Requests made and not yet handed back.
  size_t Pending() const { return decodes_.size() + draws_.size() + previews_.size(); }

  // The results finished since the last call, in the order they finished: every wanted one,
  // and the unwanted drawn ones (thumbnails and previews).
  std::vector<ThumbnailResult> TakeResults();

 private:
  struct Inbox;
  using Flag = std::shared_ptr<std::atomic<bool>>;
  std::shared_ptr<Inbox> inbox_;
  std::map<std::string, Flag> decodes_, draws_, previews_;  // by thumbnail path

  // Draw and DrawPreview: posts `result` (its kind, thumbnail and drawing set) to the draw
  // worker, once for its thumbnail in `requests`. There `locate` (if any) completes it, then
  // `draw` makes its picture unless the request was cancelled meanwhile; it is handed back
  // even when cancelled.
  void PostDraw(std::map<std::string, Flag>& requests, ThumbnailResult result,
                std::function<void(ThumbnailResult&)> locate,
                std::function<platform::Image(const ThumbnailResult&)> draw);
};

// Waits (blocking, at most `seconds`) until no job of any loader is waiting or running on the
// gallery's workers. For tests and benchmarks; true when they went idle.
bool WaitForGalleryWorkers(double seconds);

}  // namespace plimsy
