// interface/colors_palette_controller.h: the colour palette, a sliding panel of swatches for
// the brush in use. On every brush change (PopulatePalette) it rebuilds from the brush's
// colour table, re-selects the colour chosen last when the brush offers it (equal red, green
// and blue), else the first colour, tells the brush to draw with it and shows it in the
// preview. A brush without a usable colour table has no palette: it slides out and its show
// button is hidden.
// Main thread only.
//
// States: shown (isHidden false) or slid out (isHidden true). showBtn, the control that brings
// a hidden palette back, is visible only while the palette is slid out and the brush has
// colours. lastSelectedColor lives for the whole run, across brushes and pages.
#pragma once

#include <memory>
#include <vector>

#include "brushes/brush_colors.h"
#include "brushes/brush_drawer_base.h"
#include "interface/animated.h"
#include "interface/selectable_items.h"
#include "platform/tasks.h"

namespace plimsy {

// One swatch: its own image is tinted with the entry's colour (as stored, alpha included);
// highlightedImage is enabled exactly while it is selected.
class PaletteColorItem : public SelectableItem<ColorDescriptorRef> {
 public:
  PLIMSY_COMPONENT(PaletteColorItem)
  PaletteColorItem() = default;
  PaletteColorItem(const PaletteColorItem& other);

  platform::Ref<platform::ui::Image> highlightedImage;
  ColorDescriptorRef colorDescriptor;

  void Initialize(const ColorDescriptorRef& itemData) override;
  void OnItemSelected() override;
  void OnItemDeselected() override;

  void SetHighlighted(bool on);
  bool IsHighlighted() const;
};

class ColorsPaletteController
    : public SelectableItemsListController<ColorDescriptorRef, PaletteColorItem> {
 public:
  PLIMSY_COMPONENT(ColorsPaletteController)
  ColorsPaletteController() = default;
  ColorsPaletteController(const ColorsPaletteController& other);

  platform::Ref<Animated> animatedPalette;
  platform::Ref<platform::ui::Image> currentColorImage;
  platform::Ref<platform::ui::Button> showBtn;
  std::shared_ptr<BrushColorBase> brushColor;
  ColorDescriptorRef lastSelectedColor;
  bool isHidden = false;
  bool isSupported = false;

  // Rebuilds for `brush` (null: a brush without colours).
  void PopulatePalette(BrushDrawerBase* brush);
  // Slides the palette in when the brush has colours and the palette is slid out.
  void ShowIfSupported();
  // Slides the palette out (unless it is already) and shows showBtn when the brush has colours.
  void Hide();
  // Hides showBtn and slides the palette out; completes when the slide is over (at once when
  // the palette is already out). isHidden is set only then.
  platform::Task<void> ForceHideAsync();

  std::vector<ColorDescriptorRef> GetDataSourceList() override;
  void SelectItem(PaletteColorItem* selectedItem) override;

 protected:
  void Awake() override { copied_.Bind(gameObject()); }
  // The show button starts as the palette's state says (hidden while the palette is in).
  void Start() override;

 private:
  void SetShowButtonVisible(bool visible);
  CopiedRefs copied_;
};

}  // namespace plimsy
