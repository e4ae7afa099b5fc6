// app/ui_helpers.h: small components used across the shell.
// Main thread only.
#pragma once

#include "platform/engine.h"

namespace plimsy {

// Scales a world-space picture (the page background) so that it covers the screen: at
// creation, on Resize(), and again whenever the screen changes size.
class SpriteStretch : public platform::Component {
 public:
  PLIMSY_COMPONENT(SpriteStretch)
  bool KeepAspectRatio = true;
  void Resize();

 protected:
  void Awake() override { Resize(); }
  void LateUpdate() override;

 private:
  int width_ = -1, height_ = -1;
};

}  // namespace plimsy
