// interface/interface_builder.h: builds the shell's building blocks as scene objects from the
// designer data (interface/interface_design.h): dialogs, the loader, the brushes panel and the
// colour palette, each wired and ready to use, and round picture buttons for everything else,
// all made of the element words (ui/ui_elements.h). The screens of the application put these
// where they belong; the designer-data screens are made by interface/element_builder.h.
// Main thread only; build after the engine exists.
//
// What each builds, under `parent` (a canvas or a panel that covers the screen):
//   Dialog       "<name> Dialog" (stretched, DialogController) > "Panel" (centred, rounded,
//                popping in) > picture badge on its top edge, text, a row of buttons in result
//                order. Its blocking layer's template lies under Templates().
//   Loader       "Loader" (stretched, LoaderController) > blocking layer, "Overlay" (stretched)
//                > background picture, "Card" (spinner and progress bar).
//   BrushesPanel "Brushes Panel" along the bottom edge (BrushesPanelController, a horizontal
//                ScrollRect) > "Viewport" (clipped) > "Content" (a row of brush buttons, built
//                at the first opening: each a tile with the brush's icon and, behind the tile,
//                the "Selected" plate of the brush in use); and the edge hints
//                "brushesMoreLeft" and "brushesMoreRight" (a round arrow on each end of the
//                panel, beside the row, with a fade into the panel's colour over the row's
//                edge). Inactive: activating it opens it.
//   KeepFlight   "Keep Flight" (stretched, KeepFlight) > "Card" (a white rounded card with a
//                soft shadow, hidden until a flight) > "Snapshot".
//   Palette      "Palette" along the right edge (ColorsPaletteController, Animated) > the
//                preview of the current colour, "Swatches" (a vertical ScrollRect, clipped) >
//                "Content" (a grid of swatches); and its show button beside it.
// Element names are stable: tests and the interface trace find widgets by them.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "brushes/brush_catalog.h"
#include "brushes/brush_drawer_factory.h"
#include "interface/brushes_panel_controller.h"
#include "interface/colors_palette_controller.h"
#include "interface/dialog_controller.h"
#include "interface/interface_design.h"
#include "interface/keep_flight.h"
#include "interface/loader_controller.h"
#include "render/sprites.h"
#include "ui/ui.h"

namespace plimsy {

// Makes the shorter side of the screen 800 canvas units (the 1280 x 800 reference on its
// side or upright), so touch targets keep their size in both orientations.
void FitCanvasToScreen(platform::ui::Canvas& canvas, int width, int height);

// Names every button of `dialog` for the trace: dialog:<traceName>:<index>.
void NameDialogButtons(DialogController* dialog, const std::string& traceName);

class InterfaceBuilder {
 public:
  InterfaceBuilder(const InterfaceDesign& design, TextureSource pictures);

  const InterfaceDesign& design() const { return design_; }

  // An inactive root object under which templates are kept out of sight.
  platform::GameObject* Templates();
  // The whole picture as a sprite (one per picture, shared).
  std::shared_ptr<platform::Sprite> SpriteOf(const PictureRef& picture);

  // A square button showing a picture, `size` units wide, centred in `parent`.
  platform::ui::Button* PictureButton(platform::GameObject* parent, std::string name,
                                      const PictureRef& picture, float size);
  // A text in the design's colour, bold, centred and wrapped, on `element`.
  platform::ui::Text* Label(platform::GameObject* element, std::string text, int fontSize);

  DialogController* Dialog(platform::GameObject* parent, const std::string& dialogName);
  LoaderController* Loader(platform::GameObject* parent);
  // Along the bottom of `parent`; with a `palette` (a sibling made by Palette), the palette's
  // width is left free at the right end while the palette reaches down beside the panel.
  BrushesPanelController* BrushesPanel(platform::GameObject* parent, BrushDrawerFactory* factory,
                                       platform::GameObject* palette = nullptr);
  // The width the palette takes at the right edge, its margin included.
  float PaletteWidth() const;
  // The palette and its show button (palette->showBtn), both under `parent`.
  ColorsPaletteController* Palette(platform::GameObject* parent);
  // The keep moment's flying card, over all of `parent`, taking no touches.
  KeepFlight* KeepFlightLayer(platform::GameObject* parent);

 private:
  const InterfaceDesign& design_;
  TextureSource pictures_;
  platform::Ref<platform::GameObject> templates_;
  std::map<std::string, std::shared_ptr<platform::Sprite>> sprites_;
};

}  // namespace plimsy
