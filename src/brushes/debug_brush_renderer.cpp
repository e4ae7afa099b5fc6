#include "brushes/debug_brush_renderer.h"

#include <stdexcept>

namespace plimsy {

namespace {
[[noreturn]] void NotImplemented(const char* operation) {
  throw NotImplementedError(std::string(operation) + " is not implemented for the debug brush");
}

// A copy of a marker template at a world position, with no rotation, under `parent`.
void PlaceMarker(const platform::Ref<platform::GameObject>& tmpl, Vector3 at,
                 platform::GameObject& parent) {
  if (!tmpl) return;
  platform::GameObject* marker = platform::GameObject::Instantiate(*tmpl, &parent);
  marker->SetPosition(at);
  marker->SetLocalRotationZ(0);
}
}  // namespace

bool DebugBrushRenderer::CanUndo() {
  NotImplemented("CanUndo");
}
bool DebugBrushRenderer::CanRedo() {
  NotImplemented("CanRedo");
}
void DebugBrushRenderer::Undo() {
  NotImplemented("Undo");
}
void DebugBrushRenderer::Redo() {
  NotImplemented("Redo");
}
void DebugBrushRenderer::DisposeLeftStrokes() {
  NotImplemented("DisposeLeftStrokes");
}

void DebugBrushRenderer::Dispose() {
  EndStrokeInHand();
  // Only what this drawer made: another drawer's lines (a replay twin's, or the drawing under
  // a replay) are not this drawer's to destroy.
  std::vector<platform::LineRenderer*> lines;
  gameObject().GetComponentsInChildren(lines, /*includeInactive=*/true);
  for (platform::LineRenderer* line : lines) platform::GameObject::Destroy(&line->gameObject());
  std::vector<platform::SpriteRenderer*> markers;
  gameObject().GetComponentsInChildren(markers, /*includeInactive=*/true);
  for (platform::SpriteRenderer* marker : markers)
    platform::GameObject::Destroy(&marker->gameObject());
  lineRenderer_ = nullptr;
  addedPoints_.clear();
  lastProccessedIndex_ = 0;
}

void DebugBrushRenderer::InitializeNewStroke(const std::shared_ptr<StrokeCommand>&) {
  platform::GameObject* line =
      lineTemplate ? platform::GameObject::Instantiate(lineTemplate->gameObject(), &gameObject())
                   : platform::GameObject::Create("Debug Line", &gameObject());
  auto* renderer = line->GetComponent<platform::LineRenderer>();
  if (!renderer) renderer = line->AddComponent<platform::LineRenderer>();
  lineRenderer_ = renderer;
  lastProccessedIndex_ = 0;
  addedPoints_.clear();
}

void DebugBrushRenderer::DrawStartPoint(const std::shared_ptr<StrokeCommand>& cmd) {
  DrawPoint(cmd->DrawnPoint(), 0, cmd->StartPressure());
}

void DebugBrushRenderer::DrawPoint(ProccessPointCommand& cmd) {
  DrawPoint(cmd.DrawnPoint(), cmd.Speed(), cmd.Pressure());
}

void DebugBrushRenderer::DrawPoint(Vector3 position, float, float) {
  addedPoints_.push_back(position);
  int n = static_cast<int>(addedPoints_.size());
  if (n % 4 == 0 && lastProccessedIndex_ < n - 1) {
    const Vector3* last = &addedPoints_[static_cast<size_t>(n - 4)];
    FillCurve(last[0], last[1], last[2], last[3], segmentSize);
    lastProccessedIndex_ = n - 1;
  }
  DrawAddedPoint(addedPoints_.back());
}

void DebugBrushRenderer::FillCurve(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, float step) {
  std::vector<Vector3> curve;
  for (float t = 0; t <= 1; t += step) {
    Vector3 p = BezierUtils::GetPointOnBezierCurve(t, p0, p1, p2, p3);
    curve.push_back(p);
    PlaceMarker(debugPointTemplate, p, gameObject());
    if (!(step > 0)) break;  // a non-positive step would never reach the end
  }
  platform::LineRenderer* line = lineRenderer_.Get();
  if (!line) return;
  std::vector<Vector3> positions = line->positions();
  positions.resize(positions.size() >= 3 ? positions.size() - 3 : 0);
  positions.insert(positions.end(), curve.begin(), curve.end());
  line->SetPositions(std::move(positions));
}

void DebugBrushRenderer::DrawAddedPoint(Vector3 worldPosition) {
  platform::LineRenderer* line = lineRenderer_.Get();
  if (!line) return;
  line->AddPosition(worldPosition);
  PlaceMarker(addedPointTemplate, worldPosition, line->gameObject());
}

}  // namespace plimsy
