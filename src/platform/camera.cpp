#include "platform/camera.h"

#include "platform/engine.h"

namespace plimsy::platform {

int Camera::PixelWidth() const {
  return engine_.ScreenWidth();
}
int Camera::PixelHeight() const {
  return engine_.ScreenHeight();
}

float Camera::WorldUnitsPerPixel() const {
  int h = PixelHeight();
  return h > 0 ? 2.0f * orthographicSize / static_cast<float>(h) : 0.0f;
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
  float upp = WorldUnitsPerPixel();
  float halfW = 0.5f * static_cast<float>(PixelWidth());
  float halfH = 0.5f * static_cast<float>(PixelHeight());
  return {position.x + (screen.x - halfW) * upp, position.y + (screen.y - halfH) * upp,
          position.z + screen.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
  float upp = WorldUnitsPerPixel();
  if (upp <= 0) return {};
  float halfW = 0.5f * static_cast<float>(PixelWidth());
  float halfH = 0.5f * static_cast<float>(PixelHeight());
  return {(world.x - position.x) / upp + halfW, (world.y - position.y) / upp + halfH,
          world.z - position.z};
}

bool Camera::CaptureScreen(Image& out) const {
  bool ok = engine_.backend().ReadPixels(engine_, out);
  // A capture may have drawn into the target that shows the frame (a frame not yet whole is
  // drawn again for it): the next frame is drawn whatever it describes.
  engine_.RequestRedraw();
  return ok;
}

}  // namespace plimsy::platform
