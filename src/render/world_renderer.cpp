// The world pass (render/world_renderer.h): gathers the frame's items (render/world_items.h),
// plans what the canvas cache does with them (render/canvas_plan.h) and carries the plan out:
// the checkpoints (render/checkpoints.h), how a group is drawn (render/group_drawing.h, with
// render/eraser_pass.h, render/layer_pass.h and render/shape_pass.h), and the newest group,
// drawn into the canvas a part at a time as it grows. Everything is drawn through the frame's
// surface (render/world_surface.h; on SDL, render/sdl/world_submission.cpp).
//
// Per frame:
//   1. collect the submitted drawables and the active scene components, with a signature each,
//      and sort them by key;
//   2. draw the page into the page picture when it changed (the eraser reads it, and the
//      canvas starts from it);
//   3. plan and carry out the canvas's steps: take back or restore what changed, draw the
//      settled groups it lacks as far as the budget allows, the newest group's complete
//      chunks (all of it once it is settled), copy the canvas to the screen and draw the rest
//      over it;
//   4. the overlays, above everything and never in the canvas.
#include "render/world_renderer.h"

#include <algorithm>
#include <string>

#include "platform/camera.h"
#include "platform/log.h"
#include "platform/texture.h"
#include "render/canvas_plan.h"
#include "render/checkpoints.h"
#include "render/eraser_pass.h"
#include "render/group_drawing.h"
#include "render/item_meshes.h"
#include "render/layer_pass.h"
#include "render/shape_pass.h"
#include "render/sprites.h"
#include "render/world_frame.h"
#include "render/world_items.h"
#include "render/world_surface.h"

namespace plimsy::platform {
namespace {

// The newest group, baked into the canvas in parts while it grows.
struct Partial {
  bool active = false;
  bool sealed = false;  // all of it is in the canvas; `tail` takes back the incomplete part
  size_t start = 0, size = 0;
  int key = 0;
  GroupMode mode = GroupMode::Rounds;
  size_t done = 0;  // rounds (stamps of an eraser trail) in the canvas before sealing
  std::vector<uint64_t> identities;
  Checkpoint tail;       // sealed: the canvas under what came after `done`
  ShapeGrowth shape;     // a growing closed shape
  LayeredGrowth layered;  // a group drawn item after item
};

}  // namespace

struct WorldRenderer::Impl {
  explicit Impl(Engine& e)
      : engine(e),
        surface(MakeSdlWorldSurface()),
        meshes(frame),
        checkpoints(frame),
        eraser(frame, meshes),
        shapes(frame, meshes),
        layers(frame, meshes),
        groups(frame, meshes, eraser, shapes, layers) {
    frame.engine = &e;
    frame.surface = surface.get();
    frame.world = &world;
    frame.page = &page;
    checkpoints.tail = &partial.tail;
  }
  Engine& engine;
  bool cacheEnabled = true;
  bool starved = false;  // the last frame had no time left for the canvas
  FrameStats stats;

  std::unique_ptr<WorldSurface> surface;
  WorldItems world;
  PagePicture page;
  WorldFrame frame;
  ItemMeshes meshes;
  Checkpoints checkpoints;
  EraserPass eraser;
  ShapePass shapes;
  LayerPass layers;
  GroupDrawing groups;

  SDL_Renderer* renderer = nullptr;
  bool capture = false;
  bool prepared = false;     // Describe gathered the items that Draw draws
  uint64_t targetsLost = 0;  // the engine's count of lost render targets, as last seen
  bool targetsChecked = false;
  bool backgroundValid = false;
  uint64_t backgroundSignature = 0;
  bool canvasValid = false;
  std::vector<uint64_t> baked;  // signatures of the items the canvas holds
  Partial partial;
  bool hadNewest = false;  // the key of the newest group of the last frame
  int newestKey = 0;
  uint64_t era = 1;

  std::vector<Item>& items() { return world.items; }

  // ---- targets ----

