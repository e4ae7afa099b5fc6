// Sprite quads (render/lines/sprite_mesh.h).
#include "render/lines/sprite_mesh.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace plimsy::platform {
namespace {

// Builds a sprite's textured quad in the world. SpriteCorners sizes the rectangle in world units
// about its pivot and maps the corners through Map; BuildSpriteQuad then pairs them with texture
// coordinates and adds two triangles. Everything is checked before the first vertex is added, so a
// refused sprite leaves the mesh as it was.
Vector2 Map(const Affine& m, float x, float y) {
  Vector3 p = m.Apply({x, y, 0});
  return {p.x, p.y};
}

float TwiceArea(Vector2 a, Vector2 b, Vector2 c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

}  // namespace

namespace {
// World corners of the sprite's quad (bottom-left, bottom-right, top-right, top-left).
bool SpriteCorners(const Sprite& sprite, const Affine& toWorld, Vector2 corners[4]) {
  // Written as negated comparisons so that NaN is refused along with zero and negative values.
  if (!(sprite.pixelsPerUnit > 0) || !(sprite.rect.w > 0) || !(sprite.rect.h > 0)) return false;
  float w = sprite.rect.w / sprite.pixelsPerUnit, h = sprite.rect.h / sprite.pixelsPerUnit;
  // The pivot is a fraction of the size and lands on the local origin: 100 x 50 pixels at 100 per
  // unit with pivot (0.5, 0.5) start at (-0.5, -0.25).
  float x0 = -sprite.pivot.x * w, y0 = -sprite.pivot.y * h;
  corners[0] = Map(toWorld, x0, y0);
  corners[1] = Map(toWorld, x0 + w, y0);
  corners[2] = Map(toWorld, x0 + w, y0 + h);
  corners[3] = Map(toWorld, x0, y0 + h);
  for (int i = 0; i < 4; ++i)
    if (!IsFinite(corners[i])) return false;
  // An affine map keeps the quad a parallelogram, so one of its triangles tells whether it has
  // area.
  return std::fabs(TwiceArea(corners[0], corners[1], corners[2])) > 0;
}
}  // namespace

bool BuildSpriteQuad(const Sprite& sprite, const Affine& toWorld, Color tint, Mesh& out) {
  const Texture* tex = sprite.texture.get();
  if (!tex || tex->width() <= 0 || tex->height() <= 0) return false;
  Vector2 c[4];
  if (!SpriteCorners(sprite, toWorld, c)) return false;
  float tw = static_cast<float>(tex->width()), th = static_cast<float>(tex->height());
  float u0 = Clamp01(sprite.rect.x / tw), u1 = Clamp01((sprite.rect.x + sprite.rect.w) / tw);
  // Texture rows count downwards while the corners count upwards, so the smaller v belongs to the
  // top corners.
  float vTop = Clamp01(sprite.rect.y / th), vBottom = Clamp01((sprite.rect.y + sprite.rect.h) / th);
  MeshColor col = ToMeshColor(tint);
  int32_t a = out.AddVertex(c[0], col, u0, vBottom);
  out.AddVertex(c[1], col, u1, vBottom);
  out.AddVertex(c[2], col, u1, vTop);
  out.AddVertex(c[3], col, u0, vTop);
  // One quad: renderers may draw an upright one as a plain (filtered) copy of the picture.
  out.AddTriangle(a, a + 1, a + 2);
  out.AddTriangle(a, a + 2, a + 3);
  return true;
}

}  // namespace plimsy::platform
