// interface/animated.h: a reusable slide-and-scale animation for panels (the colour palette
// slides with it, dialogs pop with it), played from designer settings.
// Main thread only. The tweens run in step 5 of the frame (ui/tween.h).
//
// Playing settings S starts both animations at once, each after its own delay:
//   position (S.animatePosition, needs a RectTransform): the anchored x (Horizontal) or y
//     (Vertical) jumps to S.positionFromValue when the animation is created and travels to the
//     end: S.positionEndValue when S.setPositionEndValue, else the remembered original. A
//     vertical end is raised so that the element's bottom edge is not below the safe area when
//     the forward settings ask for it (adjustForVerticalSafeArea). When it completes, the
//     element is deactivated (S.deactivateOnCompleted) or activated.
//   scale (S.animateScale): the uniform local scale jumps to S.scaleFromValue and travels to
//     S.scaleEndValue when S.setScaleEndValue, else to the remembered original.
// Both use their ease with the amplitude and period of S.elasticValues (the defaults when it
// has none) and repeat forever with S.loopType when S.loop is set. A new play replaces the
// animations still running on the element (they stop where they are, without completing).
//
// The original position is the element's anchored position when the component first wakes
// (the value the animations move), and the original scale its local x scale then.
// Activating the element plays the forward settings when they say animateWhenActivated;
// deactivating it stops its animations where they are.
#pragma once

#include <memory>
#include <string>

#include "platform/engine.h"
#include "ui/tween.h"

namespace plimsy {

enum class MoveDirection { Vertical = 0, Horizontal = 1 };

struct ElasticAnimationAsset {
  std::string name;
  float amplitude = 1.70158f;
  float period = 0;
};

struct AnimationAsset {
  std::string name;
  bool animateWhenActivated = true;
  bool animatePosition = false;
  MoveDirection direction = MoveDirection::Vertical;
  float positionDuration = 1;
  float positionFromValue = 0;
  bool setPositionEndValue = false;
  float positionEndValue = 0;
  bool adjustForVerticalSafeArea = false;
  float positionDelay = 0;
  platform::Ease positionEase = platform::Ease::OutElastic;
  bool deactivateOnCompleted = false;
  bool animateScale = true;
  float scaleFromValue = 0.1f;
  bool setScaleEndValue = false;
  float scaleEndValue = 1;
  float scaleDuration = 1;
  float scaleDelay = 0;
  platform::Ease scaleEase = platform::Ease::OutElastic;
  // Null: the default amplitude and period.
  std::shared_ptr<ElasticAnimationAsset> elasticValues;
  bool loop = false;
  platform::LoopType loopType = platform::LoopType::Restart;

  // Seconds from the start of a play until both animations have played once (delays
  // included); 0 when it animates nothing.
  float PlayLength() const;
};

class Animated : public platform::Component {
 public:
  PLIMSY_COMPONENT(Animated)
  Animated() = default;
  Animated(const Animated& other);

  std::shared_ptr<AnimationAsset> animationAsset;
  bool supportsBackwardsAnimation = false;
  std::shared_ptr<AnimationAsset> backwardAnimationAsset;

  float originalScaleValue = 1;
  float originalXPos = 0;
  float originalYPos = 0;

  // Plays animationAsset.
  void Animate();
  // Plays backwardAnimationAsset, only when supportsBackwardsAnimation is set and it exists.
  void AnimateBackwards();

  // Whether a position or scale animation of this element is running.
  bool IsAnimating() const;
  // Seconds a backward play lasts (0 when AnimateBackwards does nothing).
  float BackwardPlayLength() const;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Play(const AnimationAsset& settings);
  void StopAnimations();

  platform::Tween position_, scale_;
  bool remembered_ = false;
  bool completing_ = false;  // inside the position animation's completion
};

}  // namespace plimsy