  void ReleaseTargets() {
    bool alive = TextureCache::IsAlive(frame.serial);  // else SDL freed them with their renderer
    auto release = [&](SDL_Texture*& t) {
      if (t && alive) surface->Destroy(t);
      t = nullptr;
    };
    InvalidateCanvas();
    release(frame.canvas);
    release(frame.layer);
    surface->ReleasePixels(alive);
    for (auto& t : frame.spare) release(t);
    frame.spare.clear();
    backgroundValid = false;
    targetsChecked = false;
  }

  void EndPartial() {
    checkpoints.Release(partial.tail);
    for (LiveItem& l : partial.layered.live)
      if (l.layer) frame.spare.push_back(l.layer);
    partial = Partial{};
    eraser.EndLive();
    shapes.EndLive();
  }

  void InvalidateCanvas() {
    canvasValid = false;
    baked.clear();
    checkpoints.Clear();
    EndPartial();
  }

  bool EnsureTargets() {
    if (!targetsChecked) {
      targetsChecked = true;
      frame.targetsSupported = surface->TargetsSupported();
      if (!frame.targetsSupported)
        LogOnce(LogLevel::Warning, "world-no-targets",
                "this renderer has no render targets: the world is drawn without its canvas "
                "cache");
    }
    if (!frame.targetsSupported) return false;
    if (!frame.canvas) frame.canvas = frame.MakeScreenTarget();
    if (!frame.canvas) {
      frame.targetsSupported = false;
      return false;
    }
    return true;
  }

  // ---- the newest group, in parts ----

  bool PartialMatches(size_t start) {
    const std::vector<Item>& its = items();
    if (!partial.active || partial.start != start || start + partial.size > its.size())
      return false;
    if (start + partial.size < its.size() && its[start + partial.size].key == its[start].key)
      return false;  // an item joined the group
    for (size_t j = 0; j < partial.size; ++j) {
      const Item& it = its[start + j];
      if (it.key != partial.key || meshes.IdentityOf(it) != partial.identities[j]) return false;
    }
    if (partial.mode == GroupMode::Rounds) {
      groups.GatherParts(start, start + partial.size);
      if (groups.CompleteRounds() < partial.done) return false;
    }
    return true;
  }

  void BeginPartial(size_t g, size_t end, GroupMode mode) {
    partial = Partial{};
    partial.active = true;
    partial.start = g;
    partial.size = end - g;
    partial.key = items()[g].key;
    partial.mode = mode;
    for (size_t j = g; j < end; ++j) partial.identities.push_back(meshes.IdentityOf(items()[j]));
    if (mode == GroupMode::EraserTrail) eraser.BeginLive();
  }

  // The newest group's parts that are complete go into the canvas (eraser stamps all of
  // them: each is final once made).
  void AdvancePartial(size_t g, size_t end) {
    frame.SetTarget(frame.canvas);
    if (partial.mode == GroupMode::ShapeLive) {
      shapes.Advance(g, partial.shape, checkpoints);
      return;
    }
    if (partial.mode == GroupMode::Layered) {
      layers.Advance(g, end, partial.layered, checkpoints);
      return;
    }
    if (partial.mode == GroupMode::EraserTrail) {
      partial.done = eraser.AdvanceLive(g, partial.done, checkpoints);
      return;
    }
    groups.GatherParts(g, end);
    size_t triangles = 0;
    partial.done = groups.DrawRounds(partial.done, groups.CompleteRounds(), frame.timed, &triangles);
    checkpoints.canvasTriangles += triangles;
  }

