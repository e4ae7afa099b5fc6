// Friendly shapes for the picker panel (inside the platform only): rounded boxes with a soft
// shadow, and simple white icons (a cross, chevrons, a picture), drawn crisp at the screen's
// pixel size. Main thread only.
//
// Each shape is rendered once per pixel size into a texture (white with anti-aliased alpha,
// tinted by the graphic's colour when drawn), kept in a small cache shared by all shapes, so a
// grid of equal tiles costs one picture. They are meant for unrotated elements.
#pragma once

#include "platform/math.h"
#include "platform/ui.h"

namespace plimsy::platform {

// A rounded rectangle filling its element, tinted by its colour, with a blurred shadow below it.
class SoftBox : public ui::Graphic {
 public:
  PLIMSY_COMPONENT(SoftBox)
  float cornerRadius = 24;      // element units; at most half the shorter side
  float shadowBlur = 0;         // element units; 0 draws no shadow
  Vector2 shadowOffset{0, -6};  // element units (y up)
  Color shadowColor{0.18f, 0.1f, 0.35f, 0.28f};

  // Only the rounded shape counts as hit, so round buttons are round to the finger too.
  bool HitTest(Vector2 screen, const ui::UiPlacement& placement) const override;
  void Draw(const ui::UiDrawContext& context, const ui::UiPlacement& placement) const override;
};

enum class SoftIconShape { Cross, ChevronLeft, ChevronRight, Picture };

// A white icon filling its element (kept square, centred), tinted by its colour.
class SoftIcon : public ui::Graphic {
 public:
  PLIMSY_COMPONENT(SoftIcon)
  SoftIcon() { raycastTarget = false; }
  SoftIconShape shape = SoftIconShape::Cross;
  float strokeWidth = 0.14f;  // of the icon's size

  void Draw(const ui::UiDrawContext& context, const ui::UiPlacement& placement) const override;
};

// The pictures behind the shapes, for tests: alpha coverage of a rounded box of w x h pixels
// with corner radius r, and of an icon of size x size pixels.
Image SoftBoxPicture(int width, int height, float radius);
Image SoftShadowPicture(int width, int height, float radius, float blur);
Image SoftIconPicture(SoftIconShape shape, int size, float strokeWidth);

}  // namespace plimsy::platform
