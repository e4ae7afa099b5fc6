// interface/screen_widgets.h: small layout helpers of the designer-data screens, so one
// design fits a wide screen, a phone held sideways and a phone held upright:
//   ScreenFit          keeps a root canvas fitted (FitCanvasToScreen) as the window changes;
//   OrientedPlacement  moves its element to another anchor, pivot and position on an upright
//                      screen (the RectTransform holds the wide screen's place, so animations
//                      of the anchored position still work: the upright place is an offset);
//   OrientedRow        lays its children side by side, or one below the other on an upright
//                      screen when it turns, and sizes its element to them; a row that does
//                      not fit between its place and its parent's far edges (less a margin)
//                      first closes its gaps, then shrinks its buttons (never below
//                      kMinTouchTarget), then wraps into balanced lines at full size;
//   CoverFit           sizes a picture to cover its parent keeping the picture's shape;
//   BuildPill          makes an element a bright pill button: a picture, then its words.
// Main thread only; drivers run in the UI layout (ui/ui.h).
#pragma once

#include <optional>
#include <string>

#include "platform/engine.h"
#include "ui/ui.h"

namespace plimsy {

class InterfaceBuilder;
struct PictureRef;

// Whether the screen is held upright (taller than wide).
inline bool IsUpright(const platform::ui::UiLayoutContext& context) {
  return context.screenHeight > context.screenWidth;
}

class ScreenFit : public platform::Component {
 public:
  PLIMSY_COMPONENT(ScreenFit)

 protected:
  void Awake() override { Fit(); }
  void LateUpdate() override { Fit(); }

 private:
  void Fit();
  int width_ = 0, height_ = 0;
};

class OrientedPlacement : public platform::Component, public platform::ui::UiLayoutDriver {
 public:
  PLIMSY_COMPONENT(OrientedPlacement)
  // The wide screen's place (what the RectTransform was given) and the upright one.
  Vector2 anchor{0.5f, 0.5f}, pivot{0.5f, 0.5f}, position{};
  std::optional<Vector2> uprightAnchor, uprightPivot, uprightPosition;

  void DriveSelf(const platform::ui::UiLayoutContext& context,
                 platform::ui::RectValues& values) const override;
};

class OrientedRow : public platform::ui::LayoutGroup {
 public:
  PLIMSY_COMPONENT(OrientedRow)
  OrientedRow() {
    fitWidth = true;
    fitHeight = true;
  }
  float spacing = 12;
  bool turns = false;  // a column on an upright screen
  // Units kept free between the row and its parent's edges when the row must fit.
  float edgeMargin = 16;
  // The narrowest gap between children before they shrink.
  float minSpacing = 12;

  void DriveSelf(const platform::ui::UiLayoutContext& context,
                 platform::ui::RectValues& values) const override;
  void BeginChildren(const platform::ui::UiLayoutContext& context,
                     const platform::GameObject& self) const override;

 protected:
  Vector2 Arrange(std::vector<Item>& items, const Rect& inner) const override;

 private:
  // The room along the row's axis between its place and its parent's edges (none: a row
  // inside another group, which keeps its natural size).
  std::optional<float> RoomFor(const platform::ui::UiLayoutContext& context,
                               const platform::ui::RectValues& values) const;
  mutable bool column_ = false;
  mutable std::optional<float> room_;
  mutable float lineAlign_ = 0;  // where a shorter line sits: 0 at the start, 1 at the end
};

class CoverFit : public platform::Component, public platform::ui::UiLayoutDriver {
 public:
  PLIMSY_COMPONENT(CoverFit)
  Vector2 pictureSize{16, 10};

  void DriveSelf(const platform::ui::UiLayoutContext& context,
                 platform::ui::RectValues& values) const override;
};

// Makes `o` (already placed, `height` units tall) a pill button: its face in `color` with a
// soft shadow, `icon` at its left end and white words beside it; `overflow` says whether the
// words wrap or keep to one line.
platform::ui::Button* BuildPill(platform::GameObject* o, InterfaceBuilder& builder, float height,
                                Color color, const PictureRef& icon, std::string text, int fontSize,
                                platform::ui::HorizontalWrapMode overflow);

}  // namespace plimsy
