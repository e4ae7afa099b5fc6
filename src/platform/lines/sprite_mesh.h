// platform/lines/sprite_mesh.h: meshes of sprites: a textured quad, and the eraser's stamp.
// Plain code with no SDL in it; main thread. Backends: [x] any
//
// The eraser's stamp is a grid over the sprite's quad whose vertex alphas are the sprite
// picture's alpha: a coverage mask the renderer fills with the page background's picture at the
// same screen place. This works on every renderer, the software one included, which has no
// custom blend modes.
#pragma once

#include "platform/engine.h"
#include "platform/lines/mesh.h"
#include "platform/sprites.h"

namespace plimsy::platform {

// The sprite's quad: corners from its rectangle, pivot and pixels per unit, mapped by `toWorld`;
// texture coordinates from its rectangle (clamped to the texture). False (and nothing added)
// when the sprite has no texture or the quad has no area.
bool BuildSpriteQuad(const Sprite& sprite, const Affine& toWorld, Color tint, Mesh& out);

// The eraser stamp of a sprite: a grid of cells x cells over its quad (cells from 1 to 32),
// black, with the sprite's alpha times `alpha` at each grid point (a coverage mask); cells with
// no coverage are left out. False when the sprite has no picture or the quad has no area.
bool BuildCoverageGrid(const Sprite& sprite, const Affine& toWorld, float alpha, int cells,
                       Mesh& out);

// World corners of the sprite's quad (bottom-left, bottom-right, top-right, top-left).
bool SpriteCorners(const Sprite& sprite, const Affine& toWorld, Vector2 corners[4]);

}  // namespace plimsy::platform
