// brushes/meshed_corners.h: the meshed-corners ("web") brush. A stroke is an outer polyline
// through the drawn points and, over it, a web of straight chords: each chord joins an earlier
// drawn point to the newest one once the two are at least `threshold` apart. Along a straight
// stroke the chords lie on the line; where it turns they cut across the corner and mesh it.
// Both take the palette colour at stroke start and their widths from speed and pressure; the
// chords may carry a texture.
// Main thread only. A stroke holds at most MAXLinesCount drawn points when counted at accepted
// input points, and never more than MAXLinesCount chords (see DrawPoint).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "brushes/strokes.h"
#include "render/lines.h"
#include "platform/texture.h"

namespace plimsy {

struct MeshedCornersAsset {
  std::string name;
  bool transparent = true;
  float feather = 0.5f;
  float outerLineMinWidth = 0.08f;
  float outerLineMaxWidth = 0.1f;
  float innerLinesMinWidth = 0.05f;
  float innerLinesLineMaxWidth = 0.08f;
  std::shared_ptr<platform::Texture> innerLineTexture;
  float innerLineTextureOffset = 0.5f;
  float threshold = 0.7f;  // minimum chord length, world units
  // Opacity of the outer line (its colour's alpha is multiplied by it): below 1 a wide outer
  // line lets the chords on it show as a web.
  float outerLineAlpha = 1;
  // Draw the outer line along a smooth curve through the drawn points (render/lines.h).
  bool smooth = false;

  float GetOuterLineWidth(float speed, float pressure) const {
    return outerLineMinWidth +
           Clamp01((speed + pressure) * 0.5f) * (outerLineMaxWidth - outerLineMinWidth);
  }
  float GetInnerLinesWidth(float speed, float pressure) const {
    return innerLinesMinWidth +
           Clamp01((speed + pressure) * 0.5f) * (innerLinesLineMaxWidth - innerLinesMinWidth);
  }
};

// One stroke of the brush: its outer polyline and its line set of chords. Undone strokes are
// simply not submitted, so removal and re-adding do nothing.
class MeshedCornersStroke : public Stroke {
 public:
  MeshedCornersStroke(std::shared_ptr<StrokeCommand> cmd,
                      std::shared_ptr<platform::Polyline> polylineOfStroke,
                      std::shared_ptr<platform::LineSet> linesOfStroke)
      : Stroke(std::move(cmd)),
        polyline(std::move(polylineOfStroke)),
        lines(std::move(linesOfStroke)) {}

  std::shared_ptr<platform::Polyline> polyline;
  std::shared_ptr<platform::LineSet> lines;

  void Dispose() override {
    if (polyline) polyline->Dispose();
    if (lines) lines->Dispose();
  }
  void OnRemoved() override {}
  void OnAdded() override {}
};

class MeshedCorners : public UndoableBrush<MeshedCornersStroke> {
 public:
  PLIMSY_COMPONENT(MeshedCorners)
  MeshedCorners() = default;
  // A copy (a drawer made from its template) takes the settings, not the run-time state.
  MeshedCorners(const MeshedCorners& other)
      : UndoableBrush(other), meshedCornersAsset(other.meshedCornersAsset) {}

  // Capacity of a stroke's line set, and the number of drawn points after which a stroke
  // accepts no more input points.
  static constexpr int MAXLinesCount = 1000;

  // Designer-set, required.
  std::shared_ptr<MeshedCornersAsset> meshedCornersAsset;

  // The current stroke's chords and outer line.
  const std::shared_ptr<platform::LineSet>& InnerLines() const { return innerLines_; }
  const std::shared_ptr<platform::Polyline>& CurrentPolyline() const { return currentPolyline_; }
  const std::vector<Vector3>& DrawnPoints() const { return drawnPoints_; }
  // Index in DrawnPoints of the start of the next chord (equal to the next chord's slot).
  int LastStartIndex() const { return lastStartIndx_; }
  Color LastColor() const { return lastColor_; }

  void Hide() override { shouldHideDrawings_ = true; }
  void Show() override { shouldHideDrawings_ = false; }
  bool IsHidden() const { return shouldHideDrawings_; }

 protected:
  void SetBrushColorsAsset() override {}
  void InitializeNewStroke(const std::shared_ptr<StrokeCommand>& cmd) override;
  std::shared_ptr<MeshedCornersStroke> CreateNewStroke(
      const std::shared_ptr<StrokeCommand>& cmd) override;
  // The distance rule, and the stroke holds fewer than MAXLinesCount drawn points.
  bool ShouldDrawPoint(const ProccessPointCommand& cmd, float minDrawDistance) override;
  void DrawStartPoint(const std::shared_ptr<StrokeCommand>& cmd) override;
  void DrawPoint(ProccessPointCommand& cmd) override;

  virtual std::shared_ptr<platform::Polyline> CreateNewPolyline(int layer);
  virtual std::shared_ptr<platform::LineSet> CreateNewLines(int layer);
  // Appends the outer vertex and at most one chord (see the .cpp for the slot limit).
  virtual void DrawPoint(Vector3 position, Color color, float speed, float pressure);
  virtual Color GetColor(Vector3 position);
  virtual float GetOuterLineWidth(float speed, float pressure);
  virtual float GetInnerLineWidth(float speed, float pressure);
  // Every frame (step 3): unless hidden, each live stroke's polyline and then its chords.
  virtual void DrawLiveStrokes();
  void Update() override { DrawLiveStrokes(); }

 private:
  std::shared_ptr<platform::LineSet> innerLines_;
  std::shared_ptr<platform::Polyline> currentPolyline_;
  std::vector<Vector3> drawnPoints_;
  bool shouldHideDrawings_ = false;
  int lastStartIndx_ = 0;
  Color lastColor_{1, 1, 1, 1};
};

}  // namespace plimsy
