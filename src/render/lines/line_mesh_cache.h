// render/lines/line_mesh_cache.h: the tessellated mesh each line drawable keeps (its
// LineMeshCache, render/lines.h), and how it is brought up to date before a draw.
// Plain code with no SDL in it; main thread. Backends: [x] any
//
// Meshes are in world units. A polyline whose vertices were only appended extends its mesh
// (its last joint and end cap are rebuilt); a line set rebuilds only the slots that were set; a
// dot set rebuilds from the first dot that changed. A change of a property that shapes the whole
// mesh (feather, width mode or multiplier, texture, transparency) or of the pixel size rebuilds
// all of it.
//
// Chunks: a drawable's elements (polyline vertices, line-set slots, dots) in runs of
// kChunkElements. Chunk c is complete once the drawable has an element beyond it; from then on
// its triangles stay as they are until `generation` changes (a rebuild that may have changed
// triangles already drawn; appending never does). The renderer bakes a growing stroke into its
// canvas chunk by chunk and draws only the incomplete rest each frame. Which triangles belong to
// a chunk depends only on the drawable's elements, not on how they arrived.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/lines.h"
#include "render/lines/mesh.h"
#include "render/lines/polyline_mesh.h"

namespace plimsy::platform {

// What a mesh depends on besides its drawable: the size of one device pixel in world units.
struct LineMeshParams {
  float unitsPerPixel = 1;
  friend bool operator==(const LineMeshParams&, const LineMeshParams&) = default;
};

inline constexpr size_t kChunkElements = 16;

struct LineMeshCache {
  bool valid = false;
  LineMeshParams params;
  uint64_t textureShape = 0;  // texture sizes and atlas rectangles the mesh was built for
  uint64_t builtVersion = 0;
  // The pieces to draw, in order (one mesh, or one per set slot of a line set).
  std::vector<const Mesh*> pieces;
  size_t triangleCount = 0;
  // Largest colour alpha of any vertex, slot or dot: below 1 the drawable is translucent.
  float maxColorAlpha = 0;
  // The colour of its first vertex, slot or dot (what a translucent layer is cleared to).
  Color firstColor{1, 1, 1, 1};
  // Indices of all pieces laid end to end.
  size_t indexCount = 0;
  // Where each complete chunk ends, as an index count into the pieces laid end to end.
  std::vector<uint32_t> chunkEnds;
  // Indices laid end to end whose triangles stay as they are until `generation` changes (at
  // least up to the last chunk end; a polyline's all but its open end, a line set's all).
  size_t finalIndexCount = 0;
  uint64_t generation = 0;

  // Polylines and dot sets.
  Mesh mesh;
  PolylineMeshBuilder builder;
  size_t consumedVertices = 0;
  struct DotStart {
    uint32_t vertex, index;
  };
  std::vector<DotStart> dotStarts;
  // Line sets: a mesh for each slot up to the highest set one.
  std::vector<Mesh> slotMeshes;
  std::vector<int> setSlots;  // ascending
};

// Brings the drawable's mesh up to date and returns it (null for a disposed drawable).
LineMeshCache* UpdateLineMesh(LineDrawable& drawable, const LineMeshParams& params);

// Width of one unit of a drawable's widths, in world units.
float WorldWidthScale(const LineDrawable& drawable, float unitsPerPixel);

}  // namespace plimsy::platform
