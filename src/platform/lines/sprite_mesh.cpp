// Sprite quads and eraser stamps (platform/lines/sprite_mesh.h).
#include "platform/lines/sprite_mesh.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace plimsy::platform {
namespace {

Vector2 Map(const Affine& m, float x, float y) {
  Vector3 p = m.Apply({x, y, 0});
  return {p.x, p.y};
}

float TwiceArea(Vector2 a, Vector2 b, Vector2 c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

}  // namespace

bool SpriteCorners(const Sprite& sprite, const Affine& toWorld, Vector2 corners[4]) {
  if (!(sprite.pixelsPerUnit > 0) || !(sprite.rect.w > 0) || !(sprite.rect.h > 0)) return false;
  float w = sprite.rect.w / sprite.pixelsPerUnit, h = sprite.rect.h / sprite.pixelsPerUnit;
  float x0 = -sprite.pivot.x * w, y0 = -sprite.pivot.y * h;
  corners[0] = Map(toWorld, x0, y0);
  corners[1] = Map(toWorld, x0 + w, y0);
  corners[2] = Map(toWorld, x0 + w, y0 + h);
  corners[3] = Map(toWorld, x0, y0 + h);
  for (int i = 0; i < 4; ++i)
    if (!IsFinite(corners[i])) return false;
  return std::fabs(TwiceArea(corners[0], corners[1], corners[2])) > 0;
}

bool BuildSpriteQuad(const Sprite& sprite, const Affine& toWorld, Color tint, Mesh& out) {
  const Texture* tex = sprite.texture.get();
  if (!tex || tex->width() <= 0 || tex->height() <= 0) return false;
  Vector2 c[4];
  if (!SpriteCorners(sprite, toWorld, c)) return false;
  float tw = static_cast<float>(tex->width()), th = static_cast<float>(tex->height());
  float u0 = Clamp01(sprite.rect.x / tw), u1 = Clamp01((sprite.rect.x + sprite.rect.w) / tw);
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

bool BuildCoverageGrid(const Sprite& sprite, const Affine& toWorld, float alpha, int cells,
                       Mesh& out) {
  const Texture* tex = sprite.texture.get();
  if (!tex || tex->image().Empty()) return false;
  Vector2 c[4];
  if (!SpriteCorners(sprite, toWorld, c)) return false;
  int n = std::clamp(cells, 1, 32);
  const Image& img = tex->image();
  float tw = static_cast<float>(img.width), th = static_cast<float>(img.height);
  float a = Clamp01(alpha);
  auto base = static_cast<int32_t>(out.vertices.size());
  std::vector<uint8_t> cover(static_cast<size_t>((n + 1) * (n + 1)));
  // Grid point (i, j): i across from the left edge, j up from the bottom edge.
  for (int j = 0; j <= n; ++j) {
    float fy = static_cast<float>(j) / static_cast<float>(n);
    for (int i = 0; i <= n; ++i) {
      float fx = static_cast<float>(i) / static_cast<float>(n);
      Vector2 bottom{Lerp(c[0].x, c[1].x, fx), Lerp(c[0].y, c[1].y, fx)};
      Vector2 top{Lerp(c[3].x, c[2].x, fx), Lerp(c[3].y, c[2].y, fx)};
      Vector2 p{Lerp(bottom.x, top.x, fy), Lerp(bottom.y, top.y, fy)};
      float u = (sprite.rect.x + fx * sprite.rect.w) / tw;
      float v = (sprite.rect.y + (1.0f - fy) * sprite.rect.h) / th;
      MeshColor col = ToMeshColor(Color::Black(), img.GetPixelBilinear(u, v).a * a);
      cover[static_cast<size_t>(j * (n + 1) + i)] = col.a;
      out.AddVertex(p, col);
    }
  }
  auto id = [&](int i, int j) { return base + j * (n + 1) + i; };
  auto covered = [&](int i, int j) {
    auto at = [&](int x, int y) { return cover[static_cast<size_t>(y * (n + 1) + x)]; };
    return at(i, j) | at(i + 1, j) | at(i, j + 1) | at(i + 1, j + 1);
  };
  // First triangles of all cells, then the second ones: neighbours share at most one index.
  size_t before = out.indices.size();
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      if (covered(i, j)) out.AddTriangle(id(i, j), id(i + 1, j), id(i + 1, j + 1));
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      if (covered(i, j)) out.AddTriangle(id(i, j), id(i + 1, j + 1), id(i, j + 1));
  if (out.indices.size() == before) {  // nothing covered: leave no unused vertices behind
    out.vertices.resize(static_cast<size_t>(base));
    return false;
  }
  return true;
}

}  // namespace plimsy::platform
