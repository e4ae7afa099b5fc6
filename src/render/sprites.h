// render/sprites.h: sprites and the retained world components that draw them: sprite
// renderers (tint, material: normal or eraser), sprite trails (many stamps of one sprite on one
// object), sprite shapes (a closed spline, filled and outlined, with a render queue) and a
// simple line renderer.
// Main thread only. Backends: [x] sdl  [x] headless (drawn by render/world_renderer.h)
//
// Unlike line drawables these are retained: they draw in every frame while their object is
// active in the hierarchy. A sprite renderer's depth (its world z) orders it among the world
// items: layer = round(-z * 10), the stroke layer its position was made on. A sprite shape's
// render queue orders it (layer = renderQueue - 3500).
//
// The eraser material draws the page background's picture and tint at the same place instead
// of the sprite's own colours (the sprite's alpha shapes the stamp), so it reveals what is under
// the page on every renderer, the software one included.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine.h"
#include "util/math.h"
#include "platform/texture.h"

namespace plimsy::platform {

// A picture cut from a texture: rect in texture pixels (top-left origin), pivot as a fraction
// of the rect from its bottom-left corner, pixelsPerUnit texture pixels per world unit.
struct Sprite {
  std::shared_ptr<Texture> texture;
  Rect rect{};
  Vector2 pivot{0.5f, 0.5f};
  float pixelsPerUnit = 100;

  // The whole texture, pivot at its centre.
  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, float pixelsPerUnit = 100,
                                        Vector2 pivot = {0.5f, 0.5f});
  // Size in world units at scale 1.
  Vector2 Size() const {
    return pixelsPerUnit > 0 ? Vector2{rect.w / pixelsPerUnit, rect.h / pixelsPerUnit} : Vector2{};
  }
};

enum class SpriteMaterial { Normal, Eraser };

// What the world renderer keeps for a component it draws (its meshes, and what it saw last),
// owned by the component so that it goes when the component goes. A copy of the component
// starts without one.
class RenderCacheSlot {
 public:
  RenderCacheSlot() = default;
  RenderCacheSlot(const RenderCacheSlot&) {}
  RenderCacheSlot& operator=(const RenderCacheSlot&) { return *this; }
  std::shared_ptr<void> value;
};

class SpriteRenderer : public Component {
 public:
  PLIMSY_COMPONENT(SpriteRenderer)
  DrawnAs drawnAs() const override { return DrawnAs::Sprite; }

  const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
  void SetSprite(std::shared_ptr<Sprite> sprite) {
    sprite_ = std::move(sprite);
    ++version_;
  }
  Color color() const { return color_; }
  void SetColor(Color color) {
    color_ = color;
    ++version_;
  }
  SpriteMaterial material() const { return material_; }
  void SetMaterial(SpriteMaterial material) {
    material_ = material;
    ++version_;
  }
  // The page background: drawn below every other world item, and sampled by eraser stamps.
  bool isPageBackground() const { return isPageBackground_; }
  void SetPageBackground(bool on) {
    isPageBackground_ = on;
    ++version_;
  }
  uint64_t version() const { return version_; }

  RenderCacheSlot renderCache;  // the world renderer's (render/world_renderer.h)

 protected:
  void OnEnable() override;  // makes sure the world renderer exists

 private:
  std::shared_ptr<Sprite> sprite_;
  Color color_{1, 1, 1, 1};
  SpriteMaterial material_ = SpriteMaterial::Normal;
  bool isPageBackground_ = false;
  uint64_t version_ = 1;
};

// Stamps of one sprite laid along a trail, all on one scene object: a stamp brush's stroke
// costs one object and a few bytes per stamp, where one sprite renderer per stamp would cost
// kilobytes. Each stamp is the sprite at a position in the object's space, scaled uniformly;
// tint and material apply to all of them as for SpriteRenderer. Stamps are only ever added, so
// the renderer can draw a growing trail a few stamps at a time. Its depth (layer) is that of
// its first stamp: a stroke's stamps lie on its layer.
class SpriteTrailRenderer : public Component {
 public:
  PLIMSY_COMPONENT(SpriteTrailRenderer)
  DrawnAs drawnAs() const override { return DrawnAs::SpriteTrail; }

  struct Stamp {
    Vector3 position{};  // in the object's space
    float scale = 1;
  };

  const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
  void SetSprite(std::shared_ptr<Sprite> sprite) {
    sprite_ = std::move(sprite);
    Changed();
  }
  Color color() const { return color_; }
  void SetColor(Color color) {
    color_ = color;
    Changed();
  }
  SpriteMaterial material() const { return material_; }
  void SetMaterial(SpriteMaterial material) {
    material_ = material;
    Changed();
  }
  // Non-finite input is ignored.
  void AddStamp(Vector3 localPosition, float scale);
  size_t StampCount() const { return stamps_.size(); }
  // Gives back the room kept for more stamps (when the stroke is over).
  void ShrinkToFit() { stamps_.shrink_to_fit(); }
  const std::vector<Stamp>& stamps() const { return stamps_; }
  // Bumps with every change; generation() only with a change that is not a stamp added at the
  // end (the renderer then draws the trail again from its start).
  uint64_t version() const { return version_; }
  uint64_t generation() const { return generation_; }

