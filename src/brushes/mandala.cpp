#include "brushes/mandala.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace plimsy {

namespace {
constexpr float kDegreesToRadians = std::numbers::pi_v<float> / 180.0f;
constexpr float kGuideFeather = 0.01f;
constexpr float kGuideLength = 10;  // reaches past the screen's edge (10 world units high)
}  // namespace

void Mandala::Initialize() {
  reflectionAxisCount_ = 6;
  mirrorAxisDrawables_ = CreateAxisDrawables();
  mirrorAxis_ = CreateMirrorNormals();
  DrawMirrorAxis();
}

std::vector<std::shared_ptr<platform::Polyline>> Mandala::CreateAxisDrawables() {
  std::vector<std::shared_ptr<platform::Polyline>> axes;
  for (int i = 0; i < reflectionAxisCount_; ++i)
    axes.push_back(CreatePolyline(kGuideFeather, true, 0));
  return axes;
}

std::vector<Vector3> Mandala::CreateMirrorNormals() {
  int count = 2 * reflectionAxisCount_;
  std::vector<Vector3> normals;
  normals.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    // Whole degrees (integer division), as the sectors are laid out.
    float a = static_cast<float>(i * (360 / count)) * kDegreesToRadians;
    normals.push_back({-std::sin(a), std::cos(a), 0});
  }
  return normals;
}

void Mandala::DrawMirrorAxis() {
  for (int i = 0; i < reflectionAxisCount_; ++i) {
    float a = static_cast<float>(i * (360 / reflectionAxisCount_)) * kDegreesToRadians;
    auto& axis = mirrorAxisDrawables_[static_cast<size_t>(i)];
    axis->AddVertex({0, 0, 0}, guideRayColor, guideRayWidth);
    axis->AddVertex(Vector3{std::cos(a), std::sin(a), 0} * kGuideLength, guideRayColor,
                    guideRayWidth);
  }
}

void Mandala::InitializeNewStroke(const std::shared_ptr<StrokeCommand>& cmd) {
  currentDrawables_ = CreateNewDrawables(cmd->Layer());
  UndoableBrush::InitializeNewStroke(cmd);
  lastColor_ = StrokeColorFor(*cmd);
}

std::vector<std::shared_ptr<platform::Polyline>> Mandala::CreateNewDrawables(int layer) {
  std::vector<std::shared_ptr<platform::Polyline>> copies;
  copies.reserve(static_cast<size_t>(2 * reflectionAxisCount_));
  for (int i = 0; i < 2 * reflectionAxisCount_; ++i) {
    copies.push_back(CreatePolyline(mandalaAsset->feather, mandalaAsset->transparent, layer));
    copies.back()->SetSmooth(mandalaAsset->smooth);
  }
  return copies;
}

std::shared_ptr<MultiDrawablesStrokes<platform::Polyline>> Mandala::CreateNewStroke(
    const std::shared_ptr<StrokeCommand>& cmd) {
  return std::make_shared<MultiDrawablesStrokes<platform::Polyline>>(cmd, currentDrawables_);
}

void Mandala::DrawStartPoint(const std::shared_ptr<StrokeCommand>& cmd) {
  Vector3 p = cmd->DrawnPoint();
  DrawPoint(p, GetColor(p), GetWidth(0, 0));
}

void Mandala::DrawPoint(ProccessPointCommand& cmd) {
  Vector3 p = cmd.DrawnPoint();
  DrawPoint(p, GetColor(p), GetWidth(cmd.Speed(), cmd.Pressure()));
}

Color Mandala::GetColor(Vector3) {
  return lastColor_;
}

float Mandala::GetWidth(float speed, float pressure) {
  return mandalaAsset->GetWidth(speed, pressure);
}

void Mandala::DrawPoint(Vector3 position, Color color, float width) {
  const auto& copies = CurrentStroke()->Elements();
  size_t count = std::min(copies.size(), mirrorAxis_.size());
  Vector3 q = position;
  for (size_t i = 0; i < count; ++i) {
    TakeTheFirstMovesWidth(*copies[i], width);
    copies[i]->AddVertex(q, color, width);
    Vector3 n = mirrorAxis_[i];
    q = q - n * (2 * Vector3::Dot(q, n));  // n has no z, so the depth is kept
  }
}

void Mandala::DrawLiveStrokes() {
  if (!shouldHideDrawings_)
    for (const auto& stroke : Strokes())
      for (const auto& copy : stroke->Elements()) copy->Submit();
  if (IsSelected() && !IsReplaying())
    for (const auto& axis : mirrorAxisDrawables_) axis->Submit();
}

}  // namespace plimsy
