// The picker panel's icons (inside the platform only): a cross, chevrons and a picture, white
// shapes drawn crisp at the screen's pixel size and tinted by the graphic's colour. Main thread
// only.
//
// Each icon is rendered once per pixel size into a texture (white with anti-aliased alpha,
// 4 x 4 samples a pixel), kept in a small cache shared by all icons.
#pragma once

#include "platform/images.h"
#include "ui/ui.h"

namespace plimsy::platform {

enum class PickerIconShape { Cross, ChevronLeft, ChevronRight, Picture };

// A white icon filling its element (kept square, centred), tinted by its colour. It takes no
// touches: the control it sits on does.
class PickerIcon : public ui::Graphic {
 public:
  PLIMSY_COMPONENT(PickerIcon)
  PickerIcon() { raycastTarget = false; }
  PickerIconShape shape = PickerIconShape::Cross;
  float strokeWidth = 0.14f;  // of the icon's size

  void Draw(const ui::UiDrawContext& context, const ui::UiPlacement& placement) const override;
};

// The picture of an icon of size x size pixels (alpha coverage on white).
Image PickerIconPicture(PickerIconShape shape, int size, float strokeWidth);

}  // namespace plimsy::platform