  RenderCacheSlot renderCache;  // the world renderer's (render/world_renderer.h)

 protected:
  void OnEnable() override;  // makes sure the world renderer exists

 private:
  void Changed() {
    ++version_;
    ++generation_;
  }
  std::shared_ptr<Sprite> sprite_;
  Color color_{1, 1, 1, 1};
  SpriteMaterial material_ = SpriteMaterial::Normal;
  std::vector<Stamp> stamps_;
  uint64_t version_ = 1;
  uint64_t generation_ = 1;
};

// A closed spline through its points; the curve runs smoothly through every point
// (Catmull-Rom through the control points).
class Spline {
 public:
  int GetPointCount() const { return static_cast<int>(points_.size()); }
  Vector3 GetPosition(int index) const { return points_[static_cast<size_t>(index)]; }
  void SetPosition(int index, Vector3 p);
  // Inserts at index (0 to count); out-of-range indices are ignored.
  void InsertPointAt(int index, Vector3 p);
  void RemovePointAt(int index);
  void Clear();
  const std::vector<Vector3>& Points() const { return points_; }
  bool isOpenEnded = false;
  // Bumps with every change; generation() only with one that is not a point added at the end.
  uint64_t version() const { return version_; }
  uint64_t generation() const { return generation_; }

 private:
  std::vector<Vector3> points_;
  uint64_t version_ = 1;
  uint64_t generation_ = 1;
};

class SpriteShapeController : public Component {
 public:
  PLIMSY_COMPONENT(SpriteShapeController)
  DrawnAs drawnAs() const override { return DrawnAs::ShapeController; }
  Spline spline;
};

class SpriteShapeRenderer : public Component {
 public:
  PLIMSY_COMPONENT(SpriteShapeRenderer)
  DrawnAs drawnAs() const override { return DrawnAs::SpriteShape; }

  Color color() const { return color_; }
  void SetColor(Color c) {
    color_ = c;
    ++version_;
  }
  // The render queue of the shape's material; later queues draw over earlier ones.
  int renderQueue() const { return renderQueue_; }
  void SetRenderQueue(int q) {
    renderQueue_ = q;
    ++version_;
  }
  // Fill texture (tiled in world space, fillTextureScale world units per repeat) and outline.
  std::shared_ptr<Texture> fillTexture;
  float fillTextureScale = 1;
  bool drawFill = true;
  bool drawOutline = true;
  float outlineWidth = 0.05f;     // world units
  Color outlineTint{1, 1, 1, 1};  // multiplied with color()
  // A closed shape of fewer than three points (a tap, a tiny dab) has no area of its own: with
  // a radius above 0 it is drawn as a round dab of that radius (world units) about its points,
  // filled and outlined like any shape; with 0 only its outline is drawn.
  float dotRadius = 0;
  uint64_t version() const { return version_; }

  RenderCacheSlot renderCache;  // the world renderer's (render/world_renderer.h)

 protected:
  void OnEnable() override;  // makes sure the world renderer exists

 private:
  Color color_{1, 1, 1, 1};
  int renderQueue_ = 3000;
  uint64_t version_ = 1;
};

// A plain line through world positions with one width and colour (no feather of its own
// beyond the one-pixel anti-aliasing fringe).
class LineRenderer : public Component {
 public:
  PLIMSY_COMPONENT(LineRenderer)
  DrawnAs drawnAs() const override { return DrawnAs::Line; }

  int positionCount() const { return static_cast<int>(positions_.size()); }
  const std::vector<Vector3>& positions() const { return positions_; }
  void SetPositions(std::vector<Vector3> positions) {
    positions_ = std::move(positions);
    ++version_;
  }
  void AddPosition(Vector3 p) {
    positions_.push_back(p);
    ++version_;
  }
  float width() const { return width_; }
  void SetWidth(float w) {
    width_ = w;
    ++version_;
  }
  Color color() const { return color_; }
  void SetColor(Color c) {
    color_ = c;
    ++version_;
  }
  int sortingOrder = 0;  // its sort key among world items
  uint64_t version() const { return version_; }

  RenderCacheSlot renderCache;  // the world renderer's (render/world_renderer.h)

 protected:
  void OnEnable() override;  // makes sure the world renderer exists

 private:
  std::vector<Vector3> positions_;
  float width_ = 0.02f;
  Color color_{1, 1, 1, 1};
  uint64_t version_ = 1;
};

}  // namespace plimsy::platform
