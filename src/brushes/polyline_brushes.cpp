#include "brushes/polyline_brushes.h"

#include <exception>

#include "platform/crash_reporting.h"

namespace plimsy {

std::shared_ptr<platform::Polyline> CreatePolyline(float feather, bool transparent,
                                                   int renderOrder) {
  auto p = platform::Polyline::Create();
  p->SetFeather(feather);
  p->SetTransparent(transparent);
  p->SetWidthMultiplier(1);
  p->SetWidthMode(platform::LineWidthMode::WorldXY);
  p->SetRenderOrder(renderOrder);
  return p;
}

std::shared_ptr<platform::Polyline> PolylineBased::CreateNewDrawable(int layer) {
  auto p = CreatePolyline(polylineAsset->feather, polylineAsset->transparent, layer);
  p->SetSmooth(polylineAsset->smooth);
  return p;
}

std::shared_ptr<DrawableStroke<platform::Polyline>> PolylineBased::CreateNewStroke(
    const std::shared_ptr<StrokeCommand>& cmd) {
  return std::make_shared<DrawableStroke<platform::Polyline>>(cmd, CurrentDrawable());
}

void PolylineBased::DrawStartPoint(const std::shared_ptr<StrokeCommand>& cmd) {
  Vector3 p = cmd->DrawnPoint();
  DrawPoint(p, GetColor(p), GetWidth(0, 0));
}

void PolylineBased::DrawPoint(ProccessPointCommand& cmd) {
  try {
    Vector3 p = cmd.DrawnPoint();
    DrawPoint(p, GetColor(p), GetWidth(cmd.Speed(), cmd.Pressure()));
  } catch (const std::exception& e) {
    std::string stroke = CurrentStroke() ? CurrentStroke()->ToString() : std::string("null");
    platform::CrashReporting::Log(
        "PolylineBased.DrawPoint(ProccessPointCommand proccessPointCommand) crashed, "
        "proccessPointCommand:" +
        cmd.ToString() + ", CurrentStroke:" + stroke);
    platform::CrashReporting::RecordException(e);
  }
}

void PolylineBased::DrawPoint(Vector3 position, Color color, float width) {
  platform::Polyline& line = *CurrentStroke()->Element();
  TakeTheFirstMovesWidth(line, width);
  line.AddVertex(position, color, width);
}

void TakeTheFirstMovesWidth(platform::Polyline& line, float width) {
  if (line.VertexCount() != 1) return;
  platform::PolylineVertex start = line.Vertex(0);
  start.width = width;
  line.SetVertex(0, start);
}

Color PolylineBased::GetColor(Vector3) {
  return Color::White();
}

float PolylineBased::GetWidth(float speed, float pressure) {
  return polylineAsset->GetWidth(speed, pressure);
}

void ColoredPolylineAtEachStroke::InitializeNewStroke(const std::shared_ptr<StrokeCommand>& cmd) {
  PolylineBased::InitializeNewStroke(cmd);
  lastColor = StrokeColorFor(*cmd);
}

void RandomColoreAtEachPointBrush::SetBrushColorsAsset() {
  distantsColorsAsset = std::dynamic_pointer_cast<DistantsColors>(brushColorsAsset);
}

void RandomColoreAtEachPointBrush::InitializeNewStroke(const std::shared_ptr<StrokeCommand>& cmd) {
  PolylineBased::InitializeNewStroke(cmd);
  if (distantsColorsAsset) distantsColorsAsset->Reset();
}

Color RandomColoreAtEachPointBrush::GetColor(Vector3 position) {
  const auto& line = CurrentDrawable();
  if (!line || !distantsColorsAsset) return Color::White();
  bool first = line->VertexCount() == 0;
  Color c = distantsColorsAsset->GetColor(first, position);
  // The stroke starts in its recorded colour (the palette's first when drawn live), also one
  // the palette no longer holds.
  if (first && CurrentStrokeCommand()) {
    c = StrokeColorFor(*CurrentStrokeCommand());
    distantsColorsAsset->lastColor = c;
  }
  return c;
}

void TexturedLineAtEachStroke::InitializeNewStroke(const std::shared_ptr<StrokeCommand>& cmd) {
  PolylineBased::InitializeNewStroke(cmd);
  const auto& line = CurrentDrawable();
  if (!line || !brushColorsAsset) return;
  if (ColorDescriptorRef d = StrokeDescriptorFor(*cmd)) {
    line->SetTexture(d->texture);
    line->SetTextureOffset(d->textureOffset);
  }
}

}  // namespace plimsy
