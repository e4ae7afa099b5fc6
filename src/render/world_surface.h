// render/world_surface.h: what the world pass asks of the renderer it draws with, without
// naming SDL: screen-sized render targets and smaller ones, copies between them, cleared
// rectangles, RGBA pixels laid on, a clip rectangle, and world meshes (render/lines/mesh.h)
// queued and drawn in as few calls as their textures allow. The world's passes build their
// draw data (meshes, rectangles, pixels) on the CPU and hand it to this; the one
// implementation, on an SDL_Renderer, is render/sdl/world_submission.h.
// Main thread only. Backends: [x] sdl (any SDL_Renderer: opengl, opengles2, software)
//
// Textures are named by the opaque SDL_Texture* that platform/engine.h declares (the renderer's own
// and those of platform/texture.h's TextureCache alike). Every copy replaces the pixels it covers
// (no blending) unless it says it lays a texture on. Meshes queued stay queued until a change
// of texture, of target (SetTarget), a Flush or an operation that says it flushes: a copy does
// not, so what was queued for the same target is drawn after it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/engine.h"
#include "render/lines/eraser_mask.h"
#include "render/lines/mesh.h"

namespace plimsy::platform {

// World units to render-target pixels: the orthographic camera (y up) onto target pixels (y
// down).
struct ScreenMapping {
  float centerX = 0, centerY = 0;  // world point at the centre of the target
  float pixelsPerUnit = 1;
  int width = 0, height = 0;  // target size in pixels
  bool software = false;      // the software renderer: snap by rounding

  float ToScreenX(float x) const {
    return (x - centerX) * pixelsPerUnit + 0.5f * static_cast<float>(width) +
           (software ? 0.5f : 0.0f);
  }
  float ToScreenY(float y) const {
    return 0.5f * static_cast<float>(height) - (y - centerY) * pixelsPerUnit +
           (software ? 0.5f : 0.0f);
  }
};

// A pixel rectangle that grows to hold what was drawn.
struct PixelBounds {
  float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
  bool Empty() const { return !(minX <= maxX); }
  void Add(float x, float y) {
    minX = std::min(minX, x), maxX = std::max(maxX, x);
    minY = std::min(minY, y), maxY = std::max(maxY, y);
  }
  // The pixels covered with a pixel of margin, clipped to a w x h target (empty when nothing).
  PixelRect Clipped(int w, int h) const;
};

class WorldSurface {
 public:
  virtual ~WorldSurface() = default;

  // A frame on `renderer`, drawing onto what is its target now (the screen of the pass).
  virtual void BeginFrame(SDL_Renderer* renderer) = 0;
  // The target the frame began on.
  virtual SDL_Texture* Screen() const = 0;
  // The software renderer (which truncates vertex positions: the mapping rounds for it).
  virtual bool Software() const = 0;
  virtual bool TargetsSupported() = 0;
  // Meshes of this frame are mapped to pixels by `mapping`; the triangle count starts at 0.
  virtual void BeginMeshes(const ScreenMapping& mapping) = 0;

  // A render target (ARGB, copied without blending); null on failure (logged once).
  virtual SDL_Texture* MakeTarget(int w, int h) = 0;
  virtual void Destroy(SDL_Texture* texture) = 0;
  // Draws what is queued and selects a target, when it is not the one selected.
  virtual void SetTarget(SDL_Texture* target) = 0;
  virtual SDL_Texture* Target() const = 0;

  // Pixels `from` of a texture (all of it when null) onto pixels `to` of the target (all of
  // it when null), replacing them.
  virtual void Copy(SDL_Texture* texture, const PixelRect* from, const PixelRect* to) = 0;
  // The same pixels of a texture laid on the target with `alpha` (0-255), rectangle after
  // rectangle.
  virtual void LayOn(SDL_Texture* texture, std::span<const PixelRect> rects, uint8_t alpha) = 0;
  // Sets pixels of the target (all of them when null) to a colour with alpha 0.
  virtual void Clear(const PixelRect* rect, MeshColor color) = 0;
  // RGBA rows, `rect` large, laid on the target with their alpha (queued meshes drawn first).
  virtual void LayPixels(const std::vector<uint8_t>& rgba, const PixelRect& rect) = 0;
  // Bytes of the texture that carries laid-on pixels.
  virtual size_t PixelsBytes() const = 0;
  // Frees that texture (`alive`: its renderer still exists).
  virtual void ReleasePixels(bool alive) = 0;
  // Drawing is clipped to `rect` (none when null).
  virtual void Clip(const PixelRect* rect) = 0;

  // Queues a mesh, its vertex alphas times `alphaScale`, textured by `texture` (or none).
  virtual void AddMesh(const Mesh& mesh, SDL_Texture* texture, float alphaScale = 1) = 0;
  // Queues the triangles of indices [firstIndex, endIndex) of a mesh.
  virtual void AddMeshRange(const Mesh& mesh, size_t firstIndex, size_t endIndex,
                            SDL_Texture* texture, float alphaScale = 1) = 0;
  // Draws what is queued.
  virtual void Flush() = 0;
  // Triangles handed to the renderer since BeginMeshes.
  virtual size_t TrianglesDrawn() const = 0;
};

// The surface on an SDL_Renderer (render/sdl/world_submission.cpp).
std::unique_ptr<WorldSurface> MakeSdlWorldSurface();

}  // namespace plimsy::platform
