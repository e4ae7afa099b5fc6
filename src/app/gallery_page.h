// app/gallery_page.h: the gallery page built from designer data (assets/gallery.json) and the
// generated pictures, with its delete dialog (the "delete" dialog of assets/interface.json).
// Main thread only; build after the engine exists.
//
// BuildGalleryPage makes, as the last children of `parent` (a root canvas or a panel covering
// the screen), everything hidden until GalleryController::Show():
//   "Gallery" (stretched, always active: the GalleryController)
//     > "Gallery Page"              mainPanel: the soft background, and inside the safe area a
//                                   title and "Drawings", a vertical scroll view whose content
//                                   is the GalleryGrid of tiles
//     > "Gallery Back"              (the safe area) > "backFromMyCreationButton" (backButton)
//     > "Empty Gallery"             onEmptyGalleryPanel: the background, a friendly picture,
//                                   a few words, the pill "emptyGalleryNewPage" that starts a
//                                   fresh page, and "backFromEmptyMyCreation"
//   "deleteDialog"                  the delete dialog, in front of the page; its buttons are
//                                   "dialog:deleteDialog:0" (delete) and "dialog:deleteDialog:1"
//                                   (keep)
//   "cannotDeleteDialog"            the message for a drawing that could not be thrown away;
//                                   its button is "dialog:cannotDeleteDialog:0"
// A tile is "drawing:STEM" with its delete control "delete:STEM" (app/gallery_controller.h):
// a white rounded card with a soft shadow, the thumbnail inside its border, and the delete
// button on its top right corner. All names are what the interface trace prints.
//
// The designer data is checked as it is read: an unknown setting, a value out of range, a
// touch target under kMinTouchTarget, an unknown ease or a picture that does not exist is
// refused with an AssetError "gallery.json: <field>: <what is wrong>".
#pragma once

#include <memory>
#include <string>

#include "app/gallery_controller.h"
#include "interface/interface_builder.h"
#include "interface/interface_design.h"
#include "ui/tween.h"
#include "ui/ui.h"

namespace plimsy {

struct GalleryDesign {
  struct Page {
    // An opaque colour, the fastest fill there is; a picture stretched over the whole screen
    // (optional) costs the software renderer a full-screen resampling whenever the page opens.
    Color background{0.95f, 0.93f, 1, 1};
    PictureRef backgroundPicture;
    std::string title = "My drawings";
    int titleSize = 52;
    float topBar = 150;  // height of the strip with the back button and the title
    float margin = 24;
    PictureRef backButton;
    float backButtonSize = 120;
  } page;
  struct Grid {
    float tileWidth = 360;
    float spacing = 36;
    float padding = 28;
    float pictureInset = 14;
    int maxColumns = 8;
    float maxTileHeightShare = 0.62f;
    PanelDesign tile{{1, 1, 1, 1}, 30, {0.16f, 0.1f, 0.36f, 0.28f}, 18, {0, -7}};
    Color placeholderColor{0.95f, 0.94f, 1, 1};
    PictureRef placeholder;
    PictureRef deleteButton;
    float deleteButtonSize = 96;
    float riseFrom = 60;
    float riseDuration = 0.45f;
    float riseStagger = 0.04f;
    platform::Ease riseEase = platform::Ease::OutBack;
    float pictureFade = 0;
  } grid;
  struct Empty {
    PictureRef picture;
    Vector2 pictureSize{520, 440};
    std::string text = "No drawings yet!";
    int textSize = 54;
    PictureRef backButton;
    float bobHeight = 14;  // the picture floats up and down by this many units
    float bobDuration = 1.6f;
    // The pill under the words that starts a fresh page: its picture, words, colour, height
    // (a touch target) and width. No picture: no pill.
    PictureRef newPageButton;
    std::string newPageText = "Let's draw!";
    Color newPageColor{1.0f, 0.55f, 0.2f, 1};
    float newPageSize = 120;
    float newPageWidth = 400;
  } empty;
  std::string deleteDialog = "delete";  // the dialog of interface.json
  std::string cannotDeleteDialog = "cannotDelete";  // the same, for a delete that failed

  // Reads <assetsDir>/gallery.json; `pictures` finds the generated pictures by name.
  static GalleryDesign Load(const std::string& assetsDir, const TextureSource& pictures);
  // The same from text (tests); `displayName` names it in errors.
  static GalleryDesign Parse(std::string json, const std::string& displayName,
                             const TextureSource& pictures);
};

struct GalleryPage {
  GalleryController* gallery = nullptr;
  DialogController* deleteDialog = nullptr;
  DialogController* cannotDeleteDialog = nullptr;
  platform::ui::Button* backFromMyCreationButton = nullptr;
  platform::ui::Button* backFromEmptyMyCreation = nullptr;
  platform::ui::Button* emptyGalleryNewPage = nullptr;  // null without its picture
};

// `builder` supplies the dialog, the picture buttons and the templates' hiding place; its
// design must hold the dialogs GalleryDesign::deleteDialog and cannotDeleteDialog name
// (std::out_of_range if not).
GalleryPage BuildGalleryPage(platform::GameObject* parent, InterfaceBuilder& builder,
                             const GalleryDesign& design);

}  // namespace plimsy
