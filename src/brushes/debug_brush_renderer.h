// brushes/debug_brush_renderer.h: a developer brush for judging curve smoothing. It draws the
// drawn points of a stroke as a plain line with a marker at every point; every fourth point
// replaces the straight pieces through the last group of four points with the cubic Bezier
// curve that has them as control points, marking each curve point with a second marker.
// Main thread only. It keeps no history: undo, redo, hiding, showing and disposing undone
// strokes fail with NotImplementedError (a std::logic_error) to their caller. Its distance filter
// is always DrawerAsset.minDrawDistance (GenericBrushDrawerBase).
#pragma once

#include <memory>
#include <vector>

#include "brushes/brush_drawer_base.h"
#include "platform/engine.h"
#include "render/sprites.h"

namespace plimsy {

class DebugBrushRenderer : public GenericBrushDrawerBase<FillRateAsset> {
 public:
  PLIMSY_COMPONENT(DebugBrushRenderer)

  // Designer-set templates (kept under an inactive parent): the line of one stroke, the marker
  // of each drawn point and the marker of each curve point (small sprite objects).
  platform::Ref<platform::LineRenderer> lineTemplate;
  platform::Ref<platform::GameObject> addedPointTemplate;
  platform::Ref<platform::GameObject> debugPointTemplate;
  float segmentSize = 0.1f;  // curve parameter step

  const std::vector<Vector3>& AddedPoints() const { return addedPoints_; }
  int LastProccessedIndex() const { return lastProccessedIndex_; }
  // The line of the current stroke (null before the first stroke and after Dispose).
  platform::LineRenderer* CurrentLineRenderer() const { return lineRenderer_.Get(); }

  bool CanUndo() override;
  bool CanRedo() override;
  void Undo() override;
  void Redo() override;
  void DisposeLeftStrokes() override;
  // Destroys the lines and markers this drawer made (every line renderer and sprite object
  // below its scene object) and forgets the current stroke's points.
  void Dispose() override;

 protected:
  void SetBrushColorsAsset() override {}
  void InitializeNewStroke(const std::shared_ptr<StrokeCommand>& cmd) override;
  void DrawStartPoint(const std::shared_ptr<StrokeCommand>& cmd) override;
  void DrawPoint(ProccessPointCommand& cmd) override;

  // Speed and pressure are not used.
  virtual void DrawPoint(Vector3 position, float speed, float pressure);
  // Replaces the line's last three positions (those of p0, p1 and p2) with the curve points
  // t = 0, segmentSize, ... while t <= 1, each marked with a copy of debugPointTemplate.
  void FillCurve(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, float step);
  // One more line position, marked with a copy of addedPointTemplate.
  void DrawAddedPoint(Vector3 worldPosition);

 private:
  std::vector<Vector3> addedPoints_;
  int lastProccessedIndex_ = 0;
  platform::Ref<platform::LineRenderer> lineRenderer_;
};

}  // namespace plimsy
