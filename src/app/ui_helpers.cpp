#include "app/ui_helpers.h"

#include "platform/sprite_stretch.h"

namespace plimsy {

void SpriteStretch::Resize() {
  platform::Engine& e = platform::Engine::Current();
  width_ = e.ScreenWidth();
  height_ = e.ScreenHeight();
  platform::StretchSpriteToScreen(gameObject(), KeepAspectRatio);
}

void SpriteStretch::LateUpdate() {
  platform::Engine& e = platform::Engine::Current();
  if (e.ScreenWidth() != width_ || e.ScreenHeight() != height_) Resize();
}

}  // namespace plimsy
