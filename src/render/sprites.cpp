/*
 * Builds sprites and carries out edits of trails and splines, keeping two counters that tell an
 * append from other changes: version moves with each edit that takes effect, generation stays put
 * when an item is only added at the end. Enabling a drawable component makes sure the current
 * engine has its world renderer.
 */
#include "render/sprites.h"

#include <cmath>

#include "render/world_renderer.h"

namespace plimsy::platform {

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, float pixelsPerUnit,
                                       Vector2 pivot) {
  auto s = std::make_shared<Sprite>();
  // Reads the size before the move below leaves texture null.
  if (texture)
    s->rect = {0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())};
  s->texture = std::move(texture);
  s->pixelsPerUnit = pixelsPerUnit;
  s->pivot = pivot;
  return s;
}

namespace {
// World components draw through the world renderer, which is created on first use.
void EnsureWorldRenderer() {
  if (Engine* engine = Engine::CurrentOrNull()) WorldRenderer::Of(*engine);
}
}  // namespace

void SpriteRenderer::OnEnable() {
  EnsureWorldRenderer();
}
void SpriteTrailRenderer::OnEnable() {
  EnsureWorldRenderer();
}
void SpriteTrailRenderer::AddStamp(Vector3 localPosition, float scale) {
  if (!IsFinite(localPosition) || !std::isfinite(scale)) return;
  stamps_.push_back({localPosition, scale});
  ++version_;
}
void SpriteShapeRenderer::OnEnable() {
  EnsureWorldRenderer();
}
void LineRenderer::OnEnable() {
  EnsureWorldRenderer();
}

void Spline::SetPosition(int index, Vector3 p) {
  if (index < 0 || index >= GetPointCount()) return;
  points_[static_cast<size_t>(index)] = p;
  ++version_;
  ++generation_;
}

void Spline::InsertPointAt(int index, Vector3 p) {
  if (index < 0 || index > GetPointCount() || !IsFinite(p)) return;
  // Compared before the insert, while the count is still the old one: with 3 points, index 3
  // appends and keeps generation, while index 1 shifts later points and bumps it.
  if (index != GetPointCount()) ++generation_;
  points_.insert(points_.begin() + index, p);
  ++version_;
}

void Spline::RemovePointAt(int index) {
  if (index < 0 || index >= GetPointCount()) return;
  points_.erase(points_.begin() + index);
  ++version_;
  ++generation_;
}

void Spline::Clear() {
  points_.clear();
  ++version_;
  ++generation_;
}

}  // namespace plimsy::platform
