#include "interface/animated.h"

#include <algorithm>
#include <cmath>

#include "ui/ui.h"

namespace plimsy {

using platform::Engine;
using platform::GameObject;
using platform::Ref;
using platform::Tween;
namespace ui = platform::ui;

namespace {

float NonNegative(float v) {
  return std::isfinite(v) && v > 0 ? v : 0;
}

platform::EaseParams ParamsOf(const AnimationAsset& s) {
  if (!s.elasticValues) return {};
  return platform::EaseParams::FromAmplitudeAndPeriod(s.elasticValues->amplitude,
                                                      s.elasticValues->period);
}

}  // namespace

float AnimationAsset::PlayLength() const {
  float length = 0;
  if (animatePosition) length = NonNegative(positionDelay) + NonNegative(positionDuration);
  if (animateScale) length = std::max(length, NonNegative(scaleDelay) + NonNegative(scaleDuration));
  return length;
}

Animated::Animated(const Animated& other)
    : Component(other),
      animationAsset(other.animationAsset),
      supportsBackwardsAnimation(other.supportsBackwardsAnimation),
      backwardAnimationAsset(other.backwardAnimationAsset) {}

void Animated::Awake() {
  if (remembered_) return;
  remembered_ = true;
  originalScaleValue = gameObject().localScale().x;
  if (auto* rt = gameObject().GetComponent<ui::RectTransform>()) {
    originalXPos = rt->anchoredPosition.x;
    originalYPos = rt->anchoredPosition.y;
  }
}

void Animated::OnEnable() {
  if (completing_) return;  // activated by its own completion: already where it belongs
  if (animationAsset && animationAsset->animateWhenActivated) Play(*animationAsset);
}

void Animated::OnDisable() {
  StopAnimations();
}

void Animated::Animate() {
  if (animationAsset) Play(*animationAsset);
}

void Animated::AnimateBackwards() {
  if (supportsBackwardsAnimation && backwardAnimationAsset) Play(*backwardAnimationAsset);
}

bool Animated::IsAnimating() const {
  return position_.IsActive() || scale_.IsActive();
}

float Animated::BackwardPlayLength() const {
  if (!supportsBackwardsAnimation || !backwardAnimationAsset) return 0;
  return backwardAnimationAsset->PlayLength();
}

void Animated::StopAnimations() {
  position_.Kill();
  scale_.Kill();
  platform::KillTweens(gameObject());
  if (auto* rt = gameObject().GetComponent<ui::RectTransform>()) platform::KillTweens(*rt);
}

void Animated::Play(const AnimationAsset& s) {
  Awake();  // remembers the originals if the element was never active
  const platform::EaseParams params = ParamsOf(s);
  const int loops = s.loop ? -1 : 1;
  auto* rt = gameObject().GetComponent<ui::RectTransform>();
  if (s.animatePosition && rt) {
    position_.Kill();
    Tween t;
    if (s.direction == MoveDirection::Horizontal) {
      const float end = s.setPositionEndValue ? s.positionEndValue : originalXPos;
      t = platform::TweenAnchorPosX(*rt, s.positionFromValue, end, s.positionDuration);
    } else {
      float end = s.setPositionEndValue ? s.positionEndValue : originalYPos;
      if (animationAsset && animationAsset->adjustForVerticalSafeArea) {
        // Where the bottom edge would be on screen at the end, against the safe area.
        const float parentScale = [&] {
          const GameObject* parent = gameObject().parent();
          const auto* prt = parent ? parent->GetComponent<ui::RectTransform>() : nullptr;
          if (!prt) return 1.0f;
          const platform::Affine m = prt->Placement().toScreen;
          return std::sqrt(m.c * m.c + m.d * m.d);
        }();
        const float pivotNow = rt->ScreenPosition().y;
        const float pivotAtEnd = pivotNow + (end - rt->anchoredPosition.y) * parentScale;
        const float height = rt->rect().h * originalScaleValue * parentScale;
        const float bottom = pivotAtEnd - height * rt->pivot.y;
        const float safeBottom = ui::UiSystem::Of(Engine::Current()).SafeArea().y;
        if (bottom < safeBottom && parentScale > 1e-6f) end += (safeBottom - bottom) / parentScale;
      }
      t = platform::TweenAnchorPosY(*rt, s.positionFromValue, end, s.positionDuration);
    }
    t.SetEase(s.positionEase, params).SetDelay(s.positionDelay).SetLoops(loops, s.loopType);
    const bool deactivate = s.deactivateOnCompleted;
    Ref<Animated> self(this);
    t.OnComplete([self, deactivate] {
      Animated* animated = self.Get();
      if (!animated) return;
      animated->completing_ = true;
      animated->gameObject().SetActive(!deactivate);
      if (Animated* still = self.Get()) still->completing_ = false;
    });
    position_ = t;
  }
  if (s.animateScale) {
    scale_.Kill();
    const float end = s.setScaleEndValue ? s.scaleEndValue : originalScaleValue;
    scale_ = platform::TweenScale(gameObject(), s.scaleFromValue, end, s.scaleDuration);
    scale_.SetEase(s.scaleEase, params).SetDelay(s.scaleDelay).SetLoops(loops, s.loopType);
  }
}

}  // namespace plimsy
