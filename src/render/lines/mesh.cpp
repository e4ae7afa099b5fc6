/*
 * Turns float colours into the bytes a mesh vertex stores, and measures a triangle's area and
 * winding through the index list.
 */
#include "render/lines/mesh.h"

#include <cmath>

namespace plimsy::platform {
namespace {
uint8_t ToByte(float v) {
  if (!(v > 0)) return 0;  // also NaN
  if (v >= 1) return 255;
  // 0.5 gives 127.5 + 0.5, so 128.
  return static_cast<uint8_t>(v * 255.0f + 0.5f);  // rounded (positive, so truncation rounds)
}
}  // namespace

MeshColor ToMeshColor(Color c, float alpha) {
  return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(alpha)};
}

float TwiceSignedArea(const Mesh& mesh, size_t triangle) {
  // `triangle` must be below mesh.TriangleCount().
  const MeshVertex& a = mesh.vertices[static_cast<size_t>(mesh.indices[triangle * 3])];
  const MeshVertex& b = mesh.vertices[static_cast<size_t>(mesh.indices[triangle * 3 + 1])];
  const MeshVertex& c = mesh.vertices[static_cast<size_t>(mesh.indices[triangle * 3 + 2])];
  // Corners (0,0), (2,0), (0,2) give 2 * 2 - 0 * 0 = 4; swapping two gives -4.
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

}  // namespace plimsy::platform
