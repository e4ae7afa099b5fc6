/*
 * Flies a picture of the screen into a target control, one frame at a time. Fly sets the picture
 * and places the card at once, LateUpdate then advances the time and calls Place, and Land hides
 * the card, starts the target's hop and raises onLanded. The hop runs in LateUpdate once the
 * flight is over, on its own clock and its own reference to the object.
 */
#include "interface/keep_flight.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace plimsy {

namespace ui = platform::ui;

// An earlier flight is landed, with its onLanded, even when the new one cannot start for want of a
// card, snapshot or picture.
void KeepFlight::Fly(std::shared_ptr<platform::Texture> picture, platform::GameObject* target) {
  if (flying_) Land();
  ui::Image* image = snapshot.Get();
  ui::RectTransform* rect = card.Get();
  if (!image || !rect || !picture) return;
  image->texture = std::move(picture);
  image->sprite = nullptr;
  target_ = target;
  elapsed_ = 0;
  flying_ = true;
  rect->gameObject().SetActive(true);
  Place(0);  // in place from the first frame it shows
}

void KeepFlight::LateUpdate() {
  // A negative hopElapsed_ means no hop. This comes before the flight, so a hop started by Land
  // below is first moved in the next frame. The square root puts the peak at a quarter of
  // hopDuration.
  if (hopElapsed_ >= 0) {
    hopElapsed_ += platform::Engine::Current().DeltaTime();
    const float t = hopDuration > 0 ? std::min(1.0f, hopElapsed_ / hopDuration) : 1.0f;
    // Up quickly and back softly: a hop, not a throb.
    const float lift = (hop - 1) * std::sin(std::numbers::pi_v<float> * std::sqrt(t));
    if (platform::GameObject* o = hopping_.Get())
      o->SetLocalScale(
          {hopBaseScale_.x * (1 + lift), hopBaseScale_.y * (1 + lift), hopBaseScale_.z});
    if (t >= 1) {
      if (platform::GameObject* o = hopping_.Get()) o->SetLocalScale(hopBaseScale_);
      hopping_ = nullptr;
      hopElapsed_ = -1;
    }
  }
  if (!flying_) return;
  elapsed_ += platform::Engine::Current().DeltaTime();
  if (!Place(Progress()) || Progress() >= 1) Land();
}

bool KeepFlight::Place(float t) {
  ui::RectTransform* rect = card.Get();
  platform::GameObject* target = target_.Get();
  if (!rect || !target || !target->activeInHierarchy()) return false;
  ui::UiSystem& interface = ui::UiSystem::Of(platform::Engine::Current());
  const auto* homeRect = gameObject().GetComponent<ui::RectTransform>();
  const auto* targetRect = target->GetComponent<ui::RectTransform>();
  if (!homeRect || !targetRect) return false;
  const ui::UiPlacement home = interface.PlacementOf(*homeRect);
  const float scale = home.PixelScale();
  if (scale <= 0) return false;
  const Rect screen = home.ScreenBounds();
  const Rect goal = interface.PlacementOf(*targetRect).ScreenBounds();
  // Both ends in this element's units, from its middle.
  const Vector2 size{screen.w / scale, screen.h / scale};
  const Vector2 fromSize{size.x * startShare, size.y * startShare};
  const Vector2 to{(goal.x + goal.w / 2 - (screen.x + screen.w / 2)) / scale,
                   (goal.y + goal.h / 2 - (screen.y + screen.h / 2)) / scale};
  // The card ends at 0.8 of the target's shorter side, in the screen's shape: for a target 100
  // units square and a 1280 x 800 screen, 80 x 50.
  const float side = std::min(goal.w, goal.h) / scale * 0.8f;
  const float aspect = size.y > 0 ? size.x / size.y : 1;
  const Vector2 toSize{aspect >= 1 ? side : side * aspect, aspect >= 1 ? side / aspect : side};
  const float e = platform::EvaluateEase(ease, t);
  // It shrinks faster than it travels, so it is small well before it arrives.
  const float s = 1 - (1 - e) * (1 - e);
  rect->anchoredPosition = {to.x * e, to.y * e + arc * std::sin(std::numbers::pi_v<float> * e)};
  rect->sizeDelta = {fromSize.x + (toSize.x - fromSize.x) * s,
                     fromSize.y + (toSize.y - fromSize.y) * s};
  // It fades into the target over the last part of the way.
  const float alpha = std::clamp((1 - t) / 0.2f, 0.0f, 1.0f);
  if (auto* face = rect->gameObject().GetComponent<ui::Image>()) face->color.a = alpha;
  if (ui::Image* image = snapshot.Get()) image->color.a = alpha;
  return true;
}

void KeepFlight::Land() {
  flying_ = false;
  if (ui::RectTransform* rect = card.Get()) rect->gameObject().SetActive(false);
  if (ui::Image* image = snapshot.Get()) image->texture = nullptr;
  if (platform::GameObject* target = target_.Get(); target && target->activeInHierarchy()) {
    // Gives the object its own scale back before localScale() is read; with the same target, a
    // scale caught in mid-hop would otherwise become the new base.
    if (platform::GameObject* earlier = hopping_.Get()) earlier->SetLocalScale(hopBaseScale_);
    hopping_ = target;
    hopBaseScale_ = target->localScale();
    hopElapsed_ = 0;
  }
  target_ = nullptr;
  // Raised last, also when the target was gone, so a handler finds IsFlying() false.
  onLanded.Invoke();
}

}  // namespace plimsy
