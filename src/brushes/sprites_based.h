// brushes/sprites_based.h: the sprite-stamp brush. It stamps the sprite once per drawn point,
// sized by the drawing speed, with a designer-chosen sprite and material. The application's
// eraser is such a brush: it stamps with the eraser material (which shows the page background
// in place of what lies under the stamp, platform/sprites.h).
// Main thread only. A stroke is one scene object named "Eraser Sprite", a child of the drawer's
// object, whose sprite trail (platform/sprites.h) holds one stamp per drawn point: a stamp costs
// a few bytes and the renderer one item per stroke, where an object per stamp cost kilobytes
// and an item per stamp every frame. The object stays visible until deactivated, so the stroke
// record (ComponentsListStroke, with this one element) switches it off on undo, on again on
// redo and destroys it on disposal. Nothing is submitted per frame.
#pragma once

#include <memory>
#include <string>

#include "brushes/strokes.h"
#include "platform/sprites.h"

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
};

}  // namespace plimsy
