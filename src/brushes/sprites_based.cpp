#include "brushes/sprites_based.h"

namespace plimsy {

std::shared_ptr<ComponentsListStroke<platform::SpriteRenderer>> SpritesBased::CreateNewStroke(
    const std::shared_ptr<StrokeCommand>& cmd) {
  return std::make_shared<ComponentsListStroke<platform::SpriteRenderer>>(
      cmd, std::vector<platform::Ref<platform::SpriteRenderer>>{});
}

void SpritesBased::DrawStartPoint(const std::shared_ptr<StrokeCommand>& cmd) {
  DrawSprite(cmd->DrawnPoint(), 0);
}

void SpritesBased::DrawPoint(ProccessPointCommand& cmd) {
  DrawSprite(cmd.DrawnPoint(), cmd.Speed());
}

void SpritesBased::DrawSprite(Vector3 pos, float speed) {
  const SpritesBasedAsset& a = *spritesBasedAsset;
  // Created under the drawer's object and then placed at the world position: the same as
  // placing it first and re-parenting it keeping its world position.
  platform::GameObject* stamp = platform::GameObject::Create(kSpriteObjectName, &gameObject());
  auto* renderer = stamp->AddComponent<platform::SpriteRenderer>();
  renderer->SetSprite(a.sprite);
  renderer->SetMaterial(a.eraserMaterial);
  stamp->SetPosition(pos);
  float s = a.brushScale + a.sizeSpeedIncraseAmount * speed;
  stamp->SetLocalScale({s, s, s});
  CurrentStroke()->Element().emplace_back(renderer);
}

void SpritesBased::ChangeVisibility(bool isVisible) {
  for (const auto& stroke : Strokes())
    for (const auto& sprite : stroke->Element())
      if (sprite) sprite->gameObject().SetActive(isVisible);
}

}  // namespace plimsy
