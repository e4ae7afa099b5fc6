#include "brushes/sprites_based.h"

#include <cmath>
#include <numbers>

#include "platform/input.h"

namespace plimsy {

namespace {
bool AFingerIsDown() {
  const platform::Input& input = platform::Engine::Current().input();
  return !input.ActiveTouches().empty() || input.Pen().tipPressed;
}
constexpr int kRingSegments = 48;
}  // namespace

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
  // A stroke started by a finger may show the ring until no finger is down (the finger that
  // starts it is counted among the touches only after its own callback, so Update decides).
  ringLive_ = showTouchRing && !IsReplaying();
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
  lastScale_ = s;
}

void SpritesBased::Update() {
  if (ringLive_ && !AFingerIsDown()) ringLive_ = false;
  ringShown_ = ringLive_ && IsSelected() && !IsReplaying() && HasStrokeInHand() &&
               spritesBasedAsset && spritesBasedAsset->sprite;
  if (!ringShown_) return;
  Vector2 size = spritesBasedAsset->sprite->Size();
  float radius = 0.5f * std::max(size.x, size.y) * std::fabs(lastScale_) * kTouchRingReach;
  PlaceTouchRing(LastDrawnPoint(), radius);
  ringShade_->Submit();
  ringLight_->Submit();
}

void SpritesBased::PlaceTouchRing(Vector3 centre, float radius) {
  if (!ringShade_) {
    // Soft grey under a thin light line: it reads on pale pages and on dark photos alike.
    // An overlay above every stroke, in screen pixels whatever the zoom.
    auto make = [](int order) {
      auto p = platform::Polyline::Create();
      p->SetFeather(0.5f);
      p->SetTransparent(true);
      p->SetWidthMode(platform::LineWidthMode::Pixels);
      p->SetRenderOrder(order);
      p->SetOverlay(true);
      return p;
    };
    ringShade_ = make(0);
    ringLight_ = make(1);
    ringRadius_ = -1;
  }
  if (centre == ringCentre_ && radius == ringRadius_) return;
  ringCentre_ = centre;
  ringRadius_ = radius;
  ringShade_->ClearVertices();
  ringLight_->ClearVertices();
  for (int i = 0; i <= kRingSegments; ++i) {
    float a = 2 * std::numbers::pi_v<float> * static_cast<float>(i % kRingSegments) /
              static_cast<float>(kRingSegments);
    Vector3 p{centre.x + radius * std::cos(a), centre.y + radius * std::sin(a), centre.z};
    ringShade_->AddVertex(p, {0.15f, 0.15f, 0.2f, 0.45f}, 4.0f);
    ringLight_->AddVertex(p, {1, 1, 1, 0.75f}, 1.6f);
  }
}

void SpritesBased::ChangeVisibility(bool isVisible) {
  for (const auto& stroke : Strokes())
    for (const auto& trail : stroke->Element())
      if (trail) trail->gameObject().SetActive(isVisible);
}

}  // namespace plimsy
