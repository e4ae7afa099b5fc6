// brushes/sprites_based.h: the sprite-stamp brush. It stamps the sprite once per drawn point,
// sized by the drawing speed, with a designer-chosen sprite and material. The application's
// eraser is such a brush: it stamps with the eraser material (which shows the page background
// in place of what lies under the stamp, render/sprites.h).
// Main thread only. A stroke is one scene object named "Eraser Sprite", a child of the drawer's
// object, whose sprite trail (render/sprites.h) holds one stamp per drawn point: a stamp costs
// a few bytes and the renderer one item per stroke, where an object per stamp cost kilobytes
// and an item per stamp every frame. The object stays visible until deactivated, so the stroke
// record (ComponentsListStroke, with this one element) switches it off on undo, on again on
// redo and destroys it on disposal. Nothing of the picture is submitted per frame; only the
// touch ring (below) is.
//
// The touch ring: with showTouchRing on (the eraser), while the finger that started the
// brush's current stroke is still down, a soft two-tone ring shows where the newest stamp
// reaches. It is drawn above the picture and is no part of it: no stroke owns it, replay
// drawers never show it, and it is gone in the first frame after the finger goes up.
#pragma once

#include <memory>
#include <string>

#include "brushes/strokes.h"
#include "render/lines.h"
#include "render/sprites.h"

namespace plimsy {

struct SpritesBasedAsset {
  std::string name;
  std::shared_ptr<platform::Sprite> sprite;  // the image stamped at each point
  platform::SpriteMaterial eraserMaterial = platform::SpriteMaterial::Normal;
  float brushScale = 0.1f;              // uniform scale at zero speed
  float sizeSpeedIncraseAmount = 0.1f;  // scale added per unit of speed
};

class SpritesBased : public UndoableBrush<ComponentsListStroke<platform::SpriteTrailRenderer>> {
 public:
  PLIMSY_COMPONENT(SpritesBased)

  // The name every stroke's object carries.
  static constexpr const char* kSpriteObjectName = "Eraser Sprite";

  // Designer-set, required.
  std::shared_ptr<SpritesBasedAsset> spritesBasedAsset;
  // Designer-set: show the touch ring while drawing (see above).
  bool showTouchRing = false;
  // The ring's radius as a fraction of the stamp's half size (where the eraser stamp's
  // coverage has fallen to about a half).
  static constexpr float kTouchRingReach = 0.72f;

  // Whether the ring is shown in this frame, and where (for tests).
  bool TouchRingShown() const { return ringShown_; }
  Vector3 TouchRingCentre() const { return ringCentre_; }
  float TouchRingRadius() const { return ringRadius_; }

  void Hide() override { ChangeVisibility(false); }
  void Show() override { ChangeVisibility(true); }
  // (De)activates the stamps of every live stroke; undone strokes stay as they are (inactive).
  void ChangeVisibility(bool isVisible);

 protected:
  void SetBrushColorsAsset() override {}
  std::shared_ptr<ComponentsListStroke<platform::SpriteTrailRenderer>> CreateNewStroke(
      const std::shared_ptr<StrokeCommand>& cmd) override;
  void DrawStartPoint(const std::shared_ptr<StrokeCommand>& cmd) override;
  void DrawPoint(ProccessPointCommand& cmd) override;

  // One stamp at world position pos, scaled brushScale + sizeSpeedIncraseAmount * speed.
  virtual void DrawSprite(Vector3 pos, float speed);

  void Update() override;

 private:
  void PlaceTouchRing(Vector3 centre, float radius);

  bool ringLive_ = false;  // the current stroke was started by a finger that is still down
  bool ringShown_ = false;
  Vector3 ringCentre_{};
  float ringRadius_ = 0;
  float lastScale_ = 0;
  std::shared_ptr<platform::Polyline> ringShade_, ringLight_;
};

}  // namespace plimsy
