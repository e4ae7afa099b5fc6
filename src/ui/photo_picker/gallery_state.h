// What the gallery service and its picker panel share (inside the platform only).
// Main thread only, except the job results, which the worker threads fill.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "ui/photo_picker.h"
#include "ui/photo_picker/picture_workers.h"
#include "ui/ui.h"

namespace plimsy::platform {

class PickerPanel;

// Which picture formats a picker shows, from its MIME filter.
struct PictureFilter {
  bool png = true;
  bool jpeg = true;
  static PictureFilter FromMime(std::string_view mime);
  bool Accepts(PictureFormat f) const {
    return (f == PictureFormat::Png && png) || (f == PictureFormat::Jpeg && jpeg);
  }
};

struct Gallery::State {
  Engine* engine = nullptr;
  Ref<PickerPanel> panel;
  PickCompletion completion;
  PictureFilter filter;

  // A dropped file being checked on a worker.
  struct DropCheck {
    std::string path;
    std::atomic<bool> done{false};
    PictureFormat format = PictureFormat::None;
  };
  std::vector<std::shared_ptr<DropCheck>> drops;
  // Picks refused because one was open; answered with nothing in the next frame.
  std::vector<PickCompletion> refused;
  // Every job posted for this engine, cancelled when it shuts down.
  std::vector<PictureWorkers::CancelFlag> jobs;

  bool escapePressed = false;
  uint64_t poller = 0;
  uint64_t dropListener = 0;
  uint64_t keyListener = 0;

  PictureWorkers::CancelFlag Post(PictureWorkers::Lane lane, PictureWorkers::Job job);
  // A flag for a job of this engine's (in `jobs`), for work awaited as a task.
  PictureWorkers::CancelFlag NewJobFlag();
  // Closes the panel and answers the open pick (once).
  void Finish(std::optional<std::string> path);
  // Step 4: dropped files checked, refused picks answered.
  void Poll();
};

// The picker's panel: a component on the root canvas it builds. See ui/photo_picker.h.
class PickerPanel : public Component {
 public:
  PLIMSY_COMPONENT(PickerPanel)
  PickerPanel() = default;
  PickerPanel(const PickerPanel&);

  // Builds the panel on a new root canvas and starts listing `folder`.
  static PickerPanel* Open(std::weak_ptr<Gallery::State> gallery, const std::string& title,
                           const std::string& folder, PictureFilter filter);
  // Hides the panel at once and destroys it (at the end of the frame's step 5 or 7).
  void Close();

  size_t PictureCount() const { return entries_.size(); }
  bool ListingFinished() const { return listingFinished_; }
  // The scroll view of the grid (tests scroll it as a finger or the wheel would).
  ui::ScrollRect* Scroll() const { return scroll_.Get(); }

 protected:
  void Update() override;
  void OnDestroy() override;

 private:
  struct Listing {
    std::mutex mutex;
    std::vector<PictureEntry> found;
    bool finished = false;
  };
  struct ThumbJob {
    std::atomic<bool> done{false};
    std::optional<Image> image;
  };
  struct Thumb {
    std::shared_ptr<ThumbJob> job;
    PictureWorkers::CancelFlag cancel;
    std::shared_ptr<Texture> texture;
    bool failed = false;
    uint64_t lastUse = 0;
  };
  struct Tile {
    size_t index = 0;  // in entries_
    Ref<GameObject> object;
    Ref<ui::Image> picture;
    Ref<ui::Button> button;
    bool broken = false;
  };

  void Build(const std::string& title);
  void Refresh();  // one frame's work: listing, layout, tiles, thumbnails
  void TakeListing();
  void Layout(Vector2 card);
  void SizeContent();
  void ShowTiles();
  Tile MakeTile(size_t index);
  void RequestThumbnails();
  void TakeThumbnails();
  void RefreshTiles();
  void TrimThumbnails();
  void Pick(const std::string& path);

  std::weak_ptr<Gallery::State> gallery_;
  std::string folder_;
  PictureFilter filter_;
  std::shared_ptr<Listing> listing_;
  PictureWorkers::CancelFlag listingCancel_;
  bool listingFinished_ = false;
  std::vector<PictureEntry> entries_;
  std::unordered_map<std::string, Thumb> thumbs_;
  uint64_t useClock_ = 0;
  std::vector<Tile> tiles_;  // the rows in and near the view, by index
  size_t firstShown_ = 0, endShown_ = 0;
  size_t sizedFor_ = 0;  // pictures the content's height was last set for

  // Layout (card units).
  Vector2 cardSize_{};
  int columns_ = 1;
  float tileSize_ = 200;
  float gridLeft_ = 0;  // in the content, to the first column
  float viewHeight_ = 0;
  int thumbnailPixels_ = 0;

  Ref<GameObject> card_, cancel_, pictures_, empty_;
  Ref<ui::RectTransform> content_;
  Ref<ui::ScrollRect> scroll_;
  Ref<ui::Text> title_, hint_, emptyText_;
  Ref<ui::Graphic> emptyIcon_;
};

}  // namespace plimsy::platform
