// platform/camera.h: the orthographic main camera and the screen <-> world conversions.
// Main thread only. Backends: [x] sdl  [x] headless (the conversions are plain arithmetic)
//
// Screen positions are in pixels of the render target with the origin at the bottom-left corner
// and y pointing up (input, UI and the camera all use this convention; the SDL backend converts
// from SDL's top-left origin when it reads events). The camera sits at (0, 0, -10) looking
// towards +z with an orthographic half-height of 5 world units, so at every window size the
// screen centre is world (0, 0) and the top edge is y = 5; x extends by the aspect ratio.
#pragma once

#include "util/math.h"

namespace plimsy::platform {

class Engine;
struct Image;

class Camera {
 public:
  explicit Camera(Engine& engine) : engine_(engine) {}

  Vector3 position{0, 0, -10};
  float orthographicSize = 5;  // half of the visible height, world units

  // The world point seen at screen position (x, y) at distance `depth` in front of the camera
  // (z = position.z + depth).
  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  Vector3 WorldToScreenPoint(Vector3 world) const;
  // World units per screen pixel at the current size.
  float WorldUnitsPerPixel() const;
  int PixelWidth() const;
  int PixelHeight() const;

  // The composed screen of the last rendered frame (world and UI), whole and opaque (alpha
  // 255), read back from the renderer; a backend that does not keep its frames draws the last
  // one again for it (EngineBackend::ReadPixels). False when the engine has no renderer.
  bool CaptureScreen(Image& out) const;

 private:
  Engine& engine_;
};

}  // namespace plimsy::platform
