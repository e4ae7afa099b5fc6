// How a group is drawn (render/group_drawing.h).
#include "render/group_drawing.h"

#include <algorithm>

namespace plimsy::platform {

size_t GroupDrawing::DrawLine(const Item& it) {
  LineMeshCache* c = meshes_.LineMeshes(it);
  if (!c || c->pieces.empty()) return 0;
  SDL_Texture* sdl = meshes_.LineTexture(it);
  if (IsTranslucent(*it.line, *c)) {
    layers_.DrawLayered(c->pieces, sdl, c->maxColorAlpha, c->firstColor);
  } else {
    for (const Mesh* m : c->pieces) f_.surface->AddMesh(*m, sdl);
  }
  return c->triangleCount;
}

size_t GroupDrawing::DrawLineRenderer(const Item& it) {
  auto* r = static_cast<LineRenderer*>(it.component);
  ComponentMeshes& m = meshes_.LineRendererMeshes(it);
  float a = r->color().a;
  if (a < kOpaqueAlpha && a > 0)
    layers_.DrawLayered({&m.mesh}, nullptr, a, r->color());
  else
    f_.surface->AddMesh(m.mesh, nullptr);
  return m.mesh.TriangleCount();
}

size_t GroupDrawing::Draw(const Item& it) {
  switch (it.kind) {
    case ItemKind::Line:
      return DrawLine(it);
    case ItemKind::Sprite: {
      ComponentMeshes& m = meshes_.SpriteMeshes(it);
      auto* r = static_cast<SpriteRenderer*>(it.component);
      f_.surface->AddMesh(m.mesh, f_.Sdl(r->sprite()->texture));
      return m.mesh.TriangleCount();
    }
    case ItemKind::Trail: {
      ComponentMeshes& m = meshes_.TrailMeshes(it);
      auto* r = static_cast<SpriteTrailRenderer*>(it.component);
      f_.surface->AddMesh(m.mesh, f_.Sdl(r->sprite()->texture));
      return m.mesh.TriangleCount();
    }
    case ItemKind::Shape:
      return shapes_.DrawShape(it);
    case ItemKind::LineRenderer:
      return DrawLineRenderer(it);
  }
  return 0;
}

GroupMode GroupDrawing::ModeOf(size_t from, size_t to) {
  if (to - from == 1 && f_.items()[from].kind == ItemKind::Trail && IsEraser(f_.items()[from]))
    return GroupMode::EraserTrail;
  if (to - from == 1 && f_.items()[from].kind == ItemKind::Shape &&
      !f_.items()[from].controller->spline.isOpenEnded)
    return GroupMode::ShapeLive;
  bool translucent = false;
  for (size_t j = from; j < to; ++j) {
    const Item& it = f_.items()[j];
    if (it.kind == ItemKind::Line) {
      LineMeshCache* c = meshes_.LineMeshes(it);
      if (!c) return GroupMode::Whole;
      translucent = translucent || IsTranslucent(*it.line, *c);
    } else if (it.kind != ItemKind::Trail || IsEraser(it)) {
      return GroupMode::Whole;
    }
  }
  // Translucent lines go through a layer, so their group is drawn item after item; while it
  // grows, the canvas keeps it drawn and each frame draws again only where it changed.
  if (translucent) return f_.targetsSupported ? GroupMode::Layered : GroupMode::Whole;
  return GroupMode::Rounds;
}

void GroupDrawing::GatherParts(size_t from, size_t to) {
  partsScratch.clear();
  for (size_t j = from; j < to; ++j) partsScratch.push_back(meshes_.PartsOf(f_.items()[j]));
}
size_t GroupDrawing::CompleteRounds() const {
  size_t r = SIZE_MAX;
  for (const Parts& p : partsScratch) r = std::min(r, p.CompleteChunks());
  return partsScratch.empty() ? 0 : r;
}
size_t GroupDrawing::TotalRounds() const {
  size_t r = 0;
  for (const Parts& p : partsScratch) r = std::max(r, p.CompleteChunks() + 1);
  return r;
}

// Rounds [r0, r1) of a group in rounds mode (parts gathered); stops early, after at least
// one round, when `timed` and the frame's budget is spent. Returns the rounds drawn up to.
size_t GroupDrawing::DrawRounds(size_t r0, size_t r1, bool budgeted, size_t* triangles) {
  r1 = std::min(r1, TotalRounds());
  size_t r = r0;
  for (; r < r1; ++r) {
    for (const Parts& p : partsScratch) {
      auto [a, b] = p.Round(r);
      *triangles += DrawPart(*f_.surface, p, a, b);
    }
    if (budgeted && (r - r0) % kRoundsPerClockCheck == kRoundsPerClockCheck - 1) {
      f_.surface->Flush();
      if (f_.OutOfTime()) return r + 1;
    }
  }
  return r;
}

// Items [from, to) item after item, a run of eraser items as one coverage.
size_t GroupDrawing::DrawRange(size_t from, size_t to) {
  size_t triangles = 0;
  for (size_t j = from; j < to;) {
    if (IsEraser(f_.items()[j])) {
      size_t k = j + 1;
      while (k < to && IsEraser(f_.items()[k]) && f_.items()[k].key == f_.items()[j].key) ++k;
      eraser_.DrawRun(j, k);
      j = k;
    } else {
      triangles += Draw(f_.items()[j]);
      ++j;
    }
  }
  return triangles;
}

// A whole group, the canonical way (see the top of this file).
size_t GroupDrawing::DrawGroup(size_t from, size_t to) {
  if (ModeOf(from, to) != GroupMode::Rounds) return DrawRange(from, to);
  GatherParts(from, to);
  size_t triangles = 0;
  DrawRounds(0, kAllRounds, false, &triangles);
  return triangles;
}

}  // namespace plimsy::platform
