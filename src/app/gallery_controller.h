// app/gallery_controller.h: the gallery of saved drawings: one DrawingItem tile per thumbnail
// in the data folder, newest drawing first, each opening its drawing when tapped and asking
// (the delete dialog) before its delete control throws it away; the empty-gallery panel when
// there is none. Main thread only.
//
// GalleryController is a selectable item list (interface/selectable_items.h) of thumbnail paths
// with DrawingItem tiles. Its scene settings: mainPanel (the gallery page), backButton (its back
// control, whose handler belongs to the application), onEmptyGalleryPanel, and
// deleteDialogController (index 1 keeps the drawing, any other button deletes it).
//   Show()   empty panel hidden, page shown, the list rebuilt (the earlier tiles destroyed),
//            the empty panel shown if nothing is listed, the back control shown, scrolled to
//            the top;
//   Hide()   empty panel, page and back control hidden (the tiles stay until the next Show).
//   Reload() the list read again where the child is (another program may have changed the
//            folder): the tiles rebuilt as Show() does, the scroll position kept, no rising;
//            nothing while the gallery is hidden.
//   DeleteDrawingItem(item), fire-and-forget: the dialog, showing the tile's picture as what
//            it is about (DialogController::ShowSubject); unless it answers 1 (or nothing: a
//            dialog destroyed while open), the thumbnail, then (only when the thumbnail is gone)
//            the drawing file (folder of the thumbnail / stem + ".json") are deleted; a file
//            already gone stops nothing; the tile is removed and destroyed; with no tile left,
//            the empty panel shows. A file that could not be removed is never passed over in
//            silence: one warning names it, cannotDeleteDialogController tells the child, and
//            the list is read again (Reload), so the gallery shows what is really there.
// Selecting a tile raises onItemSelected(item) (the list's event); the application opens
// item->DrawingFileName() from there.
//
// The list (GetDataSourceList) is DrawingFiles::ListDrawingEntries of `folder`: every drawing
// file and every thumbnail named as drawings are named, no other picture (a drawing file whose
// thumbnail is missing is listed under the thumbnail path it will have), in the order the
// drawings were first made.
// Tiles get their pictures off the frame loop (app/gallery_pictures.h): Show() builds the
// tiles within the frame with their placeholders, and the tiles near the viewport (see
// app/gallery_grid.h) ask for their pictures: a thumbnail is decoded on a worker and faded in
// when it arrives (from step 3 of the next frames, platform/engine.h); a missing thumbnail, and
// an unreadable one whose drawing file exists, is drawn from the drawing file on a worker and
// written beside it (at most once per run: a drawing that cannot be drawn keeps the quiet
// placeholder). A tile far from the viewport gives its picture back. A damaged or foreign PNG
// keeps the placeholder; its tile opens and deletes like any other.
//
// Tiles as sharp as the screen: a tile whose picture is larger on screen than the 100 x 100
// thumbnail (with sharpPictures) asks for the drawing's preview at its own size in pixels
// (GalleryPreviews::PathFor, kept in previewFolder, outside the data folder): a kept one is
// decoded instead of the thumbnail; without one the thumbnail shows first and the preview is
// drawn from the drawing file on the drawing worker, kept, and put in the thumbnail's place when
// it arrives (at most once per run for a drawing that cannot be drawn, with one warning).
// Deleting a drawing removes its previews; Show() has those of drawings gone otherwise removed
// on the reading worker.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/gallery_grid.h"
#include "app/gallery_pictures.h"
#include "interface/dialog_controller.h"
#include "interface/selectable_items.h"
#include "util/event.h"
#include "platform/tasks.h"
#include "platform/texture.h"
#include "ui/tween.h"
#include "ui/ui.h"

namespace plimsy {

// One tile of the gallery: the thumbnail of a drawing with its delete control.
class DrawingItem : public SelectableItem<std::string> {
 public:
  PLIMSY_COMPONENT(DrawingItem)
  DrawingItem() = default;
  DrawingItem(const DrawingItem& other);

  // Shows the thumbnail, stretched over the element (aspect preservation off).
  platform::Ref<platform::ui::Image> drawingImage;
  // Raised when the delete control is pressed.
  platform::Event<> OnDeleteRequest;
  // The delete control (its click calls OnDelete), what shows while there is no picture, and
  // the card that holds them (it rises into place when the gallery opens).
  platform::Ref<platform::ui::Button> deleteButton;
  platform::Ref<platform::GameObject> placeholder;
  platform::Ref<platform::ui::RectTransform> card;
  // Whether Initialize reads and decodes the thumbnail itself, at once (a tile on its own);
  // the gallery turns it off and hands pictures over as they are ready.
  bool loadPictureOnInitialize = true;

  // The full path of the thumbnail this tile shows.
  const std::string& DrawingFileName() const { return drawingFileName_; }
  // The thumbnail's file name without ".png": the drawing's stem.
  std::string Stem() const;

