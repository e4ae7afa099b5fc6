// app/flows/open_flow.h: bringing a drawing back onto the board: one the gallery shows, any
// drawing file (the command line's), and at start the drawing a crash or a kill left unsaved.
// Main thread only.
//
//   FromGalleryAsync: the item's drawing (its thumbnail's stem + ".json" in the data folder);
//     still on the gallery afterwards (it did not open) the list is read again, as another
//     program may have changed the folder.
//   PathAsync: any drawing file; one in the data folder becomes the current drawing (its stem),
//     one from elsewhere a new drawing that its first save names.
//   RecoverAsync: the recovery file's page (app/recovery.h) back in the drawing screen, still
//     unsaved, under the stem it had; one that cannot be re-created is set aside as
//     ".damaged" and the page stays a new drawing.
//
// Guarantees:
//   - unsaved strokes are asked about before anything replaces them (askIfDirty), and a
//     cancelled or failed save leaves the page as it is;
//   - the stem becomes current at the moment the drawing replaces the page, never before: a
//     drawing that cannot be read leaves the page and its stem as they were, and one that
//     cleared the page before failing leaves a new drawing (no stem);
//   - a drawing whose file is gone (looked at before and after the question) is never
//     resurrected: the child is told (cannotOpenMessage) and no later save writes a new
//     drawing under the old name;
//   - the recovery starts watching the page only once RecoverAsync is through, whatever it
//     found; the recovered page owns its recovery file (Adopt), which goes once the page is saved
//     or thrown away.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/flows/flow_support.h"
#include "app/gallery_controller.h"
#include "app/recovery.h"
#include "board/drawing_scene.h"
#include "interface/dialog_controller.h"
#include "interface/loader_controller.h"
#include "platform/engine.h"
#include "platform/tasks.h"

namespace plimsy {

struct OpenParts {
  // The current drawing's stem, shared with the controller; empty: never saved.
  std::string& stem;
  // Set once a drawing replaced the page.
  bool& newPageWasCreated;
  // Opening and re-creating drawings all or nothing; it outlives the flow.
  DrawingScene* scene = nullptr;
  platform::Ref<LoaderController> loader;
  platform::Ref<DialogController> cannotOpenMessage;  // one button that closes it
  platform::Ref<GalleryController> gallery;
  platform::Ref<DrawingRecovery> recovery;
  // The unsaved-strokes question: true to go on.
  std::function<platform::Task<bool>()> askIfDirty;
  // The drawing screen, shown when a drawing replaced the page.
  std::function<void()> showPage;
  FilePlaces places;
};

class OpenFlow {
 public:
  explicit OpenFlow(OpenParts parts) : p_(std::move(parts)) {}

  platform::Task<void> FromGalleryAsync(DrawingItem* item);
  // `thumbnail` is a thumbnail's full path; its drawing is the data folder's stem + ".json".
  platform::Task<void> ThumbnailsDrawingAsync(std::string thumbnail);
  platform::Task<void> PathAsync(std::string drawingJson);
  platform::Task<void> RecoverAsync();
  // Without a recovery at start (a drawing named on the command line comes first): the page is
  // watched from now on.
  void WatchFromNowOn();

  std::weak_ptr<const void> Liveness() const { return life_.Weak(); }

 private:
  platform::Task<void> OpenAsync(std::string jsonPath, std::string stem);
  platform::Task<void> TellAsync();
  // The page now holds the drawing of `stem`.
  void Replaced(const std::string& stem);

  OpenParts p_;
  platform::LifeToken life_;
};

}  // namespace plimsy
