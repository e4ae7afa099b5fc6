// render/sdl/geometry_batch.h: draws world meshes (render/lines/mesh.h) with
// SDL_RenderGeometryRaw. It only submits: the meshes are built elsewhere, in world units; this
// maps them to pixels, joins consecutive meshes that share a texture and blend mode into one
// call, and splits what is too large for one call into several.
// Main thread only. Backends: [x] sdl (any SDL_Renderer: opengl, opengles2, software)
//
// Positions far outside the screen are clipped to a guard band first, so no coordinate can
// overflow a rasteriser's integer arithmetic. On the software renderer (which truncates vertex
// positions to whole pixels) positions are moved by half a pixel so that they round instead.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "render/lines/mesh.h"
#include "render/world_surface.h"

namespace plimsy::platform {

// Where a mesh's texture coordinates come from.
enum class UvSource {
  Mesh,    // the mesh's own
  Screen,  // the pixel under each vertex of a texture as large as the target (the eraser)
};

struct MeshDrawOptions {
  SDL_Texture* texture = nullptr;
  SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
  UvSource uv = UvSource::Mesh;
  float alphaScale = 1;  // vertex alphas are multiplied by this (clamped)
};

class GeometryBatch {
 public:
  // Largest call handed to SDL at once.
  static constexpr size_t kMaxVerticesPerCall = 1 << 16;
  // How far outside the target a vertex may lie before its triangle is clipped.
  static constexpr float kGuardBandPixels = 4096;

  void Begin(SDL_Renderer* renderer, const ScreenMapping& mapping);
  // Queues a mesh; a different texture or blend mode first draws what is queued.
  void Add(const Mesh& mesh, const MeshDrawOptions& options);
  // Queues the triangles of indices [firstIndex, endIndex) of a mesh (whole triangles).
  void AddRange(const Mesh& mesh, size_t firstIndex, size_t endIndex,
                const MeshDrawOptions& options);
  // Draws what is queued.
  void Flush();

  // Pixel bounds of everything added since the last ResetBounds.
  void ResetBounds() { bounds_ = {}; }
  const PixelBounds& bounds() const { return bounds_; }
  // Triangles handed to SDL since Begin (a measure of the drawing cost).
  size_t trianglesDrawn() const { return triangles_; }
  const ScreenMapping& mapping() const { return mapping_; }

 private:
  struct Vertex {
    float x, y;
    SDL_Color color;
    float u, v;
  };
  Vertex Map(const MeshVertex& v, const MeshDrawOptions& o) const;
  void AddClipped(const Mesh& mesh, const MeshDrawOptions& options);
  void EmitPolygon(std::vector<Vertex>& poly);
  bool Inside(const Vertex& v) const;

  SDL_Renderer* renderer_ = nullptr;
  ScreenMapping mapping_;
  MeshDrawOptions current_;
  bool hasCurrent_ = false;
  std::vector<Vertex> vertices_;
  std::vector<int32_t> indices_;
  std::vector<int32_t> remap_;
  std::vector<Vertex> scratch_, clip_;
  Mesh range_;
  std::vector<int32_t> rangeNames_;
  PixelBounds bounds_;
  size_t triangles_ = 0;
};

}  // namespace plimsy::platform
