// interface/keep_flight.h: the moment a drawing is kept. A snapshot of the page, on a white
// card with a soft shadow, shrinks from the whole screen into the place where drawings are
// kept (a control of the screen: the target), along a gentle arc, and fades into it as the
// target gives a little hop. Nothing in it takes touches. Main thread only.
//
// Fly(picture, target) starts a flight (a flight still going ends at once first); the
// snapshot shows the picture stretched to the screen's shape. Each frame (late update) moves
// it: by `duration` seconds it has the target's size on the target's middle, then it is hidden
// and the target hops (scaled up to `hop` and back over `hopDuration` seconds). A target that
// went away (or is hidden) ends the flight where it is. onLanded is raised at the landing.
#pragma once

#include <memory>

#include "platform/engine.h"
#include "util/event.h"
#include "platform/texture.h"
#include "ui/tween.h"
#include "ui/ui.h"

namespace plimsy {

class KeepFlight : public platform::Component {
 public:
  PLIMSY_COMPONENT(KeepFlight)

  // The card that flies and the snapshot on it (built by InterfaceBuilder::KeepFlight).
  platform::Ref<platform::ui::RectTransform> card;
  platform::Ref<platform::ui::Image> snapshot;
  float duration = 0.75f;
  platform::Ease ease = platform::Ease::InOutCubic;
  float startShare = 0.86f;  // of the screen's size, at the start
  float arc = 70;            // units the path bows upwards at its middle
  float hop = 1.22f;
  float hopDuration = 0.32f;
  platform::Event<> onLanded;

  void Fly(std::shared_ptr<platform::Texture> picture, platform::GameObject* target);
  bool IsFlying() const { return flying_; }
  // From 0 at the start to 1 at the landing, while flying.
  float Progress() const { return duration > 0 ? std::min(1.0f, elapsed_ / duration) : 1.0f; }

 protected:
  void LateUpdate() override;

 private:
  void Land();
  // Puts the card where it is `t` of the way (0 to 1); false when there is nowhere to go.
  bool Place(float t);
  platform::Ref<platform::GameObject> target_;
  bool flying_ = false;
  float elapsed_ = 0;
  // The target's hop after a landing (seconds since it began), while it lasts.
  platform::Ref<platform::GameObject> hopping_;
  float hopElapsed_ = -1;
  Vector3 hopBaseScale_{1, 1, 1};
};

}  // namespace plimsy