  // The newest group is settled: what remains of it goes into the canvas too, the pixels
  // under that part kept so that it can be taken back if the group grows again.
  void SealPartial(size_t g, size_t end) {
    if (partial.mode == GroupMode::Rounds) {
      groups.GatherParts(g, end);
      PixelBounds b;
      for (const Parts& p : groups.parts()) {
        auto mark = [&](const Mesh& m, size_t from, size_t to) {
          for (size_t i = from; i < to && i < m.indices.size(); ++i) {
            const MeshVertex& v = m.vertices[static_cast<size_t>(m.indices[i])];
            frame.Include(b, v.x, v.y);
          }
        };
        size_t from = p.Round(partial.done).first;
        if (p.single) {
          mark(*p.single, from, p.indexCount);
        } else if (p.pieces) {
          size_t offset = 0;
          for (const Mesh* m : *p.pieces) {
            size_t n = m->indices.size();
            if (offset + n > from) mark(*m, from > offset ? from - offset : 0, n);
            offset += n;
          }
        }
      }
      PixelRect r = b.Clipped(frame.width, frame.height);
      if (!r.Empty()) partial.tail = checkpoints.Snapshot(g, r, false);
      size_t triangles = 0;
      groups.DrawRounds(partial.done, kAllRounds, false, &triangles);
      checkpoints.canvasTriangles += triangles;
    }
    partial.sealed = true;
  }

  // A sealed newest group that grows again: its last part is taken back out of the canvas.
  void Unseal() {
    if (partial.tail.texture) checkpoints.Apply(partial.tail, partial.tail.rect);
    checkpoints.Release(partial.tail);
    partial.sealed = false;
    baked.resize(partial.start);
  }

  // Rebuilds the canvas (render/canvas_plan.h, ChooseRestore); returns how many items it holds.
  size_t Restore(const RestoreChoice& choice) {
    EndPartial();
    checkpoints.Restore(choice);
    baked.resize(choice.count);
    stats.restored = true;
    stats.restoredFrom = choice.count;
    return choice.count;
  }

  void MarkBaked(size_t from, size_t to) {
    for (size_t j = from; j < to; ++j) baked.push_back(items()[j].signature);
    stats.bakedItems += to - from;
  }

  // ---- the canvas cache ----

  // Carries out one step of the plan; false when the budget stops the drawing into the canvas
  // there.
  bool Carry(const Step& s, size_t& restyled, size_t& direct) {
    size_t triangles = 0;
    switch (s.kind) {
      case StepKind::StartCanvas:
        frame.Copy(frame.Page(), frame.canvas);
        canvasValid = true;
        checkpoints.canvasTriangles = 0;
        break;
      case StepKind::Unseal:
        Unseal();
        break;
      case StepKind::Restore:
        Restore(s.restore);
        break;
      case StepKind::RetireNewest:
        if (s.flag) EndPartial();
        if (checkpoints.HasWholePatch(s.from))
          checkpoints.ShrinkPatch(s.from, meshes.GroupBounds(s.from, s.to));
        for (size_t j = s.from; j < s.to; ++j) meshes.ReleaseMeshes(items()[j]);
        break;
      case StepKind::BeginBake:
        frame.SetTarget(frame.canvas);
        if (s.flag && frame.OutOfTime()) {
          starved = true;
          return false;
        }
        starved = false;
        break;
      case StepKind::FinishGrowing:
        if (s.flag) {
          groups.GatherParts(s.from, s.to);
          groups.DrawRounds(partial.done, kAllRounds, false, &triangles);
          checkpoints.canvasTriangles += triangles;
        }
        EndPartial();
        break;
      case StepKind::KeepPatch:
        checkpoints.AddPatch(s.from, false, meshes.GroupBounds(s.from, s.to));
        break;
      case StepKind::KeepCheckpoint:
        checkpoints.DropPatchesBefore(s.from);
        checkpoints.AddCheckpointIfDue(s.from);
        break;
      case StepKind::DrawIntoCanvas:
        checkpoints.canvasTriangles += groups.DrawGroup(s.from, s.to);
        break;
      case StepKind::ShrinkPatch:
        if (checkpoints.HasWholePatch(s.from))
          checkpoints.ShrinkPatch(s.from, meshes.GroupBounds(s.from, s.to));
        break;
      case StepKind::Baked:
        for (size_t j = s.from; j < s.to; ++j) {
          baked.push_back(items()[j].signature);
          meshes.ReleaseMeshes(items()[j]);
        }
        stats.bakedItems += s.to - s.from;
        break;
      case StepKind::CheckBudget:
        surface->Flush();
        if (frame.OutOfTime()) return false;
        break;
      case StepKind::EndBake:
      case StepKind::Flush:
        surface->Flush();
        break;
      case StepKind::RestoreForStyle:
        restyled = Restore(
            ChooseRestore(s.from, checkpoints.PatchCounts(), checkpoints.CheckpointCounts()));
        break;
      case StepKind::BeginGrowing:
        if (s.from > 0) checkpoints.AddPatch(s.from, true, {});
        BeginPartial(s.from, s.to, s.mode);
        break;
      case StepKind::AdvanceGrowing:
        AdvancePartial(s.from, s.to);
        break;
      case StepKind::SealGrowing:
        SealPartial(s.from, s.to);
        MarkBaked(s.from, s.to);
        break;
      case StepKind::BakeNewest:
        if (s.from > 0) checkpoints.AddPatch(s.from, true, {});
        frame.SetTarget(frame.canvas);  // into the canvas, not onto the screen it is copied over next
        checkpoints.canvasTriangles += groups.DrawGroup(s.from, s.to);
        MarkBaked(s.from, s.to);
        surface->Flush();
        break;
      case StepKind::CopyCanvas:
        frame.Copy(frame.canvas, surface->Screen());
        stats.fromCanvas = s.count;
        break;
      case StepKind::DrawGrowingRest:
        if (s.flag) {
          groups.GatherParts(s.from, s.to);
          groups.DrawRounds(partial.done, kAllRounds, false, &triangles);
        }
        direct += s.to - s.from;
        break;
      case StepKind::DrawDirect:
        groups.DrawGroup(s.from, s.to);
        direct += s.to - s.from;
        break;
      case StepKind::Pending:
        stats.pendingItems += s.to - s.from;
        break;
      case StepKind::EndScreen:
        stats.directItems = direct;
        if (partial.active && !partial.sealed) stats.partialItems = partial.size;
        surface->Flush();
        break;
    }
    return true;
  }

