// render/world_items.h: what the world draws this frame: the submitted line drawables and the
// active scene components (sprites, sprite trails, sprite shapes, line renderers), each with a
// signature of everything that shapes its picture, sorted by their sort key
// (render/world_renderer.h). A group is the run of items with one key (one stroke).
// Main thread only. No renderer: plain data, read by the world's passes.
//
// An item is settled when it is unchanged since it was last drawn (its signature is the one it
// had then); one never drawn before counts as settled unless it belongs to the newest group,
// which may still grow.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine.h"
#include "platform/texture.h"
#include "render/lines.h"
#include "render/lines/eraser_mask.h"
#include "render/lines/mesh.h"
#include "render/sprites.h"
#include "util/hash.h"

namespace plimsy::platform {

enum class ItemKind : uint8_t { Line = 1, Sprite, Trail, Shape, LineRenderer };

// 64-bit signature of everything that shapes an item's picture.
class Signature {
 public:
  explicit Signature(uint64_t seed) { Mix(seed); }
  void Mix(uint64_t v) { h_ = MixHash(h_, v); }
  void Mix(float f) { Mix(static_cast<uint64_t>(std::bit_cast<uint32_t>(f))); }
  // Two floats in one step (the signature of every item is taken every frame).
  void Mix(float f, float g) {
    Mix(FloatPairBits(f, g));
  }
  void Mix(const void* p) { Mix(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p))); }
  void Mix(const Affine& m) {
    Mix(m.a, m.b);
    Mix(m.c, m.d);
    Mix(m.tx, m.ty);
    Mix(m.sz, m.tz);
  }
  void Mix(Color c) {
    for (float f : {c.r, c.g, c.b, c.a}) Mix(f);
  }
  void Mix(const Texture* t) {
    Mix(t ? t->id() : 0);
    Mix(t ? t->version() : 0);
  }
  void Mix(const Sprite& sp) {
    Mix(&sp);
    Mix(sp.texture.get());
    Mix(sp.rect.x, sp.rect.y);
    Mix(sp.rect.w, sp.rect.h);
    Mix(sp.pivot.x, sp.pivot.y);
    Mix(sp.pixelsPerUnit);
  }
  uint64_t Value() const { return h_ ? h_ : 1; }  // 0 means "never seen"

 private:
  uint64_t h_ = 0;
};

// One span of a closed shape's outline (from one of its points to the next): its samples and
// its part of the outline (render/lines/polyline_mesh.h, BuildOutlinePart), with what they
// were made from.
struct ShapeSpan {
  uint64_t samplesKey = 0, partKey = 0;
  std::vector<Vector2> samples;
  Mesh outline;
  PixelRect bounds;  // pixels of its outline and samples
};

// What the renderer keeps of a sprite shape: its outline's samples (world units) and where
// each span's samples begin; a closed outline is kept a span at a time, so that a point added
// at the end makes only the spans around the end and the start again (an open one, or one of
// fewer than three points, is one mesh).
struct ShapeData {
  Mesh mesh;
  std::vector<Vector2> samples;
  std::vector<uint32_t> spanStarts;
  std::vector<ShapeSpan> spans;
  uint64_t spansStyle = 0, spansFrom = 0;
  std::vector<size_t> changedSpans;    // made again by the last update
  std::vector<PixelRect> changedWere;  // ... and the pixels their outline covered before
};

// Meshes the renderer keeps for a scene component (released once its picture is in the
// canvas, built again if it must be drawn again).
struct ComponentMeshes {
  const void* owner = nullptr;  // the renderer that made them
  uint64_t era = 0;             // ... and for which targets and size
  // Unique in the process: names the component in signatures (a new component may take a
  // destroyed one's address, never its serial).
  uint64_t serial = 0;
  uint64_t builtFor = 0;
  uint64_t seen = 0;
  Mesh mesh;                         // sprite quad, trail quads, line, or shape outline
  size_t builtStamps = 0;            // trails: stamps in the mesh
  std::vector<uint32_t> chunkEnds;   // trails: where each complete chunk of stamps ends
  std::unique_ptr<ShapeData> shape;  // a sprite shape's
  void Release() {
    Mesh().vertices.swap(mesh.vertices);
    Mesh().indices.swap(mesh.indices);
    std::vector<uint32_t>().swap(chunkEnds);
    shape.reset();
    builtFor = 0;
    builtStamps = 0;
  }
};

struct Item {
  int key = 0;
  ItemKind kind = ItemKind::Line;
  LineDrawable* line = nullptr;
  Component* component = nullptr;  // sprite, trail, shape or line renderer
  SpriteShapeController* controller = nullptr;
  Affine toWorld;
  uint64_t signature = 0;
  uint64_t* memory = nullptr;  // the signature it had when last seen
  bool settled = false;
};

class WorldItems {
 public:
  // Gathers the frame's items: `submitted` (overlays apart, and left out of a capture), then
  // the scene's active components in hierarchy order, sorted by key; the page background
  // apart. Component meshes made by another `owner` or in another `era` start afresh.
  void Collect(Scene& scene, const std::vector<std::shared_ptr<LineDrawable>>& submitted,
               bool capture, const void* owner, uint64_t era);
  void Clear();

  // The meshes of a component item, kept on the component.
  ComponentMeshes& MeshesOf(const Item& it) const;
  // End of the group that begins at item g.
  size_t GroupEnd(size_t g) const;
  // Signature of the page background and its place (1 when there is none).
  uint64_t BackgroundSignature() const;

  std::vector<Item> items;
  std::vector<Item> overlays;  // submitted overlay drawables, drawn last and never cached
  SpriteRenderer* background = nullptr;
  Affine backgroundToWorld;

 private:
  void Walk(GameObject* obj);
  void AddComponentItem(ItemKind kind, Component* c, SpriteShapeController* ctrl, int key,
                        const Affine& toWorld);
  const void* owner_ = nullptr;
  uint64_t era_ = 0;
};

}  // namespace plimsy::platform