  // The item's own initialisation, then: the path kept, the tile named "drawing:STEM" and its
  // delete control "delete:STEM" (the names the interface trace prints), the delete control
  // wired to OnDelete, and (with loadPictureOnInitialize) the thumbnail read and shown.
  void Initialize(const std::string& initializeParameter) override;
  void OnDelete();

  // Shows a picture (null: the placeholder). `fade` seconds fade it in.
  void ShowPicture(std::shared_ptr<platform::Texture> picture, float fade = 0);
  bool HasPicture() const { return picture_ != nullptr; }
  const std::shared_ptr<platform::Texture>& Picture() const { return picture_; }

  // The gallery's bookkeeping of this tile's picture.
  enum class PictureState { None, Loading, Shown, Unreadable };
  PictureState pictureState = PictureState::None;

 private:
  std::string drawingFileName_;
  std::shared_ptr<platform::Texture> picture_;
};

class GalleryController : public SelectableItemsListController<std::string, DrawingItem> {
 public:
  PLIMSY_COMPONENT(GalleryController)
  GalleryController();
  GalleryController(const GalleryController& other);
  ~GalleryController() override;

  platform::Ref<platform::GameObject> mainPanel;
  platform::Ref<platform::GameObject> backButton;
  platform::Ref<platform::GameObject> onEmptyGalleryPanel;
  platform::Ref<DialogController> deleteDialogController;
  // The friendly message for a drawing that could not be thrown away (optional).
  platform::Ref<DialogController> cannotDeleteDialogController;
  // Beyond those: the scroll view Show() scrolls back to the top and the grid of its content.
  platform::Ref<platform::ui::ScrollRect> scrollView;
  platform::Ref<GalleryGrid> grid;
  // The folder listed; empty means the data folder (platform/files.h).
  std::string folder;
  // Previews at the tiles' own size (see the top of this header), kept in previewFolder (empty:
  // GalleryPreviews::FolderFor of the folder listed).
  bool sharpPictures = true;
  std::string previewFolder;
  // The cards of the first screen rise into place, one after the other, from riseFrom units
  // below (their size stays, so the renderer keeps drawing them the fast way); pictures fade in
  // over pictureFade seconds (0: at once).
  float riseFrom = 60;
  float riseDuration = 0.45f;
  float riseStagger = 0.04f;
  platform::Ease riseEase = platform::Ease::OutBack;
  float pictureFade = 0;
  // Pictures handed to tiles in one frame at most: each new picture costs the renderer a
  // resampling the first time it is drawn at its size, so a screenful arrives over a few frames
  // instead of in one long one.
  int picturesPerFrame = 2;

  void Show();
  void Reload();
  void Hide();
  bool IsShown() const;
  // Fire-and-forget (see the top of this header).
  void DeleteDrawingItem(DrawingItem* drawingItem);
  // The same, awaitable (tests; the gallery's own handler starts it).
  platform::Task<void> DeleteDrawingItemAsync(platform::Ref<DrawingItem> drawingItem);

  std::vector<std::string> GetDataSourceList() override;
  // The list's standard initialisation, then the tile's delete request routed to
  // DeleteDrawingItem (every earlier listener removed).
  void OnInitializeItem(DrawingItem* selectableItemInstance, const std::string& data) override;

  // The tile showing `thumbnail`, or null.
  DrawingItem* ItemFor(const std::string& thumbnail) const;
  // Pictures asked for and not yet handed over (tests, benchmarks).
  size_t PicturesPending() const { return loader_->Pending() + ready_.size(); }
  // The folder Show() lists, and the one its previews are kept in.
  std::string Folder() const;
  std::string PreviewFolder() const;

 protected:
  void Update() override;

 private:
  mutable std::string previewFolderOf_, previewFolderFor_;  // PreviewFolder's last answer
  void RefreshPictures();
  void RequestPicture(DrawingItem& item);
  // True when it gave a tile its picture.
  bool Receive(ThumbnailResult& result);
  void DrawMissing(DrawingItem& item, const std::string& drawing);
  // The preview the tile wants, if it gains from one.
  std::optional<PreviewRequest> PreviewFor(const DrawingItem& item) const;
  void DrawPreview(DrawingItem& item);
  void RiseFirstScreen();

  std::unique_ptr<ThumbnailLoader> loader_;
  std::deque<ThumbnailResult> ready_;  // finished, waiting for their frame
  std::unordered_map<std::string, platform::Ref<DrawingItem>> itemsByPath_;
  // Thumbnail path -> drawing path, for the listed drawings whose thumbnail is missing.
  std::unordered_map<std::string, std::string> missing_;
  uint64_t seenActiveVersion_ = 0;
  bool deleting_ = false;
};

}  // namespace plimsy
