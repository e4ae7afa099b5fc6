// brushes/sprite_shape_based.h: the filled-shape brush. Each stroke grows one sprite-shape object
// (a closed spline that the shape renderer fills and outlines): every drawn point is appended to
// the spline, kept a safe distance from both of its neighbours on the closed outline, the
// previous point and the first one. A point that comes back within that distance of the first
// point of an outline of three points or more closes the outline and is not added (pushed
// away, it would stand out as a bump where the outline meets its start).
// Main thread only. The shape object is a copy of the designer's template, a child of the
// drawer's object; it stays visible until deactivated, so the stroke record
// (ComponentsListStroke) switches it off on undo, on again on redo and destroys it on disposal.
// Later strokes draw over earlier ones through the render queue (Layer + 3500).
#pragma once

#include <memory>
#include <string>

#include "brushes/brush_colors.h"
#include "brushes/strokes.h"
#include "render/sprites.h"

namespace plimsy {

struct SpriteShapeBasedAsset {
  std::string name;
  // A scene object carrying a SpriteShapeController and its SpriteShapeRenderer (kept under an
  // inactive parent, so the template itself never draws).
  platform::Ref<platform::GameObject> spriteShapeTemplate;
};

class SpriteShapeBased
    : public UndoableBrush<ComponentsListStroke<platform::SpriteShapeController>> {
 public:
  PLIMSY_COMPONENT(SpriteShapeBased)

  // Render queue of a stroke's shape = its layer + this.
  static constexpr int kRenderQueueBase = 3500;

  // Designer-set, required.
  std::shared_ptr<SpriteShapeBasedAsset> spriteShapeBasedAsset;
  // The colour settings viewed as a ColorsAsset (set at every stroke start; null when they are
  // of another kind).
  std::shared_ptr<ColorsAsset> colorsAsset;
  Color lastColor{1, 1, 1, 1};  // colour of the current stroke

  void Hide() override { ChangeVisibility(false); }
  void Show() override { ChangeVisibility(true); }
  // (De)activates the shape of every live stroke; undone strokes stay inactive.
  void ChangeVisibility(bool isVisible);

  // Inserts `position` into the spline at `index` (normally its point count), first pushing it
  // by `minimalSafeDistanceBetweenPoints` away from the previous point and the first point when
  // it lies closer than that to either. An index below count - 1 inserts nothing.
  static void SafeSequentialInsertPointIntoSpline(
      int index, Vector3 position, float minimalSafeDistanceBetweenPoints,
      platform::SpriteShapeController& spriteShapeController);

 protected:
  void SetBrushColorsAsset() override;
  std::shared_ptr<ComponentsListStroke<platform::SpriteShapeController>> CreateNewStroke(
      const std::shared_ptr<StrokeCommand>& cmd) override;
  void DrawStartPoint(const std::shared_ptr<StrokeCommand>& cmd) override;
  void DrawPoint(ProccessPointCommand& cmd) override;

  // A copy of the template at (0, 0, z of the drawn point) under the drawer's object, with an
  // empty spline, the stroke's colour and its render queue.
  virtual platform::SpriteShapeController* CreateSpriteShapeController(
      const std::shared_ptr<StrokeCommand>& cmd);

 private:
  // The shape the current stroke grows (its last shape); null when there is none.
  platform::SpriteShapeController* CurrentShape() const;
};

}  // namespace plimsy
