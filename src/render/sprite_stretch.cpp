/*
 * Scales an object so that its sprite covers the main camera's view, on request and again from
 * LateUpdate once the screen size differs from the one Resize stored.
 */
#include "render/sprite_stretch.h"

#include <algorithm>

#include "platform/camera.h"
#include "render/sprites.h"

namespace plimsy::platform {

bool StretchSpriteToScreen(GameObject& object, bool keepAspectRatio) {
  const SpriteRenderer* renderer = object.GetComponent<SpriteRenderer>();
  if (!renderer || !renderer->sprite()) return false;
  Vector2 size = renderer->sprite()->Size();
  if (size.x <= 0 || size.y <= 0) return false;
  const Camera& camera = Engine::Current().mainCamera();
  Vector3 corner =
      camera.ScreenToWorldPoint({static_cast<float>(camera.PixelWidth()),
                                 static_cast<float>(camera.PixelHeight()), camera.position.z});
  // The corner counts as half the view, measured from the world origin: corner.x 8 with a sprite 4
  // wide gives 2 * 8 / 4 = 4, a width of 16.
  float x = 2 * corner.x / size.x;
  float y = 2 * corner.y / size.y;
  if (keepAspectRatio) x = y = std::max(x, y);
  object.SetLocalScale({x, y, 1});
  return true;
}

void SpriteStretch::Resize() {
  Engine& e = Engine::Current();
  // Stored even if the stretch then returns false, so LateUpdate does not try again until the size
  // changes.
  width_ = e.ScreenWidth();
  height_ = e.ScreenHeight();
  StretchSpriteToScreen(gameObject(), KeepAspectRatio);
}

void SpriteStretch::LateUpdate() {
  Engine& e = Engine::Current();
  if (e.ScreenWidth() != width_ || e.ScreenHeight() != height_) Resize();
}

}  // namespace plimsy::platform
