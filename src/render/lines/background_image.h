// render/lines/background_image.h: the page background as the screen shows it, resampled
// on the CPU into a screen-sized picture.
// Plain code with no SDL in it; main thread. Backends: [x] any
//
// The renderer draws the page from this picture 1:1, so the page looks the same (smoothly
// filtered) on every renderer, the software one included, whose own scaled copies sample the
// nearest texel; and the eraser can show the page's exact pixels. It is rebuilt only when the
// background, the screen size or the camera changes.
#pragma once

#include "platform/engine.h"
#include "platform/images.h"
#include "render/sprites.h"

namespace plimsy::platform {

// Where the world lies on the screen: the world point at the screen centre and the scale.
struct PixelGrid {
  float centerX = 0, centerY = 0;
  float pixelsPerUnit = 1;
  int width = 0, height = 0;
};

// Renders `sprite` (through `toWorld`, tinted) over opaque black into out (resized to the
// grid). Bilinear sampling unless the texture asks for nearest. Without a sprite, or with one
// that has no picture, out is plain black.
void RenderBackgroundImage(const Sprite* sprite, const Affine& toWorld, Color tint,
                           const PixelGrid& grid, Image& out);

// The same in two steps, so that a new page colour costs only the second: the sprite resampled
// for the grid, untinted, with its alpha (transparent where it does not reach); then that
// picture tinted and laid over opaque black.
void ResampleBackgroundImage(const Sprite* sprite, const Affine& toWorld, const PixelGrid& grid,
                             Image& out);
void TintBackgroundImage(const Image& resampled, Color tint, Image& out);

}  // namespace plimsy::platform
