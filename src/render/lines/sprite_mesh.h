// render/lines/sprite_mesh.h: meshes of sprites: a textured quad. (The eraser's stamps are
// no meshes: their coverage is worked out on the CPU, render/lines/eraser_mask.h.)
// Plain code with no SDL in it; main thread. Backends: [x] any
#pragma once

#include "platform/engine.h"
#include "render/lines/mesh.h"
#include "render/sprites.h"

namespace plimsy::platform {

// The sprite's quad: corners from its rectangle, pivot and pixels per unit, mapped by `toWorld`;
// texture coordinates from its rectangle (clamped to the texture). False (and nothing added)
// when the sprite has no texture or the quad has no area.
bool BuildSpriteQuad(const Sprite& sprite, const Affine& toWorld, Color tint, Mesh& out);

}  // namespace plimsy::platform
