// brushes/polyline_brushes.h: brushes that draw each stroke as one soft-edged polyline whose
// width follows speed and pressure. The variants differ only in where the colour comes from:
//   PolylineBased                  white;
//   ColoredPolylineAtEachStroke    the stroke's colour, taken once at stroke start;
//   RandomColoreAtEachPointBrush   the stroke's colour first, then colours changing with the
//                                  distance travelled (DistantsColors);
//   TexturedLineAtEachStroke       white vertices, the texture of the stroke's colour along the
//                                  line (its palette entry's, or the nearest one's repainted).
// The stroke's colour is the one recorded with it (brush_drawer_base.h).
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "brushes/strokes.h"
#include "render/lines.h"

namespace plimsy {

struct PolylineAsset {
  std::string name;
  bool transparent = true;
  float feather = 0.5f;
  float minWidth = 0.1f;
  float maxWidth = 0.2f;
  // Draw the stroke along a smooth curve through its points (render/lines.h): a fast stroke
  // has no corners. Off unless the designer data turns it on.
  bool smooth = false;

  // minWidth + clamp((speed + pressure) / 2, 0, 1) * (maxWidth - minWidth)
  float GetWidth(float speed, float pressure) const {
    return minWidth + Clamp01((speed + pressure) * 0.5f) * (maxWidth - minWidth);
  }
};

// A stroke's start point is drawn as a dot of the start width (what a tap leaves); once the
// stroke moves, the start takes the width of its first move, so the line is as wide at its
// start as where it goes on (a circle drawn round to its start closes without a narrowing or a
// bump). Call before adding the second vertex.
void TakeTheFirstMovesWidth(platform::Polyline& line, float width);

// A new polyline with no vertices: world-space widths, width multiplier 1, the given feather,
// transparency and render order.
std::shared_ptr<platform::Polyline> CreatePolyline(float feather, bool transparent,
                                                   int renderOrder);

class PolylineBased : public DrawableBased<DrawableStroke<platform::Polyline>, platform::Polyline> {
 public:
  PLIMSY_COMPONENT(PolylineBased)
  std::shared_ptr<PolylineAsset> polylineAsset;

 protected:
  void SetBrushColorsAsset() override {}
  std::shared_ptr<platform::Polyline> CreateNewDrawable(int layer) override;
  std::shared_ptr<DrawableStroke<platform::Polyline>> CreateNewStroke(
      const std::shared_ptr<StrokeCommand>& cmd) override;
  void DrawStartPoint(const std::shared_ptr<StrokeCommand>& cmd) override;
  // Guarded: an error while drawing one point is reported and the stroke goes on.
  void DrawPoint(ProccessPointCommand& cmd) override;

  virtual void DrawPoint(Vector3 position, Color color, float width);
  virtual Color GetColor(Vector3 position);
  virtual float GetWidth(float speed, float pressure);
};

class ColoredPolylineAtEachStroke : public PolylineBased {
 public:
  PLIMSY_COMPONENT(ColoredPolylineAtEachStroke)
  Color lastColor{1, 1, 1, 1};

 protected:
  void InitializeNewStroke(const std::shared_ptr<StrokeCommand>& cmd) override;
  Color GetColor(Vector3) override { return lastColor; }
};

class RandomColoreAtEachPointBrush : public PolylineBased {
 public:
  PLIMSY_COMPONENT(RandomColoreAtEachPointBrush)
  std::shared_ptr<DistantsColors> distantsColorsAsset;

 protected:
  void SetBrushColorsAsset() override;
  void InitializeNewStroke(const std::shared_ptr<StrokeCommand>& cmd) override;
  Color GetColor(Vector3 position) override;
};

class TexturedLineAtEachStroke : public PolylineBased {
 public:
  PLIMSY_COMPONENT(TexturedLineAtEachStroke)

 protected:
  void InitializeNewStroke(const std::shared_ptr<StrokeCommand>& cmd) override;
};

}  // namespace plimsy
