#include "brushes/brush_drawer_base.h"

#include <algorithm>
#include <cmath>

namespace plimsy {

namespace {
bool IsUnset(Color c) {
  return c.r * c.r + c.g * c.g + c.b * c.b + c.a * c.a < 1e-10f;
}
}  // namespace

BrushDrawerBase::BrushDrawerBase() {
  lastFourInputPoints_.reserve(8);
}

// A copy (a drawer made from its template) takes the settings, not the run-time state.
BrushDrawerBase::BrushDrawerBase(const BrushDrawerBase& other)
    : platform::Component(other),
      fillRateAsset(other.fillRateAsset),
      brushColorsAsset(other.brushColorsAsset) {
  lastFourInputPoints_.reserve(8);
}

const std::string& BrushDrawerBase::name() const {
  return gameObject().name();
}

void BrushDrawerBase::ReplayStroke(const std::shared_ptr<StrokeCommand>& strokeCommand) {
  ProccessStroke(strokeCommand);
}

void BrushDrawerBase::ReplayProccessPoint(ProccessPointCommand& proccessPointCommand) {
  (void)ProccessPoint(proccessPointCommand);
}

void BrushDrawerBase::ProccessStroke(const std::shared_ptr<StrokeCommand>& cmd) {
  SetBrushColorsAsset();
  if (IsUnset(cmd->StrokeColor()) && brushColorsAsset && brushColorsAsset->PrefferedStrokeColor)
    cmd->SetStrokeColor(brushColorsAsset->PrefferedStrokeColor->GetColor());
  cmd->SetDrawnPoint(cmd->InputPoint());
  InitializeNewStroke(cmd);
  currentStrokeCommand_ = cmd;
  strokeInHand_ = true;
  DrawStartPoint(cmd);
  lastDrawnPoint_ = cmd->DrawnPoint();
  lastFourInputPoints_.clear();
  lastFourInputPoints_.push_back(lastDrawnPoint_);
}

ColorDescriptorRef BrushDrawerBase::StrokeDescriptorFor(const StrokeCommand& cmd) const {
  if (!brushColorsAsset) return nullptr;
  const auto& all = brushColorsAsset->GetAllColors();
  if (!IsUnset(cmd.StrokeColor())) {
    if (const ColorsDescriptorsAsset* palette = brushColorsAsset->Palette())
      return palette->DescriptorToDraw(cmd.StrokeColor());
    for (const auto& d : all)
      if (d->Equals(cmd.StrokeColor())) return d;
    return nullptr;
  }
  if (brushColorsAsset->PrefferedStrokeColor) return brushColorsAsset->PrefferedStrokeColor;
  return all.empty() ? nullptr : all.front();
}

Color BrushDrawerBase::StrokeColorFor(const StrokeCommand& cmd) const {
  if (!IsUnset(cmd.StrokeColor())) return cmd.StrokeColor();
  if (ColorDescriptorRef d = StrokeDescriptorFor(cmd)) return d->GetColor();
  return Color::White();
}

float BrushDrawerBase::CalculateMinDrawDistance(const ProccessPointCommand& cmd) {
  const FillRateAsset& f = *fillRateAsset;
  if (!f.useDynamicFillRate || cmd.Speed() < f.slowSpeedThreshold) return f.minDrawDistance;
  float m = minDrawDistance_;
  return m + Clamp01(cmd.Speed()) * (f.minDrawDistanceAtHighSpeed - m);
}

bool BrushDrawerBase::ShouldDrawPoint(const ProccessPointCommand& cmd, float minDrawDistance) {
  return minDrawDistance <= DistanceFromPreviousDrawnPoint(cmd);
}

bool BrushDrawerBase::CanUseFillEmptySpaces() const {
  return fillRateAsset->fillEmptySpaces && !fillRateAsset->useCurvesAtHighSpeed;
}

bool BrushDrawerBase::CanUseCurvesAtHighSpeed() const {
  return fillRateAsset->useCurvesAtHighSpeed && !fillRateAsset->fillEmptySpaces;
}

bool BrushDrawerBase::ProccessPoint(ProccessPointCommand& cmd) {
  if (!strokeInHand_ || cmd.Stroke() != currentStrokeCommand_ ||
      !IsWithinDrawingArea(cmd.InputPoint()))
    return false;
  // Speed is 0 to 1 by definition (the board normalises it); a file may say anything, and a
  // brush that sizes by speed must not draw a stamp the size of the sky.
  if (!(cmd.Speed() >= 0 && cmd.Speed() <= 1)) cmd.SetSpeed(Clamp01(cmd.Speed()));
  minDrawDistance_ = CalculateMinDrawDistance(cmd);
  cmd.SetPreviousDrawnPoint(lastDrawnPoint_);
  if (!ShouldDrawPoint(cmd, minDrawDistance_)) return false;

  if (CanUseFillEmptySpaces()) {
    // Steps of minDrawDistance along the way in the drawing plane, the first always taken,
    // further ones while the input point is more than one step away; no direction or no
    // positive step means one step only. The number of steps is bounded by the distance (and
    // by kMaxFillSteps, so a tiny step over a long jump cannot stall a frame).
    constexpr int kMaxFillSteps = 10000;
    const Vector3 input = cmd.InputPoint();
    const float step = minDrawDistance_;
    const float distance = PlanarDistance(lastDrawnPoint_, input);
    Vector3 direction{};
    if (distance > 1e-5f)
      direction = {(input.x - lastDrawnPoint_.x) / distance,
                   (input.y - lastDrawnPoint_.y) / distance, 0};
    int maxSteps = 1;
    if (step > 0 && distance > 1e-5f)
      maxSteps = static_cast<int>(std::min(static_cast<double>(kMaxFillSteps),
                                           std::floor(static_cast<double>(distance) / step) + 1));
    for (int steps = 1;; ++steps) {
      cmd.SetDrawnPoint(lastDrawnPoint_ + direction * step);
      DrawPoint(cmd);
      lastDrawnPoint_ = cmd.DrawnPoint();
      if (steps >= maxSteps || PlanarDistance(lastDrawnPoint_, input) <= step) break;
    }
    return true;
  }

  if (CanUseCurvesAtHighSpeed()) {
    const FillRateAsset& f = *fillRateAsset;
    if (cmd.Speed() >= f.slowSpeedThreshold) {
      lastFourInputPoints_.push_back(cmd.InputPoint());
      if (!lastFourInputPoints_.empty() && lastFourInputPoints_.size() % 4 == 0) {
        Vector3 l0 = lastFourInputPoints_[0], l1 = lastFourInputPoints_[1],
                l2 = lastFourInputPoints_[2], l3 = lastFourInputPoints_[3];
        for (float t = 0; t <= 1; t += 0.1f / fillRateAsset->curveResolution) {
          cmd.SetDrawnPoint(BezierUtils::GetPointOnBezierCurve(t, l0, l1, l2, l3));
          DrawPoint(cmd);
          if (!(fillRateAsset->curveResolution > 0)) break;  // a non-positive step never ends
        }
        lastFourInputPoints_.erase(lastFourInputPoints_.begin(), lastFourInputPoints_.begin() + 3);
        lastDrawnPoint_ = cmd.DrawnPoint();
      } else {
        // Only collected: nothing was drawn. The filter then measures from this collected
        // point, so the control points of a segment keep the minimum spacing between them.
        lastDrawnPoint_ = cmd.InputPoint();
      }
      return true;
    }
    cmd.SetDrawnPoint(cmd.InputPoint());
    DrawPoint(cmd);
    if (!lastFourInputPoints_.empty()) lastFourInputPoints_.pop_back();
    lastDrawnPoint_ = cmd.DrawnPoint();
    return true;
  }

  cmd.SetDrawnPoint(cmd.InputPoint());
  DrawPoint(cmd);
  lastDrawnPoint_ = cmd.DrawnPoint();
  return true;
}

}  // namespace plimsy
