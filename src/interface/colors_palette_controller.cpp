#include "interface/colors_palette_controller.h"

#include <functional>

namespace plimsy {

using platform::Ref;
using platform::Task;
namespace ui = platform::ui;

// ---- PaletteColorItem -----------------------------------------------------------------------

PaletteColorItem::PaletteColorItem(const PaletteColorItem& other)
    : SelectableItem<ColorDescriptorRef>(other),
      highlightedImage(other.highlightedImage),
      colorDescriptor(other.colorDescriptor) {
  copied_.Keep(other, highlightedImage);
}

void PaletteColorItem::Initialize(const ColorDescriptorRef& itemData) {
  SelectableItem<ColorDescriptorRef>::Initialize(itemData);
  colorDescriptor = itemData;
  if (auto* swatch = gameObject().GetComponent<ui::Image>(); swatch && itemData)
    swatch->color = itemData->color;
  SetHighlighted(IsSelected());
}

void PaletteColorItem::OnItemSelected() {
  Ref<PaletteColorItem> self(this);
  SelectableItem<ColorDescriptorRef>::OnItemSelected();
  if (PaletteColorItem* item = self.Get()) item->SetHighlighted(true);
}

void PaletteColorItem::OnItemDeselected() {
  Ref<PaletteColorItem> self(this);
  SelectableItem<ColorDescriptorRef>::OnItemDeselected();
  if (PaletteColorItem* item = self.Get()) item->SetHighlighted(false);
}

void PaletteColorItem::SetHighlighted(bool on) {
  BindCopiedRefs();
  if (ui::Image* highlight = highlightedImage.Get()) highlight->SetEnabled(on);
}

bool PaletteColorItem::IsHighlighted() const {
  const ui::Image* highlight = highlightedImage.Get();
  return highlight && highlight->enabled();
}

// ---- ColorsPaletteController ----------------------------------------------------------------

ColorsPaletteController::ColorsPaletteController(const ColorsPaletteController& other)
    : SelectableItemsListController(other),
      animatedPalette(other.animatedPalette),
      currentColorImage(other.currentColorImage),
      showBtn(other.showBtn) {
  copied_.Keep(other, animatedPalette);
  copied_.Keep(other, currentColorImage);
  copied_.Keep(other, showBtn);
}

void ColorsPaletteController::PopulatePalette(BrushDrawerBase* brush) {
  copied_.Bind(gameObject());
  brushColor = nullptr;
  brushColor = brush ? brush->brushColorsAsset : nullptr;
  if (!brushColor || !brushColor->CurrentColorIsSupported()) {
    isSupported = false;
    Hide();
    return;
  }
  isSupported = true;
  Initialize();
  // The colour chosen last when this brush offers it, else the first one.
  PaletteColorItem* chosen = nullptr;
  if (lastSelectedColor)
    for (const Ref<PaletteColorItem>& child : children)
      if (PaletteColorItem* item = child.Get();
          item && item->colorDescriptor &&
          item->colorDescriptor->Equals(lastSelectedColor->color)) {
        chosen = item;
        break;
      }
  if (!chosen && !SelectedItem() && !children.empty()) chosen = children.front().Get();
  if (chosen) {
    SelectItem(chosen);
    chosen->SetHighlighted(true);
  }
  ShowIfSupported();
  // The palette is in (it started so, or just slid in): its show button has no use.
  if (!isHidden) SetShowButtonVisible(false);
}

void ColorsPaletteController::Start() {
  copied_.Bind(gameObject());
  SetShowButtonVisible(isHidden && isSupported);
}

std::vector<ColorDescriptorRef> ColorsPaletteController::GetDataSourceList() {
  if (!brushColor) return {};
  return brushColor->GetAllColors();
}

void ColorsPaletteController::SelectItem(PaletteColorItem* selectedItem) {
  if (!selectedItem) return;
  SelectableItemsListController::SelectItem(selectedItem);
  if (brushColor && selectedItem->colorDescriptor) {
    lastSelectedColor = selectedItem->colorDescriptor;
    brushColor->PrefferedStrokeColor = selectedItem->colorDescriptor;
  }
  const PaletteColorItem* current = SelectedItem();
  if (ui::Image* preview = currentColorImage.Get(); preview && current && current->colorDescriptor)
    preview->color = current->colorDescriptor->color;
}

void ColorsPaletteController::SetShowButtonVisible(bool visible) {
  if (ui::Button* button = showBtn.Get()) button->gameObject().SetActive(visible);
}

void ColorsPaletteController::Hide() {
  copied_.Bind(gameObject());
  SetShowButtonVisible(isSupported);
  if (isHidden) return;
  if (Animated* animated = animatedPalette.Get()) animated->AnimateBackwards();
  isHidden = true;
}

void ColorsPaletteController::ShowIfSupported() {
  copied_.Bind(gameObject());
  if (!isSupported || !isHidden) return;
  if (Animated* animated = animatedPalette.Get()) animated->Animate();
  isHidden = false;
  SetShowButtonVisible(false);
}

Task<void> ColorsPaletteController::ForceHideAsync() {
  copied_.Bind(gameObject());
  SetShowButtonVisible(false);
  if (isHidden) co_return;
  // The slide lasts as long as the backward animation plays (its delay included).
  float slide = 0;
  if (Animated* animated = animatedPalette.Get()) {
    animated->AnimateBackwards();
    slide = animated->BackwardPlayLength();
  }
  Ref<ColorsPaletteController> self(this);
  Ref<Animated> animated = animatedPalette;
  co_await platform::WaitSeconds(slide);
  // Tweens advance after the waits of a frame resume (steps 4 and 5): the slide may have one
  // frame left. A looping slide never ends, so only a single play is waited for.
  const bool loops =
      animated && animated->backwardAnimationAsset && animated->backwardAnimationAsset->loop;
  if (animated && !loops && animated->IsAnimating()) {
    std::function<bool()> over = [animated] { return !animated || !animated->IsAnimating(); };
    platform::ConditionAwaiter slidOut = platform::WaitUntil(std::move(over));
    co_await slidOut;
  }
  if (ColorsPaletteController* palette = self.Get()) palette->isHidden = true;
}

}  // namespace plimsy
