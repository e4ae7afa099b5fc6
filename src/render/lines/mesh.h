// render/lines/mesh.h: the triangle meshes every world item is drawn from: positions, 8-bit
// colour with alpha and texture coordinates per vertex, three indices per triangle.
// Plain code with no SDL in it; main thread (the meshes belong to the world's drawables).
// Backends: [x] any (the SDL side only copies these into SDL_RenderGeometryRaw)
//
// The meshes follow the rules every renderer we draw with accepts, the software one included:
//   - texture coordinates stay in [0, 1] (SDL has no texture wrapping), so a repeating texture
//     is split where it repeats;
//   - no triangle has zero area;
//   - two triangles that follow each other never share two indices. The software renderer reads
//     such pairs as possible rectangles and fills one-colour axis-aligned ones with truncated
//     edges, which leaves one-pixel cracks along straight strips. A quad that stands alone as
//     one picture (a sprite, a dot) is the exception: drawn as a plain copy it is filtered.
// Positions are in world units (or whatever space the builder was given); the renderer maps
// them to pixels when it draws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "util/math.h"

namespace plimsy::platform {

// Byte for byte the layout of SDL_Color, so a vertex array can be handed to SDL as it is.
struct MeshColor {
  uint8_t r = 255, g = 255, b = 255, a = 255;
  friend constexpr bool operator==(MeshColor, MeshColor) = default;
};

// Position, colour and texture coordinates interleaved: SDL's software renderer reads texture
// coordinates with the colour stride in one of its paths, so all three must share one stride.
struct MeshVertex {
  float x = 0, y = 0;
  MeshColor color;
  float u = 0, v = 0;
  friend constexpr bool operator==(const MeshVertex&, const MeshVertex&) = default;
};

struct Mesh {
  std::vector<MeshVertex> vertices;
  std::vector<int32_t> indices;

  size_t TriangleCount() const { return indices.size() / 3; }
  bool Empty() const { return indices.empty(); }
  void Clear() {
    vertices.clear();
    indices.clear();
  }
  // Drops everything after the first `vertexCount` vertices and `indexCount` indices.
  void Truncate(size_t vertexCount, size_t indexCount) {
    if (vertexCount < vertices.size()) vertices.resize(vertexCount);
    if (indexCount < indices.size()) indices.resize(indexCount);
  }
  int32_t AddVertex(Vector2 p, MeshColor c, float u = 0, float v = 0) {
    vertices.push_back({p.x, p.y, c, u, v});
    return static_cast<int32_t>(vertices.size() - 1);
  }
  void AddTriangle(int32_t a, int32_t b, int32_t c) {
    indices.push_back(a);
    indices.push_back(b);
    indices.push_back(c);
  }
  friend bool operator==(const Mesh&, const Mesh&) = default;
};

// The most vertices one drawable's mesh may hold (about 40 MB); geometry beyond it is dropped
// with one warning, so a runaway caller cannot exhaust memory.
inline constexpr size_t kMaxMeshVertices = size_t{2} << 20;

// Colour as bytes, each channel rounded from [0, 1]; `alpha` replaces the colour's own alpha.
MeshColor ToMeshColor(Color c, float alpha);
inline MeshColor ToMeshColor(Color c) {
  return ToMeshColor(c, c.a);
}

// Twice the signed area of a triangle of the mesh (positive when counter-clockwise).
float TwiceSignedArea(const Mesh& mesh, size_t triangle);

}  // namespace plimsy::platform
