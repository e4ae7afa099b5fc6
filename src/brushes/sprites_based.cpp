#include "brushes/sprites_based.h"

namespace plimsy {

std::shared_ptr<ComponentsListStroke<platform::SpriteTrailRenderer>> SpritesBased::CreateNewStroke(
    const std::shared_ptr<StrokeCommand>& cmd) {
  const SpritesBasedAsset& a = *spritesBasedAsset;
  // The stroke before is over: its stamps need no room to grow.
  if (CurrentStroke())
    for (const auto& trail : CurrentStroke()->Element())
      if (trail) trail->ShrinkToFit();
  // The stroke's object lies at the world origin under the drawer's object, so its stamps'
  // positions are world positions seen from it.
  platform::GameObject* object = platform::GameObject::Create(kSpriteObjectName, &gameObject());
  object->SetPosition({0, 0, 0});
  auto* trail = object->AddComponent<platform::SpriteTrailRenderer>();
  trail->SetSprite(a.sprite);
  trail->SetMaterial(a.eraserMaterial);
  std::vector<platform::Ref<platform::SpriteTrailRenderer>> element;
  element.emplace_back(trail);
  return std::make_shared<ComponentsListStroke<platform::SpriteTrailRenderer>>(cmd,
                                                                               std::move(element));
}

void SpritesBased::DrawStartPoint(const std::shared_ptr<StrokeCommand>& cmd) {
  DrawSprite(cmd->DrawnPoint(), 0);
}

void SpritesBased::DrawPoint(ProccessPointCommand& cmd) {
  DrawSprite(cmd.DrawnPoint(), cmd.Speed());
}

void SpritesBased::DrawSprite(Vector3 pos, float speed) {
  const SpritesBasedAsset& a = *spritesBasedAsset;
  const auto& element = CurrentStroke()->Element();
  platform::SpriteTrailRenderer* trail = element.empty() ? nullptr : element.front().Get();
  if (!trail) return;  // the stroke's object was destroyed
  float s = a.brushScale + a.sizeSpeedIncraseAmount * speed;
  trail->AddStamp(trail->gameObject().LocalToWorld().Inverse().Apply(pos), s);
}

void SpritesBased::ChangeVisibility(bool isVisible) {
  for (const auto& stroke : Strokes())
    for (const auto& trail : stroke->Element())
      if (trail) trail->gameObject().SetActive(isVisible);
}

}  // namespace plimsy
