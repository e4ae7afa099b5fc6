// render/sprite_stretch.h: scaling a world-space picture so that it covers the screen (the
// board's page background), as a function and as a component.
// Main thread only. Backends: [x] sdl  [x] headless (plain arithmetic on the main camera)
#pragma once

#include "platform/engine.h"

namespace plimsy::platform {

// Sets the local scale of `object` so that the sprite of its SpriteRenderer covers the screen
// of the current engine's main camera: with corner the world point of the screen's top-right
// corner (seen at a depth equal to the camera's z position), the scale is
// x = corner.x / (sprite width / 2) and y = corner.y / (sprite height / 2), the sprite's size
// being its world size at scale 1. With keepAspectRatio both become the larger of the two (the
// picture keeps its shape and overflows one pair of edges). The z scale becomes 1.
// Returns false, changing nothing, when the object has no SpriteRenderer, the renderer has no
// sprite, or the sprite has no size.
bool StretchSpriteToScreen(GameObject& object, bool keepAspectRatio);

// The component form: stretches its own object at Awake, on Resize(), and again in step 5 of
// every frame in which the screen changed size.
class SpriteStretch : public Component {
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

}  // namespace plimsy::platform
