#include "brushes/sprite_shape_based.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace plimsy {

void SpriteShapeBased::SetBrushColorsAsset() {
  colorsAsset = std::dynamic_pointer_cast<ColorsAsset>(brushColorsAsset);
}

std::shared_ptr<ComponentsListStroke<platform::SpriteShapeController>>
SpriteShapeBased::CreateNewStroke(const std::shared_ptr<StrokeCommand>& cmd) {
  std::vector<platform::Ref<platform::SpriteShapeController>> shapes;
  shapes.emplace_back(CreateSpriteShapeController(cmd));
  return std::make_shared<ComponentsListStroke<platform::SpriteShapeController>>(cmd,
                                                                                 std::move(shapes));
}

platform::SpriteShapeController* SpriteShapeBased::CreateSpriteShapeController(
    const std::shared_ptr<StrokeCommand>& cmd) {
  platform::GameObject* tmpl =
      spriteShapeBasedAsset ? spriteShapeBasedAsset->spriteShapeTemplate.Get() : nullptr;
  platform::GameObject* shape = tmpl ? platform::GameObject::Instantiate(*tmpl, &gameObject())
                                     : platform::GameObject::Create("Sprite Shape", &gameObject());
  shape->SetPosition({0, 0, cmd->DrawnPoint().z});
  shape->SetLocalRotationZ(0);
  // A template missing a part still gives a working (unstyled) shape.
  auto* controller = shape->GetComponent<platform::SpriteShapeController>();
  if (!controller) controller = shape->AddComponent<platform::SpriteShapeController>();
  auto* renderer = shape->GetComponent<platform::SpriteShapeRenderer>();
  if (!renderer) renderer = shape->AddComponent<platform::SpriteShapeRenderer>();

  controller->spline.Clear();
  lastColor = colorsAsset ? StrokeColorFor(*cmd) : Color::White();
  // Widened: layers reach either end of the 32-bit range.
  int64_t queue = static_cast<int64_t>(cmd->Layer()) + kRenderQueueBase;
  renderer->SetRenderQueue(static_cast<int>(std::clamp<int64_t>(
      queue, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
  renderer->SetColor(lastColor);
  return controller;
}

platform::SpriteShapeController* SpriteShapeBased::CurrentShape() const {
  const auto& stroke = CurrentStroke();
  if (!stroke || stroke->Element().empty()) return nullptr;
  return stroke->Element().back().Get();
}

void SpriteShapeBased::DrawStartPoint(const std::shared_ptr<StrokeCommand>& cmd) {
  platform::SpriteShapeController* shape = CurrentShape();
  if (!shape) return;
  shape->spline.InsertPointAt(shape->spline.GetPointCount(), cmd->DrawnPoint());
}

void SpriteShapeBased::DrawPoint(ProccessPointCommand& cmd) {
  platform::SpriteShapeController* shape = CurrentShape();
  if (!shape) return;
  // A finger coming back to where the outline began closes it: the outline closes by itself,
  // and a point pushed away from the start would stand out as a bump there.
  const platform::Spline& spline = shape->spline;
  float safe = fillRateAsset->minDrawDistance;
  if (spline.GetPointCount() >= 3) {
    Vector3 d = cmd.DrawnPoint() - spline.GetPosition(0);
    if (d.x * d.x + d.y * d.y < safe * safe) return;
  }
  SafeSequentialInsertPointIntoSpline(shape->spline.GetPointCount(), cmd.DrawnPoint(),
                                      fillRateAsset->minDrawDistance, *shape);
}

void SpriteShapeBased::SafeSequentialInsertPointIntoSpline(
    int index, Vector3 position, float minimalSafeDistanceBetweenPoints,
    platform::SpriteShapeController& spriteShapeController) {
  platform::Spline& spline = spriteShapeController.spline;
  if (index < spline.GetPointCount() - 1) return;
  // An index past the end has no previous point to keep away from (and inserts nothing).
  if (index < 0 || index > spline.GetPointCount()) return;
  if (index == 0) {
    spline.InsertPointAt(index, position);
    return;
  }
  Vector3 a = spline.GetPosition(index - 1);
  Vector3 b = spline.GetPosition(0);
  Vector3 dA = Vector3::Normalize(position - a);
  Vector3 dB = Vector3::Normalize(position - b);
  float minSquared = minimalSafeDistanceBetweenPoints * minimalSafeDistanceBetweenPoints;
  if ((position - a).SqrMagnitude() < minSquared || (position - b).SqrMagnitude() < minSquared)
    position = position + Vector3::Normalize(dA + dB) * minimalSafeDistanceBetweenPoints;
  spline.InsertPointAt(index, position);
}

void SpriteShapeBased::ChangeVisibility(bool isVisible) {
  for (const auto& stroke : Strokes())
    for (const auto& shape : stroke->Element())
      if (shape) shape->gameObject().SetActive(isVisible);
}

}  // namespace plimsy
