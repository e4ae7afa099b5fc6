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
// The page's fixed parts and the tile's look are elements built by the ElementBuilder
// (interface/element_builder.h); the code finds the controls by name (a table in
// gallery_page.cpp) and adds the scroll view, the grid and the controllers. The tile is built
// once as a template, which the gallery copies for every drawing.
// The designer data is checked as it is read: an unknown setting, a value out of range, a
// touch target under kMinTouchTarget, an unknown ease, a picture that does not exist or a
// missing element the code needs is refused with an AssetError
// "gallery.json: <field>: <what is wrong>".
#pragma once

#include <memory>
#include <string>

#include "app/gallery_controller.h"
#include "interface/element_design.h"
#include "interface/interface_builder.h"
#include "interface/interface_design.h"
#include "ui/tween.h"
#include "ui/ui.h"

namespace plimsy {

struct GalleryDesign {
  // The grid's layout and how the first screen of tiles rises into place.
  struct Grid {
    float tileWidth = 360;
    float spacing = 36;
    float padding = 28;
    float pictureInset = 14;
    int maxColumns = 8;
    float maxTileHeightShare = 0.62f;
    float riseFrom = 60;
    float riseDuration = 0.45f;
    float riseStagger = 0.04f;
    platform::Ease riseEase = platform::Ease::OutBack;
    float pictureFade = 0;
  } grid;
  // The fixed parts, elements as interface/element_design.h reads them: the page (its
  // "Drawings" is the place of the scroll view of tiles), the page's back control
  // ("backFromMyCreationButton"), the empty gallery (its "Picture" bobs, its
  // "emptyGalleryNewPage" pill is optional, its back control is "backFromEmptyMyCreation"), and
  // the look of one tile ("Card" > "Placeholder", "Picture" (a slot), "Delete").
  ElementDesign page, back, empty, tile;
  // The empty gallery's picture floats up and down by `height` units over `duration` seconds.
  struct Bob {
    float height = 14;
    float duration = 1.6f;
  } emptyBob;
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
