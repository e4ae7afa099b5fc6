// brushes/mandala.h: the mandala brush. Every stroke is mirrored into twelve polylines with
// six-fold symmetry around the world origin: six copies rotated 60 degrees apart and six
// mirrored copies. Each copy is drawn like the coloured polyline brush (the palette colour taken
// at stroke start, the width from speed and pressure). While the brush is the selected drawing
// drawer (selected and not replaying), six thin white guide rays from the centre show the
// sectors, also while its strokes are hidden.
// Main thread only. Initialize (called once by the registry) builds the mirror normals and the
// guide rays; before it the brush has no mirrors and draws nothing.
#pragma once

#include <memory>
#include <vector>

#include "brushes/polyline_brushes.h"
#include "brushes/strokes.h"
#include "render/lines.h"

namespace plimsy {

class Mandala : public UndoableBrush<MultiDrawablesStrokes<platform::Polyline>> {
 public:
  PLIMSY_COMPONENT(Mandala)
  Mandala() = default;
  // A copy (a drawer made from its template) takes the settings; Initialize builds the rest.
  Mandala(const Mandala& other)
      : UndoableBrush(other),
        mandalaAsset(other.mandalaAsset),
        guideRayColor(other.guideRayColor),
        guideRayWidth(other.guideRayWidth) {}

  // Designer-set, required: feather, transparency and width range of the copies.
  std::shared_ptr<PolylineAsset> mandalaAsset;
  // Designer-set look of the guide rays (white and 0.02 wide unless the data says otherwise;
  // a colour that shows on pale pages is wanted there).
  Color guideRayColor{1, 1, 1, 1};
  float guideRayWidth = 0.02f;

  // The twelve polylines of the current stroke.
  const std::vector<std::shared_ptr<platform::Polyline>>& CurrentDrawables() const {
    return currentDrawables_;
  }
  const std::vector<std::shared_ptr<platform::Polyline>>& MirrorAxisDrawables() const {
    return mirrorAxisDrawables_;
  }
  // The mirror normals (twelve with six axes: the normals of the lines at 0, 30, ..., 330
  // degrees).
  const std::vector<Vector3>& MirrorAxis() const { return mirrorAxis_; }
  int ReflectionAxisCount() const { return reflectionAxisCount_; }
  Color LastColor() const { return lastColor_; }

  void Hide() override { shouldHideDrawings_ = true; }
  void Show() override { shouldHideDrawings_ = false; }
  bool IsHidden() const { return shouldHideDrawings_; }

 protected:
  void Initialize() override;
  void SetBrushColorsAsset() override {}
  void InitializeNewStroke(const std::shared_ptr<StrokeCommand>& cmd) override;
  std::shared_ptr<MultiDrawablesStrokes<platform::Polyline>> CreateNewStroke(
      const std::shared_ptr<StrokeCommand>& cmd) override;
  void DrawStartPoint(const std::shared_ptr<StrokeCommand>& cmd) override;
  void DrawPoint(ProccessPointCommand& cmd) override;

  virtual Color GetColor(Vector3 position);
  virtual float GetWidth(float speed, float pressure);
  // Every frame (step 3): the live strokes' polylines unless hidden, then the guide rays when
  // the brush is selected for drawing.
  virtual void DrawLiveStrokes();
  void Update() override { DrawLiveStrokes(); }

  std::vector<std::shared_ptr<platform::Polyline>> CreateNewDrawables(int layer);
  // Mirrors one point into every copy: polyline k receives the point reflected across mirrors
  // 0 to k - 1 in turn, so the even copies are rotations and the odd ones reflections.
  void DrawPoint(Vector3 position, Color color, float width);

 private:
  std::vector<std::shared_ptr<platform::Polyline>> CreateAxisDrawables();
  std::vector<Vector3> CreateMirrorNormals();
  void DrawMirrorAxis();

  std::vector<std::shared_ptr<platform::Polyline>> currentDrawables_;
  std::vector<std::shared_ptr<platform::Polyline>> mirrorAxisDrawables_;
  std::vector<Vector3> mirrorAxis_;
  Color lastColor_{1, 1, 1, 1};
  bool shouldHideDrawings_ = false;
  int reflectionAxisCount_ = 0;
};

}  // namespace plimsy