  void DrawCached() {
    // The plan's input as the frame began, kept so while the plan is carried out (and freed
    // with the frame: nothing of it is held between frames).
    std::vector<PlanItem> planItems;
    planItems.reserve(items().size());
    for (const Item& it : items()) planItems.push_back({it.key, it.signature, it.settled});
    const std::vector<uint64_t> heldAtStart = baked;
    const std::vector<size_t> patchesAtStart = checkpoints.PatchCounts(),
                              checkpointsAtStart = checkpoints.CheckpointCounts();
    CanvasInput in;
    in.items = planItems;
    in.held = heldAtStart;
    in.canvasValid = canvasValid;
    in.patchCounts = patchesAtStart;
    in.checkpointCounts = checkpointsAtStart;
    in.growing = {partial.active, partial.sealed, partial.start, partial.mode};
    in.hadNewest = hadNewest;
    in.newestKey = newestKey;
    in.timed = frame.timed;
    in.starved = starved;
    // Each new plan begins with the steps carried out so far; `next` is the first one not yet.
    size_t next = 0, restyled = 0, direct = 0;
    for (;;) {
      CanvasPlan plan = PlanCanvas(in);
      bool stopped = false;
      for (; next < plan.steps.size() && !stopped; ++next)
        if (!Carry(plan.steps[next], restyled, direct)) {
          in.budgetStop = plan.steps[next].count;
          stopped = true;
        }
      if (stopped) continue;
      if (plan.ask == CanvasPlan::Question::None) break;
      switch (plan.ask) {
        case CanvasPlan::Question::GrowingMatches:
          in.growingMatches = PartialMatches(plan.askFrom);
          break;
        case CanvasPlan::Question::NewestMode:
          in.newestMode = groups.ModeOf(plan.askFrom, plan.askTo);
          break;
        case CanvasPlan::Question::RestyledCount:
          in.restyledCount = restyled;
          break;
        case CanvasPlan::Question::None:
          break;
      }
    }
    if (!items().empty()) {
      hadNewest = true;
      newestKey = items().back().key;
    } else {
      hadNewest = false;
    }
  }

