#include "brushes/meshed_corners.h"

namespace plimsy {

void MeshedCorners::InitializeNewStroke(const std::shared_ptr<StrokeCommand>& cmd) {
  currentPolyline_ = CreateNewPolyline(cmd->Layer());
  innerLines_ = CreateNewLines(cmd->Layer());
  UndoableBrush::InitializeNewStroke(cmd);
  drawnPoints_.clear();
  // Capacity is kept between strokes, so a stroke up to the cap grows the list once per drawer.
  drawnPoints_.reserve(MAXLinesCount);
  lastStartIndx_ = 0;
  lastColor_ = StrokeColorFor(*cmd);
}

std::shared_ptr<MeshedCornersStroke> MeshedCorners::CreateNewStroke(
    const std::shared_ptr<StrokeCommand>& cmd) {
  return std::make_shared<MeshedCornersStroke>(cmd, currentPolyline_, innerLines_);
}

std::shared_ptr<platform::Polyline> MeshedCorners::CreateNewPolyline(int layer) {
  auto p = platform::Polyline::Create();
  p->SetFeather(meshedCornersAsset->feather);
  p->SetTransparent(meshedCornersAsset->transparent);
  p->SetWidthMultiplier(1);
  p->SetWidthMode(platform::LineWidthMode::WorldXY);
  p->SetRenderOrder(layer);
  p->SetSmooth(meshedCornersAsset->smooth);
  return p;
}

std::shared_ptr<platform::LineSet> MeshedCorners::CreateNewLines(int layer) {
  auto lines = platform::LineSet::Create(MAXLinesCount);
  lines->SetFeather(meshedCornersAsset->feather);
  lines->SetTransparent(meshedCornersAsset->transparent);
  lines->SetWidthMultiplier(1);
  lines->SetWidthMode(platform::LineWidthMode::WorldXY);
  lines->SetTexture(meshedCornersAsset->innerLineTexture);
  lines->SetTextureOffset(meshedCornersAsset->innerLineTextureOffset);
  lines->SetRenderOrder(layer);
  return lines;
}

bool MeshedCorners::ShouldDrawPoint(const ProccessPointCommand& cmd, float minDrawDistance) {
  return BrushDrawerBase::ShouldDrawPoint(cmd, minDrawDistance) &&
         drawnPoints_.size() < static_cast<size_t>(MAXLinesCount);
}

void MeshedCorners::DrawStartPoint(const std::shared_ptr<StrokeCommand>& cmd) {
  Vector3 p = cmd->DrawnPoint();
  DrawPoint(p, GetColor(p), 0, 0);
}

void MeshedCorners::DrawPoint(ProccessPointCommand& cmd) {
  Vector3 p = cmd.DrawnPoint();
  DrawPoint(p, GetColor(p), cmd.Speed(), cmd.Pressure());
}

void MeshedCorners::DrawPoint(Vector3 position, Color color, float speed, float pressure) {
  Color outer = color;
  outer.a *= meshedCornersAsset->outerLineAlpha;
  currentPolyline_->AddVertex(position, outer, GetOuterLineWidth(speed, pressure));
  drawnPoints_.push_back(position);

  // The chord slot equals the index of the chord's start point. The cap on drawn points is
  // checked only when an input point is accepted, and in curve mode one accepted point draws
  // several points, so a stroke can pass MAXLinesCount drawn points and reach the end of its
  // line set. Past the last slot the stroke gets no further chords; its outer line goes on.
  if (lastStartIndx_ >= innerLines_->LineCount()) return;
  Vector3 s = drawnPoints_[static_cast<size_t>(lastStartIndx_)];
  if (Vector3::Distance(s, position) < meshedCornersAsset->threshold) return;
  innerLines_->SetLine(lastStartIndx_, s, position, GetColor(position),
                       GetInnerLineWidth(speed, pressure));
  ++lastStartIndx_;
}

Color MeshedCorners::GetColor(Vector3) {
  return lastColor_;
}

float MeshedCorners::GetOuterLineWidth(float speed, float pressure) {
  return meshedCornersAsset->GetOuterLineWidth(speed, pressure);
}

float MeshedCorners::GetInnerLineWidth(float speed, float pressure) {
  return meshedCornersAsset->GetInnerLinesWidth(speed, pressure);
}

void MeshedCorners::DrawLiveStrokes() {
  if (shouldHideDrawings_) return;
  for (const auto& stroke : Strokes()) {
    if (stroke->polyline) stroke->polyline->Submit();
    if (stroke->lines) stroke->lines->Submit();
  }
}

}  // namespace plimsy