  // Every group of items straight onto the current target, then flushed.
  void DrawEveryGroupDirectly() {
    for (size_t g = 0; g < items().size();) {
      size_t end = world.GroupEnd(g);
      groups.DrawGroup(g, end);
      g = end;
    }
    stats.directItems = items().size();
    surface->Flush();
  }

  // Everything onto the screen; the canvas is left as it is (it still names what it holds).
  void DrawUncached() {
    frame.Copy(frame.Page(), surface->Screen());
    DrawEveryGroupDirectly();
  }

  void DrawWithoutTargets() {
    if (SDL_Texture* page = frame.Page()) frame.Copy(page, surface->Screen());
    frame.SetTarget(surface->Screen());
    DrawEveryGroupDirectly();
  }

  void CountBytes() {
    size_t screenBytes = 4 * static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height);
    size_t cp = checkpoints.Bytes();
    stats.checkpointBytes = cp;
    size_t liveLayers = 0;
    for (const LiveItem& l : partial.layered.live) liveLayers += l.layer ? 1 : 0;
    stats.targetBytes = cp + (frame.canvas ? screenBytes : 0) + (frame.layer ? screenBytes : 0) +
                        liveLayers * screenBytes + frame.spare.size() * screenBytes +
                        surface->PixelsBytes();
    stats.cpuBytes = eraser.LiveBytes();
  }

  // The first half of a frame: gathers the frame's items and describes what they draw (the
  // items by their signatures, the page, the size and the camera), so that the engine can tell
  // whether the frame is the same as the last one drawn. Draw() then draws them.
  void Describe(const RenderContext& ctx, const std::vector<std::shared_ptr<LineDrawable>>& drawn,
                FrameDescription& d) {
    prepared = false;
    world.Clear();
    capture = ctx.capture;
    renderer = ctx.renderer;
    frame.textures = ctx.textures;
    if (!renderer || !frame.textures || ctx.width <= 0 || ctx.height <= 0) return;

    Camera& cam = engine.mainCamera();
    float ppu = cam.orthographicSize > 0
                    ? static_cast<float>(ctx.height) / (2 * cam.orthographicSize)
                    : 1.0f;
    const uint64_t lost = engine.RenderTargetsLostCount();
    if (frame.textures->serial() != frame.serial || ctx.width != frame.width ||
        ctx.height != frame.height || cam.position.x != frame.centerX ||
        cam.position.y != frame.centerY || ppu != frame.pixelsPerUnit || lost != targetsLost) {
      targetsLost = lost;
      ReleaseTargets();
      ++era;  // every component's meshes are made afresh
      frame.serial = frame.textures->serial();
      frame.width = ctx.width;
      frame.height = ctx.height;
      frame.centerX = cam.position.x;
      frame.centerY = cam.position.y;
      frame.pixelsPerUnit = ppu;
    }
    world.Collect(engine.scene(), drawn, capture, this, era);
    prepared = true;

    d.Mix(uint64_t{0x776f726c64});  // the world's part
    d.Mix(frame.serial);
    d.Mix(static_cast<uint64_t>(static_cast<uint32_t>(frame.width)) << 32 |
          static_cast<uint32_t>(frame.height));
    d.Mix(frame.centerX, frame.centerY);
    d.Mix(frame.pixelsPerUnit);
    d.Mix(static_cast<uint64_t>(cacheEnabled));
    d.Mix(world.BackgroundSignature());
    d.Mix(world.background ? world.background->color() : Color::White());
    // Every item by its signature (all that shapes its picture), its sort key, and whether it
    // was drawn before: a new item makes its own frame and the next one drawn (the second puts
    // it into the canvas), and a new object in a destroyed one's place is never taken for it.
    for (const std::vector<Item>* list : {&world.items, &world.overlays}) {
      d.Mix(list->size());
      for (const Item& it : *list) {
        d.Mix(it.signature);
        d.Mix(static_cast<uint64_t>(static_cast<uint32_t>(it.key)) << 1 |
              static_cast<uint64_t>(*it.memory == it.signature));
      }
    }
  }

  // The second half: draws what Describe gathered.
  void Draw(const RenderContext& ctx) {
    if (!prepared) return;
    prepared = false;
    FrameStats kept = stats;
    stats = {};
    surface->BeginFrame(renderer);
    frame.timed = engine.WorkBudget() > 0 && !capture;
    const float ppu = frame.pixelsPerUnit;
    frame.mapping = {frame.centerX, frame.centerY, ppu, frame.width, frame.height,
                     surface->Software()};
    frame.params.unitsPerPixel = 1.0f / ppu;
    frame.worldToPixels = Affine{};
    frame.worldToPixels.a = ppu;
    frame.worldToPixels.d = -ppu;
    frame.worldToPixels.tx = 0.5f * static_cast<float>(frame.width) - frame.centerX * ppu;
    frame.worldToPixels.ty = 0.5f * static_cast<float>(frame.height) + frame.centerY * ppu;
    surface->BeginMeshes(frame.mapping);
    (void)ctx;
    stats.items = items().size();

    uint64_t bg = world.BackgroundSignature();
    bool pageChanged = !backgroundValid || bg != backgroundSignature;
    if (pageChanged) {
      page.Rebuild(world.background, world.backgroundToWorld, frame.centerX, frame.centerY,
                   frame.pixelsPerUnit, frame.width, frame.height);
      frame.Page();  // uploaded now, as it is drawn from next
      backgroundValid = true;
      backgroundSignature = bg;
      InvalidateCanvas();
    }
    if (!EnsureTargets()) {
      DrawWithoutTargets();
    } else if (cacheEnabled) {
      DrawCached();
    } else {
      DrawUncached();
    }
    frame.SetTarget(surface->Screen());
    if (!world.overlays.empty()) {  // above the whole world, never in the canvas
      world.items.swap(world.overlays);
      groups.DrawRange(0, items().size());
      surface->Flush();
      world.items.swap(world.overlays);
      frame.SetTarget(surface->Screen());
    }
    stats.trianglesDrawn = surface->TrianglesDrawn();
    stats.checkpoints = checkpoints.size();
    CountBytes();
    if (stats.pendingItems > 0) engine.ReportIncompleteFrame();
    if (capture) {
      stats = kept;  // a capture changes neither what was seen nor what the frame reported
    } else {
      for (const Item& it : items()) *it.memory = it.signature;
    }
    items().clear();
  }
};

WorldRenderer::WorldRenderer(Engine& engine)
    : engine_(engine), impl_(std::make_unique<Impl>(engine)) {
  passId_ = engine_.AddRenderPass(
      kWorldPass, [this](const RenderContext& c, FrameDescription& d) { Describe(c, d); },
      [this](const RenderContext& c) { impl_->Draw(c); });
}

WorldRenderer::~WorldRenderer() {
  engine_.RemoveRenderPass(passId_);
  impl_->ReleaseTargets();
}

void WorldRenderer::Submit(std::shared_ptr<LineDrawable> drawable) {
  pending_.push_back(std::move(drawable));
}

void WorldRenderer::Describe(const RenderContext& context, FrameDescription& description) {
  if (context.capture) {
    // The last frame again, as it was submitted.
    impl_->Describe(context, lastFrame_, description);
    return;
  }
  impl_->Describe(context, pending_, description);
  // What was submitted is this frame's, drawn or not (the items point into it).
  lastFrame_.swap(pending_);
  pending_.clear();
}

void WorldRenderer::Render(const RenderContext& context) {
  FrameDescription unused;
  Describe(context, unused);
  impl_->Draw(context);
}

void WorldRenderer::SetCanvasCacheEnabled(bool enabled) {
  impl_->cacheEnabled = enabled;
}
bool WorldRenderer::CanvasCacheEnabled() const {
  return impl_->cacheEnabled;
}
const WorldRenderer::FrameStats& WorldRenderer::LastFrameStats() const {
  return impl_->stats;
}
double WorldRenderer::PictureProgress() const {
  const FrameStats& s = impl_->stats;
  return s.items == 0
             ? 1.0
             : static_cast<double>(s.items - s.pendingItems) / static_cast<double>(s.items);
}

}  // namespace plimsy::platform
